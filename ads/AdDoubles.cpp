// The test doubles of the ad manager facade.
#include "ads/AdManager.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/Application.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"

namespace Ads {

// Reports the chosen result through the task manager, so onClose is never called inside this
// function. The pause is set and cleared first, so onClose runs with the game already resumed. A
// delay of 2.5 goes through DoSecondsAfter; 0 or a negative delay means the next frame.
void PlayStandInVideo(VideoCloseCallback onClose, Video::Result result, float delaySeconds) {
    auto end = [onClose = std::move(onClose), result] {
        // The recover-point rules of the platform see the video leave and return.
        engine::Application::SetPaused(true);
        engine::Application::SetPaused(false);
        if (onClose) onClose(result);
    };
    if (delaySeconds > 0.0f)
        TivraModule::TaskManager::DoSecondsAfter(std::move(end), delaySeconds);
    else
        TivraModule::TaskManager::DoNextFrame(std::move(end), 1);
}

// The base class refuses politely: the caller still gets an answer, NOT_POSSIBLE_TO_SHOW, one
// frame later.
void IAdManager::ShowVideo(const std::string& /*zone*/, VideoCloseCallback onClose,
                           std::function<void()> /*onDailyLimitReached*/) {
    TivraModule::TaskManager::DoNextFrame(
        [onClose = std::move(onClose)] {
            if (onClose) onClose(Video::Result::NOT_POSSIBLE_TO_SHOW);
        },
        1);
}

void ScriptedAdManager::ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                                  std::function<void()> /*onDailyLimitReached*/) {
    // Recorded during the call, so a test can check the zone before the result arrives.
    shownZones.push_back(zone);
    PlayStandInVideo(std::move(onClose), videoResult);
}

void IAdManager::ShowInterstitial(const std::string& /*zone*/, bool /*isEnter*/,
                                  std::function<void(Interstitial::Result)> onClose) {
    TivraModule::TaskManager::DoNextFrame(
        [onClose = std::move(onClose)] {
            if (onClose) onClose(Interstitial::Result::NOT_POSSIBLE_TO_SHOW);
        },
        1);
}

void ScriptedAdManager::ShowInterstitial(const std::string& zone, bool isEnter,
                                         std::function<void(Interstitial::Result)> onClose) {
    Interstitial::Result result = Interstitial::Result::NOT_POSSIBLE_TO_SHOW;
    // Only an interstitial that counts as shown is recorded: zone "menu" with isEnter true adds
    // "menu:IN". A refused one leaves the list alone but still answers.
    if (interstitialPossible) {
        interstitialZones.push_back(zone + (isEnter ? ":IN" : ":OUT"));
        result = Interstitial::Result::CLOSED;
    }
    TivraModule::TaskManager::DoNextFrame(
        [onClose = std::move(onClose), result] {
            if (onClose) onClose(result);
        },
        1);
}

}  // namespace Ads
