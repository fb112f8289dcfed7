#pragma once
// Counters of money values: prices are added to a saved float total, and the counter's
// value is that total in hundredths (times 100 in single precision, truncated), so the
// threshold 99 means a total of 0.99.
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventBase.h"

namespace Analytics {

// Coins gained or spent, valued at the coin's unit price.
class CoinPriceEvent : public ActionEventBase {
  public:
    // A price of 0 or less fails the assertion and is still added.
    std::int32_t AddPrice(float price);
    // Saved under key + "_TotalPrice".
    float TotalPrice() const;
};

// "AEO_PURCHASE": the store adds the price of every successful purchase.
class PurchaseEvent final : public ActionEventBase {
  public:
    PurchaseEvent() : allowedPostfixes_{99} {}

    ActionEventType Type() const override { return ActionEventType::LT; }
    CallResponsibility Responsibility() const override { return CallResponsibility::PLATFORM; }
    std::string Key() const override { return "AEO_PURCHASE"; }

    std::int32_t AddPrice(float price);
    float TotalPrice() const;

  protected:
    bool UseInterpolation() const override { return true; }
    bool UseFitToAllowedPostfix() const override { return true; }
    bool UsePostfix() const override { return true; }
    bool UseSendWithOnChangeValue() const override { return true; }
    const std::vector<std::int32_t>& AllowedPostfixes() const override { return allowedPostfixes_; }

  private:
    const std::vector<std::int32_t> allowedPostfixes_;
};

}  // namespace Analytics
