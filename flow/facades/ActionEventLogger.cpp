/*
 * Forwards event keys to one process-wide callback, which is created empty on first use together
 * with its test reset.
 */
#include "flow/facades/ActionEventLogger.h"

#include <utility>

#include "engine/core/TestResets.h"

namespace Flow {

namespace {
ActionEventLogger::Port& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::ActionEventLogger", &ActionEventLogger::ResetForTests);
    static ActionEventLogger::Port port;
    return port;
}
}  // namespace

void ActionEventLogger::SendAEOEventLog(const std::string& eventString) {
    // Calls a copy, so a callback that replaces the port does not destroy itself mid-call.
    Port port = Current();
    if (port) port(eventString);
}

void ActionEventLogger::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
