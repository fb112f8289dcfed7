#include "flow/facades/ActionEventLogger.h"

#include <utility>

namespace Flow {

namespace {
ActionEventLogger::Port& Current() {
    static ActionEventLogger::Port port;
    return port;
}
}  // namespace

void ActionEventLogger::SendCompleteLevelLog() {
    Port port = Current();
    if (port) port();
}

void ActionEventLogger::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
