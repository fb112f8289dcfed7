/*
 * Passes analytics events, purchases and ad impressions on to the AppsFlyer SDK. An ordinary event
 * becomes a closure that runs at once when AppsFlyerManager is initialised and otherwise waits in
 * a shared queue, which the next SendLog that finds the manager ready empties. Purchases and ad
 * revenue do not use that queue. Ad revenue runs as a coroutine that may first ask a web service
 * for a cap, and a failed lookup leaves the revenue unchanged.
 */
#include "analytics/appsflyer/AnalyticsAppsflyerSender.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>

#include "analytics/appsflyer/AppsFlyerManager.h"
#include "engine/core/Culture.h"
#include "engine/core/TestResets.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Encryptor.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/native/NativeInterface.h"
#include "sdk/appsflyer/AppsFlyer.h"

namespace Analytics {

using AppsFlyerSdk::AppsFlyer;
using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// The queue is shared by all senders and created on first use. It is allocated once and not
// deleted, so it stays usable while other static objects are being destroyed at exit.
std::deque<std::function<void()>>& BeforeSendLog() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "Analytics::AnalyticsAppsflyerSender", &AnalyticsAppsflyerSender::ResetForTests);
    static auto* waiting = new std::deque<std::function<void()>>();
    return *waiting;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of 128 and above can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::map<std::string, std::string> ToMap(const StringDict& dict) {
    std::map<std::string, std::string> out;
    dict.ForEach([&](const std::string& k, const std::string& v) { out[k] = v; });
    return out;
}

// Keeps the dictionary's own order for the log text, whereas the std::map handed to the SDK is
// sorted by key.
nlohmann::ordered_json ToJson(const StringDict& dict) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    dict.ForEach([&](const std::string& k, const std::string& v) { json[k] = v; });
    return json;
}

// The device's number format: its decimal separator, nothing else.
std::optional<double> ReadNumber(std::string text) {
    const char separator = engine::Culture::DecimalSeparator();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Without this test an empty reply would be read as 0, because strtod stops on the terminator
    // straight away and the check on the end pointer would pass.
    if (text.empty()) return std::nullopt;
    if (separator != '.') {
        // Where the separator is a comma, "12,5" becomes 12.5, but a text with a point is refused:
        // "1.234,5" yields no number rather than a wrong one.
        if (text.find('.') != std::string::npos) return std::nullopt;
        std::replace(text.begin(), text.end(), separator, '.');
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number, so a reply such as "12abc" is rejected instead of being
    // read as 12.
    if (end == nullptr || *end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::int32_t AnalyticsAppsflyerSender::SendLog(const std::string& eventName,
                                               const EventParameters& eventParameters, ANALYTICS_TYPE) {
    // The caller's parameters are const, so the shared user properties are merged into a copy.
    EventParameters parameters = eventParameters;
    parameters.AddUserProperties(IUserPropertyHolder::UserProperty());
    const StringDict dict = parameters.ToStringDictionary();
    // The closure owns its name, values and JSON. An event that waits in the queue therefore goes
    // out with the user properties it had when SendLog was called, and needs nothing from the
    // caller afterwards.
    auto send = [eventName, values = ToMap(dict), json = ToJson(dict).dump()] {
        AppsFlyer::sendEvent(eventName, values);
        TivraLogger::Log("AnalyticsAppsflyerSender.SendLogInternal::eventName:" + eventName +
                         ", data:" + json);
    };
    AppsFlyerManager* manager = AppsFlyerManager::Instance();
    if (manager != nullptr && manager->IsInitialized()) {
        // The queue is moved out before its steps run, so a step that calls SendLog again cannot
        // change the container being looped over. A moved-from deque has unspecified content,
        // hence the clear that follows.
        auto waiting = std::move(BeforeSendLog());
        BeforeSendLog().clear();
        for (const auto& step : waiting) step();
        // Sent after the waiting events, so the order in which events were logged is kept.
        send();
    } else {
        // Room is made before adding, so the queue never grows past the limit: with 1000 waiting,
        // the next event pushes out the first.
        if (BeforeSendLog().size() >= MaxWaitingSends) {
            BeforeSendLog().pop_front();
            TivraLogger::LogWarning("AnalyticsAppsflyerSender: " + std::to_string(MaxWaitingSends) +
                                    " events wait for the attribution manager; the oldest was dropped");
        }
        BeforeSendLog().push_back(std::move(send));
    }
    // Success also covers an event that has only been queued.
    return TivraConstants::Success;
}

void AnalyticsAppsflyerSender::SendPurchaseEventRequest(const EventParameters* purchaseEventParam) {
    try {
        std::optional<PurchaseEventSchema> schema;
        // A null pointer and parameters that do not yield a schema both leave it empty and end in
        // the same assertion.
        if (purchaseEventParam != nullptr)
            schema = purchaseEventParam->DeserializeFromDict<PurchaseEventSchema>();
        if (!schema) {
            Assertion::Check(false, "PurchaseEventSchema not found");
            return;
        }
        const PurchaseProduct& product = schema->product;
        // Absent product fields are sent as empty strings, unlike in the ad event, where they are
        // left out. The quantity is fixed at 1.
        const std::map<std::string, std::string> values = {
            {"orderID", product.transactionID.value_or("")},
            {"item", product.definition.id.value_or("")},
            {"af_content_id", product.definition.id.value_or("")},
            {"af_currency", product.metadata.isoCurrencyCode.value_or("")},
            {"af_revenue", product.metadata.localizedPrice.value_or("")},
            {"af_quantity", "1"},
            {"af_validated", "true"}};
        AppsFlyer::sendEvent("af_purchase", values);
        TivraLogger::Log("AnalyticsAppsflyerSender.SendLog::eventName: Purchase Event, data: " +
                         purchaseEventParam->ToJson());
    } catch (const std::exception& failure) {
        Assertion::Check(false, std::string("AnalyticsAppsflyerSender.SendPurchaseEventRequest :: Error - ") +
                                    failure.what());
    }
}

void AnalyticsAppsflyerSender::SendAdEventRequest(const EventParameters* adEventParam) {
    try {
        std::optional<AdEventSchema> schema;
        if (adEventParam != nullptr) schema = adEventParam->DeserializeFromDict<AdEventSchema>();
        if (!schema) {
            Assertion::Check(false, "AdEventSchema not found");
            return;
        }
        // The schema and the JSON text are handed over by value, so the caller's parameters need
        // not outlive this call. The catch below does not see failures after the coroutine
        // suspends; the coroutine has its own.
        engine::Forget(SendAdEventRequestAsync(*schema, adEventParam->ToJson()));
    } catch (const std::exception& failure) {
        Assertion::Check(
            false, std::string("AnalyticsAppsflyerSender.SendAdEventRequest :: Error - ") + failure.what());
    }
}

engine::Task<void> AnalyticsAppsflyerSender::SendAdEventRequestAsync(AdEventSchema schema, std::string json) {
    try {
        if (schema.precisionType == 2) {
            std::pair<bool, double> cap =
                co_await AppsFlyerAdRevenueHelper::GetECPMCap(schema.adType.value_or(""));
            // The cap is per thousand impressions, so it is divided by 1000 for a single one. A
            // cap of 5 allows 0.005: revenue of 0.02 is cut to 0.005, while 0.003 stays. The cap
            // can only lower the revenue, and without a found cap it is left alone.
            if (cap.first) schema.eventRevenue = std::min(schema.eventRevenue, cap.second / 1000.0);
        }
        std::map<std::string, std::string> values;
        // Absent and empty values are skipped, so the SDK receives only keys that carry text.
        auto add = [&](const char* key, const std::optional<std::string>& value) {
            if (value && !value->empty()) values[key] = *value;
        };
        add("ad_unit_precision", schema.ad_unit_precision);
        add("ad_imp_id", schema.ad_imp_id);
        add("ad_unit_name", schema.adType ? std::optional<std::string>(Lower(*schema.adType)) : std::nullopt);
        add("ad_unit_id", schema.ad_unit_id);
        add("creative_id", schema.creative_id);
        add("placement", schema.placement);
        add("network_placement", schema.network_placement);
        add("ad_status", schema.ad_status);
        add("ad_unit_network_name", schema.ad_unit_network_name);
        add("mediation", schema.mediation);
        add("ad_unit_format", schema.ad_unit_format);
        add("imp_level_revenue", schema.imp_level_revenue);
        add("af_revenue", schema.af_revenue);
        add("af_currency", schema.af_currency);
        // The record takes the revenue after any cap, while the texts added above are passed on as
        // they came in.
        AppsFlyerSdk::AFAdRevenueData record{schema.monetizationNetwork.value_or(""), schema.mediationNetwork,
                                             schema.revenueCurrency.value_or(""), schema.eventRevenue};
        AppsFlyer::logAdRevenue(record, values);
        TivraLogger::Log("AnalyticsAppsflyerSender.SendLog::eventName: Impression Event, data: " + json);
    } catch (const std::exception& failure) {
        Assertion::Check(
            false, std::string("AnalyticsAppsflyerSender.SendAdEventRequest :: Error - ") + failure.what());
    }
}

std::size_t AnalyticsAppsflyerSender::WaitingCount() {
    return BeforeSendLog().size();
}

void AnalyticsAppsflyerSender::ResetForTests() {
    BeforeSendLog().clear();
}

// Builds the plain query that GetECPMCap enciphers. For the ad type "Banner" on a Google store
// build with the locale "US" it is "platform=android&adtype=banner&geo=us". An unknown locale
// leaves geo empty, and a store outside the three gives "none".
std::string AppsFlyerAdRevenueHelper::QueryText(const std::string& adType) {
    using TivraPlatform::ApplicationUtil;
    std::string platform = "none";
    if (ApplicationUtil::IsAppleStore())
        platform = "ios";
    else if (ApplicationUtil::IsGoogleStore())
        platform = "android";
    else if (ApplicationUtil::IsAmazonStore())
        platform = "amazon";
    return "platform=" + platform + "&adtype=" + Lower(adType) +
           "&geo=" + Lower(TivraPlatform::NativeInterface::GetCurrentLocaleID().value_or(""));
}

engine::Task<std::pair<bool, double>> AppsFlyerAdRevenueHelper::GetECPMCap(std::string adType) {
    try {
        const std::string query = QueryText(adType);
        TivraLogger::Log("GetECPMCap params " + query);
        const auto enciphered = Korvane::Encryptor::Encrypt(query);
        // The throw is caught at the end of this method, so a failed encryption gives (false, 0)
        // like the other failures.
        if (!enciphered) throw std::runtime_error("the query could not be enciphered");
        // The enciphered text is escaped because it travels as one query value, where characters
        // such as '+' or '&' would change its meaning.
        const std::string url = TivraPlatform::PlatformServiceAddresses::Get(BaseAddressKey) + Path +
                                "?data=" + engine::EscapeUrl(*enciphered);
        auto request = engine::WebRequest::Get(url);
        // A silent server must not hold the revenue report for ever.
        request->SetTimeout(TimeoutSeconds);
        auto operation = request->SendWebRequest();
        co_await engine::WaitFor(operation);
        if (request->result() == engine::WebRequestResult::Success) {
            // The body is copied out before Dispose, since it is still needed for parsing and for
            // the warning.
            const std::string body = request->text();
            request->Dispose();
            if (auto cap = ReadNumber(body)) co_return std::make_pair(true, *cap);
            TivraLogger::LogWarning("Failed to parse ECPMCap response: " + body);
            co_return std::make_pair(false, 0.0);
        }
        TivraLogger::LogWarning("Failed to retrieve ECPMCap " + request->error().value_or(""));
        request->Dispose();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(std::string("GetECPMCap ") + failure.what());
    }
    co_return std::make_pair(false, 0.0);
}

}  // namespace Analytics
