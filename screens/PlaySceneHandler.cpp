#include "screens/PlaySceneHandler.h"

#include <utility>

#include "engine/core/TestResets.h"

namespace Screens {

namespace {
PlaySceneHandler::Port& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Screens::PlaySceneHandler", &PlaySceneHandler::ResetForTests);
    static PlaySceneHandler::Port port;
    return port;
}
}  // namespace

void PlaySceneHandler::SendLevelQualityLog(bool isWin) {
    // A copy, so a port that replaces itself is not destroyed while it runs.
    Port port = Current();
    if (port) port(isWin);
}

void PlaySceneHandler::SetPort(Port port) {
    Current() = std::move(port);
}

void PlaySceneHandler::ResetForTests() {
    SetPort({});
}

}  // namespace Screens
