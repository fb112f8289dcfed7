/*
 * Handles the buttons of the rating popup and of the support popup. Awake ties each button to a
 * member function, and both ways out of either popup, the back key included, end in closing it by
 * its own name. The side effects (store, saved record, achievement, analytics, support screen) run
 * inside GuardRun, while the close comes after it.
 */
#include "screens/popups/result/RatePopupHandlers.h"

#include <optional>
#include <string>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/SystemInfo.h"
#include "flow/facades/AchievementHandler.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "store/Coffero.h"
#include "tools/Help.h"

namespace Screens {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

void PlayButton() {
    TivraModule::KVSoundHelper::Play("button", false, 1.0f);
}

// Does nothing when the data root or its game data is absent; a change to the record then stays in
// memory only.
void SaveRecord() {
    auto root = Puzzle::Root::Data();
    if (root && root->gameData) root->gameData->SaveContext();
}

}  // namespace

// --- RatePopup -----------------------------------------------------------------------------

void RatePopupHandler::Awake() {
    Kit::ScreenKit::BindClick(gameObject(), "RatePopupHandler", "RateButton", [this] { OnClickRate(); });
    Kit::ScreenKit::BindClick(gameObject(), "RatePopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void RatePopupHandler::OnClickRate() {
    GuardRun(GuardStyle::Game, "RatePopupHandler.OnClickRate", [&] {
        PlayButton();
        Store::Coffero::OpenStore(std::nullopt, true);
        auto record = Puzzle::GameData::Record();
        // Only the first rating sets the flag, saves and reports the achievement; a later click,
        // or a missing record, still opens the store and logs the event. The flag is set before
        // the save so that the saved record carries it.
        if (record && !record->rated) {
            record->rated = true;
            SaveRecord();
            Flow::AchievementHandler::ReportRateAchievement();
        }
        Analytics::AnalyticsHelper::LogEvent("Rate", {"1", ""});
    });
    // Stands outside the guarded lambda, so it runs once GuardRun returns, however far the lambda
    // got. The answer is a bool here and in OnClickClose, so a receiver can read both with one
    // cast.
    Navlor::PopupManager::CloseByName(Name, std::any(true), true);
}

void RatePopupHandler::OnClickClose() {
    PlayButton();
    Navlor::PopupManager::CloseByName(Name, std::any(false), true);
}

void RatePopupHandler::OnEscape() {
    OnClickClose();
}

// --- SendFeedbackPopup ---------------------------------------------------------------------

void SendFeedbackPopupHandler::Awake() {
    Kit::ScreenKit::BindClick(gameObject(), "SendFeedbackPopupHandler", "OKButton", [this] { OnClickOk(); });
    Kit::ScreenKit::BindClick(gameObject(), "SendFeedbackPopupHandler", "CloseButton",
                              [this] { OnClickClose(); });
}

void SendFeedbackPopupHandler::OnClickOk() {
    GuardRun(GuardStyle::Game, "SendFeedbackPopupHandler.OnClickOk", [&] {
        PlayButton();
        // Both values go in as text, and before ShowHelp, so that they are in place when support
        // opens.
        Tools::Help::SetCustomMetaData("quibel_pu", Store::Coffero::IsRich() ? "true" : "false");
        Tools::Help::SetCustomMetaData("DeviceMemory",
                                       std::to_string(engine::SystemInfo::systemMemorySize()));
        Tools::Help::ShowHelp();
    });
    // The empty any means no answer: OK and close look the same to whoever receives the result.
    Navlor::PopupManager::CloseByName(Name, std::any(), true);
}

void SendFeedbackPopupHandler::OnClickClose() {
    PlayButton();
    Navlor::PopupManager::CloseByName(Name, std::any(), true);
}

void SendFeedbackPopupHandler::OnEscape() {
    OnClickClose();
}

}  // namespace Screens
