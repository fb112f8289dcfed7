#include "flow/facades/ActionEventLogger.h"

#include <utility>

namespace Flow {

namespace {
ActionEventLogger::Port& Current() {
    static ActionEventLogger::Port port;
    return port;
}
}  // namespace

void ActionEventLogger::SendAEOEventLog(const std::string& eventString) {
    Port port = Current();
    if (port) port(eventString);
}

void ActionEventLogger::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
