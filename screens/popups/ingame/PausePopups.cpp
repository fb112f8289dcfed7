// The pause popup and the wait popup of the play page.
#include <fmt/format.h>

#include "engine/core/TemplateProperties.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "puzzle/rules/PriceRules.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "screens/popups/ingame/PausedUXPopupHandler.h"
#include "screens/popups/ingame/WaitPopupHandler.h"

namespace Screens {

using Kit::ScreenKit;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::KVSoundHelper;

// --- PausedUXPopup -------------------------------------------------------------------------

void PausedUXPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    sfxToggleButton = properties.GetReference<engine::Toggle>("sfxToggleButton");
    bgmToggleButton = properties.GetReference<engine::Toggle>("bgmToggleButton");
}

// The toggles are hooked one after the other inside the guard, so a missing sound effects toggle
// also leaves the music toggle without a handler. The four buttons are bound after the guard, so
// the player can still leave the popup when a toggle is missing.
void PausedUXPopupHandler::Awake() {
    CheckInspectorMember();
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.Awake", [&] {
        // A missing toggle stops the hook-up there, as the failure is logged.
        if (!sfxToggleButton)
            throw TivraModule::NullReferenceException("PausedUXPopupHandler.sfxToggleButton");
        sfxToken_ = sfxToggleButton->onValueChanged.Add([this](bool isOn) { OnClickSFX(isOn); });
        // Keeps the very toggle that sfxToken_ belongs to. OnDestroy then removes the handler from
        // the right object even if the public field has changed since, and an empty reference
        // means nothing was hooked.
        hookedSfx_ = sfxToggleButton;
        if (!bgmToggleButton)
            throw TivraModule::NullReferenceException("PausedUXPopupHandler.bgmToggleButton");
        bgmToken_ = bgmToggleButton->onValueChanged.Add([this](bool isOn) { OnClickBGM(isOn); });
        hookedBgm_ = bgmToggleButton;
    });
    // Resume and Close share one handler, so both report CLOSE to whoever opened the popup.
    ScreenKit::BindClick(gameObject(), "PausedUXPopupHandler", "ResumeButton", [this] { OnClickClose(); });
    ScreenKit::BindClick(gameObject(), "PausedUXPopupHandler", "QuitButton", [this] { OnClickQuit(); });
    ScreenKit::BindClick(gameObject(), "PausedUXPopupHandler", "ResetButton", [this] { OnClickReset(); });
    ScreenKit::BindClick(gameObject(), "PausedUXPopupHandler", "CloseButton", [this] { OnClickClose(); });
}

// The handlers capture a bare this, so they must leave the toggles before this object goes. A
// toggle that outlived the popup would otherwise call into freed memory on its next change.
void PausedUXPopupHandler::OnDestroy() {
    if (hookedSfx_) hookedSfx_->onValueChanged.Remove(sfxToken_);
    if (hookedBgm_) hookedBgm_->onValueChanged.Remove(bgmToken_);
    PopupHandler::OnDestroy();
}

void PausedUXPopupHandler::CheckInspectorMember() {
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.CheckInspectorMember", [&] {
        TivraModule::Assertion::Check(static_cast<bool>(sfxToggleButton),
                                      "PausedUXPopupHandler.sfxToggleButton");
        TivraModule::Assertion::Check(static_cast<bool>(bgmToggleButton),
                                      "PausedUXPopupHandler.bgmToggleButton");
    });
}

// Copies the saved sound switches into the toggles at each entry. Setting them with notification
// would run OnClickSFX and OnClickBGM, so merely opening the popup would play clicks and could
// restart the music.
void PausedUXPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        if (sfxToggleButton) sfxToggleButton->SetIsOnWithoutNotify(KVSoundHelper::EnableSFX());
        if (bgmToggleButton) bgmToggleButton->SetIsOnWithoutNotify(KVSoundHelper::EnableBGM());
    });
}

void PausedUXPopupHandler::OnClickSFX(bool isOn) {
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.OnClickSFX", [&] {
        // Before the switch: turning effects on is silent, turning them off still clicks.
        KVSoundHelper::Play("button", false, 1.0f);
        KVSoundHelper::SetEnableSFX(isOn);
    });
}

// The event's argument is ignored and the state is read from the toggle itself. Switching to on
// saves true and restarts the track; switching to off saves false and skips the restart.
void PausedUXPopupHandler::OnClickBGM(bool) {
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.OnClickBGM", [&] {
        KVSoundHelper::Play("button", false, 1.0f);
        if (!bgmToggleButton)
            throw TivraModule::NullReferenceException("PausedUXPopupHandler.bgmToggleButton");
        KVSoundHelper::SetEnableBGM(bgmToggleButton->isOn());
        if (KVSoundHelper::EnableBGM()) {
            // From the start of the track, not where it was left.
            KVSoundHelper::StopAll();
            KVSoundHelper::PlayBGM("bgm", 0, true, true);
        }
    });
}

// The shared exit for quit, close and escape. The result is boxed as the enum type itself, so a
// receiver must cast to exactly PAUSED_UXTEST_CLOSE_TYPE, as WaitPopupHandler::OnWillEnter does; a
// cast to an integer would not match.
void PausedUXPopupHandler::Close(PAUSED_UXTEST_CLOSE_TYPE type) {
    ClosePopupWith(Name, std::any(type));
}

void PausedUXPopupHandler::OnClickQuit() {
    Close(PAUSED_UXTEST_CLOSE_TYPE::QUIT);
}

// Does not go through Close: it plays the "button_start" clip itself and then closes by name with
// RESET.
void PausedUXPopupHandler::OnClickReset() {
    GuardRun(GuardStyle::Game, "PausedUXPopupHandler.OnClickReset", [&] {
        KVSoundHelper::Play("button_start", false, 1.0f);
        Navlor::PopupManager::CloseByName(Name, std::any(PAUSED_UXTEST_CLOSE_TYPE::RESET), true);
    });
}

void PausedUXPopupHandler::OnClickClose() {
    Close(PAUSED_UXTEST_CLOSE_TYPE::CLOSE);
}

void PausedUXPopupHandler::OnEscape() {
    Close(PAUSED_UXTEST_CLOSE_TYPE::CLOSE);
}

// --- WaitPopup -----------------------------------------------------------------------------

namespace {

// Picks the block data of the mode being played. It returns a reference, so the empty fallback is
// a static that outlives the call. A mode outside the three cases gives that null pointer, which
// the two score getters turn into 0.
const Puzzle::GameData::BlockPtr& CurrentBlockData() {
    using Puzzle::GAME_MODE;
    using Puzzle::GameData;
    static const GameData::BlockPtr none;
    switch (GameData::gameMode) {
        case GAME_MODE::NORMAL:
            return GameData::blockNormalMode;
        case GAME_MODE::BLOCK3:
            return GameData::block3Mode;
        case GAME_MODE::BOMB:
            return GameData::blockBombMode;
    }
    return none;
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void WaitPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    scoreText = properties.GetReference<engine::Text>("scoreText");
    scoreBonusText = properties.GetReference<engine::Text>("scoreBonusText");
    bestScoreText = properties.GetReference<engine::Text>("bestScoreText");
    description = properties.GetReference<engine::Text>("description");
    resetButton = properties.GetReference<engine::GameObject>("resetButton");
    quitButton = properties.GetReference<engine::GameObject>("quitButton");
}

// Quit and Reset confirm the choice made before, while Cancel and Close both back out with
// WAIT_CLOSE_TYPE::CLOSE.
void WaitPopupHandler::Awake() {
    CheckInspectorMember();
    ScreenKit::BindClick(gameObject(), "WaitPopupHandler", "QuitButton", [this] { OnClickQuit(); });
    ScreenKit::BindClick(gameObject(), "WaitPopupHandler", "ResetButton", [this] { OnClickReset(); });
    ScreenKit::BindClick(gameObject(), "WaitPopupHandler", "CancelButton", [this] { OnClickCancel(); });
    ScreenKit::BindClick(gameObject(), "WaitPopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void WaitPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "WaitPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // The pointer form of any_cast gives null on an empty or differently typed value instead
        // of throwing, so a wrong parameter reaches the logged branch below and the popup still
        // opens.
        const auto* type = std::any_cast<PAUSED_UXTEST_CLOSE_TYPE>(&param);
        if (type == nullptr) {
            // Shown without a choice: neither button, so nothing can be lost by mistake.
            TivraModule::TivraLogger::LogError(
                "WaitPopupHandler.OnWillEnter: the parameter is not a close type");
            pausedCloseType = PAUSED_UXTEST_CLOSE_TYPE::CLOSE;
        } else {
            pausedCloseType = *type;
        }
        // Must follow the assignment of pausedCloseType, which decides the button and the text
        // shown.
        SetPopupUI();
    });
}

// Hides both confirm buttons first and then shows the one that fits, so a popup used before for a
// reset does not keep that button when it now asks about quitting. With CLOSE both stay hidden and
// the description keeps the text it had.
void WaitPopupHandler::SetPopupUI() {
    GuardRun(GuardStyle::Game, "WaitPopupHandler.SetPopupUI", [&] {
        SetShown(resetButton, false);
        SetShown(quitButton, false);
        const std::int32_t score = GetCurrentScore();
        // The bonus is worked out from the same score that is printed above it, so the two labels
        // agree with each other.
        const std::int32_t bonus = GetClearRewardCoin(score);
        ScreenKit::SetCodeText(scoreText.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(score)));
        ScreenKit::SetCodeText(scoreBonusText.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(bonus)));
        ScreenKit::SetCodeText(bestScoreText.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(GetBestScore())));
        switch (pausedCloseType) {
            case PAUSED_UXTEST_CLOSE_TYPE::QUIT:
                SetShown(quitButton, true);
                ScreenKit::SetCodeText(description.Get(), QuitDescription);
                break;
            case PAUSED_UXTEST_CLOSE_TYPE::RESET:
                SetShown(resetButton, true);
                ScreenKit::SetCodeText(description.Get(), ResetDescription);
                break;
            case PAUSED_UXTEST_CLOSE_TYPE::CLOSE:
                break;
        }
    });
}

// Read from the live game data at each call, so SetPopupUI shows the score as it stands when the
// popup opens.
std::int32_t WaitPopupHandler::GetCurrentScore() {
    const auto& data = CurrentBlockData();
    return data ? data->currentScore : 0;
}

std::int32_t WaitPopupHandler::GetBestScore() {
    const auto& data = CurrentBlockData();
    return data ? data->bestScore : 0;
}

std::int32_t WaitPopupHandler::GetClearRewardCoin(std::int32_t currentScore) {
    // The controller's own table, so the popup never promises other coins than it pays.
    return Puzzle::PriceRules::GetClearRewardCoin(currentScore);
}

// Closing with QUIT is the player's confirmation; this class ends no game itself and leaves that
// to the receiver of the result.
void WaitPopupHandler::OnClickQuit() {
    ClosePopupWith(Name, std::any(WAIT_CLOSE_TYPE::QUIT));
}

void WaitPopupHandler::OnClickReset() {
    ClosePopupWith(Name, std::any(WAIT_CLOSE_TYPE::RESET));
}

void WaitPopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any(WAIT_CLOSE_TYPE::CLOSE));
}

void WaitPopupHandler::OnClickCancel() {
    ClosePopupWith(Name, std::any(WAIT_CLOSE_TYPE::CLOSE));
}

// Escape counts as backing out, the same as Cancel, so a stray key press never confirms the loss
// of a score.
void WaitPopupHandler::OnEscape() {
    ClosePopupWith(Name, std::any(WAIT_CLOSE_TYPE::CLOSE));
}

}  // namespace Screens
