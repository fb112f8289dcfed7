#include "flow/facades/DailyMissionHandler.h"

#include <utility>

namespace Flow {

namespace {
DailyMissionHandler::Port& Current() {
    static DailyMissionHandler::Port port;
    return port;
}
}  // namespace

bool DailyMissionHandler::CheckTodayMissionRewardComplete() {
    // A copy, so a port that replaces itself is not destroyed while answering.
    Port port = Current();
    return port ? port() : true;
}

void DailyMissionHandler::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
