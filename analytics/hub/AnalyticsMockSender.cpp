/*
 * Merges the sender's user properties into a copy of the event's parameters, since the caller's
 * set is const, and logs name and JSON; the mask is ignored and the answer is Success.
 */
#include "analytics/hub/AnalyticsMockSender.h"

#include "engine/core/Console.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Analytics {

std::int32_t AnalyticsMockSender::SendLog(const std::string& eventName,
                                          const EventParameters& eventParameters, ANALYTICS_TYPE) {
    EventParameters parameters = eventParameters;
    parameters.AddUserProperties(userProperty);
    engine::Console::Log("AnalyticsMockSender.SendLog::eventName:" + eventName +
                         ", data:" + parameters.ToJson());
    return TivraModule::TivraConstants::Success;
}

}  // namespace Analytics
