#pragma once
// Cross-promotion impressions and clicks sent straight to the attribution service's
// endpoints, one GET each (3 s time-out), with the publisher and cost model filled in and the
// required parameters checked; under the player's terms consent where it is required.
#include <cstdint>
#include <string>

#include "analytics/hub/EventParameters.h"
#include "engine/tasks/Task.h"

namespace Analytics {

class AppsFlyerCustomSender {
  public:
    static constexpr int TimeoutSeconds = 3;
    static constexpr const char* ImpressionAddressKey = "af_impression_url";
    static constexpr const char* ClickAddressKey = "af_click_url";

    static bool ValidateParameters(const StringDict& map);
    // The caller's map gains "pid", "af_cost_model" and "af_cost_currency".
    static std::int32_t SendCPImpressionEvent(StringDict& map);
    static std::int32_t SendCPClickEvent(StringDict& map);
    static engine::Task<void> SendEventLog(std::string address, std::string link);
};

}  // namespace Analytics
