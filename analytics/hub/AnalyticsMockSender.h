#pragma once
// A sender that prints events to the engine console instead of delivering them (flag NONE,
// so a mask never selects it; nothing in the game adds it).
#include "analytics/AnalyticsSenders.h"

namespace Analytics {

class AnalyticsMockSender final : public IAnalyticsSender {
  public:
    StringDict userProperty;  // filled by nothing

    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::NONE; }
    std::int32_t SendLog(const std::string& eventName, const EventParameters& eventParameters,
                         ANALYTICS_TYPE mask) override;
};

}  // namespace Analytics
