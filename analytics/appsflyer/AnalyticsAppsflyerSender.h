#pragma once
// The hub's AppsFlyer sender: events with the shared user properties merged in, held until
// the attribution manager has started (at most MaxWaitingSends, oldest dropped), purchases
// as "af_purchase" and ad revenue as the SDK's revenue report, publisher-provided revenue
// capped by the eCPM-cap service (AppsFlyerAdRevenueHelper).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/RevenueSchemas.h"
#include "engine/tasks/Task.h"

namespace Analytics {

class AnalyticsAppsflyerSender final : public IAnalyticsSender,
                                       public IPurchaseEventSender,
                                       public IAdEventSender {
  public:
    static constexpr std::size_t MaxWaitingSends = 1000;

    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::APPSFLYER; }
    std::int32_t SendLog(const std::string& eventName, const EventParameters& eventParameters,
                         ANALYTICS_TYPE mask = ANALYTICS_TYPE::NONE) override;
    void SendPurchaseEventRequest(const EventParameters* purchaseEventParam) override;
    // Started, not awaited.
    void SendAdEventRequest(const EventParameters* adEventParam) override;
    static engine::Task<void> SendAdEventRequestAsync(AdEventSchema schema, std::string json);

    // Sends waiting for the manager's start.
    static std::size_t WaitingCount();
    static void ResetForTests();
};

class AppsFlyerAdRevenueHelper {
  public:
    static constexpr int TimeoutSeconds = 3;
    static constexpr const char* BaseAddressKey = "ecpm_cap_url";
    static constexpr const char* Path = "/api/v1/ecpm_cap";

    // "platform=...&adtype=...&geo=..." for the ad type on this device.
    static std::string QueryText(const std::string& adType);
    // (found, cap) from the eCPM-cap service; (false, 0) on any failure or after 3 s.
    static engine::Task<std::pair<bool, double>> GetECPMCap(std::string adType);
};

}  // namespace Analytics
