/*
 * Keeps a running price total for each event in PlayerPrefs and turns every new total into the
 * integer that SetValue receives. Both AddPrice methods share one template, which reads the old
 * total, stores the new one and only then updates the counter.
 */
#include "analytics/actionevents/PriceEvents.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Analytics {

using engine::PlayerPrefs;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

std::string TotalPriceKey(const ActionEventBase& event) {
    return event.Key() + "_TotalPrice";
}

// Hundredths of a total: the product in single precision, truncated toward zero; a total
// beyond the integer range counts as the largest value.
std::int32_t Hundredths(float total) {
    const float product = total * 100.0f;
    if (std::isnan(product)) return 0;
    // 2147483520 is the largest float below 2^31. The range tests come before the cast, because
    // converting an out-of-range float to an integer is undefined.
    if (product >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
    if (product <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(product);
}

// A template because TotalPrice is declared separately in each event class, so the call needs the
// concrete type.
template <typename Event>
std::int32_t AddToTotal(Event& event, float price, const char* name) {
    return GuardRun(GuardStyle::InlinePlatform, name, TivraConstants::Fail, [&] {
        const float total = event.TotalPrice() + price;
        // Stored before SetValue runs, so code reached from there already reads the new sum
        // through TotalPrice.
        PlayerPrefs::SetFloat(TotalPriceKey(event), total);
        PlayerPrefs::Save();
        return event.SetValue(Hundredths(total));
    });
}

}  // namespace

std::int32_t CoinPriceEvent::AddPrice(float price) {
    TivraModule::Assertion::Check(price > 0.0f, "must price > 0f, check coin's unit price");
    return AddToTotal(*this, price, "CoinPriceEvent.AddPrice");
}

float CoinPriceEvent::TotalPrice() const {
    return PlayerPrefs::GetFloat(TotalPriceKey(*this), 0.0f);
}

std::int32_t PurchaseEvent::AddPrice(float price) {
    return AddToTotal(*this, price, "PurchaseEvent.AddPrice");
}

float PurchaseEvent::TotalPrice() const {
    return PlayerPrefs::GetFloat(TotalPriceKey(*this), 0.0f);
}

}  // namespace Analytics
