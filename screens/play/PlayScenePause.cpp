// The play page's pause flow: the pause button and the back key, the app's pause, the
// quit and reset confirmed in the wait popup, and the level-quality log they all send.
#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <string>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Culture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "platform/core/PlatformContext.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"
#include "screens/popups/ingame/InGameTypes.h"

namespace Screens {

using Puzzle::GAME_MODE;
using Puzzle::GameData;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// "yyMMdd" of the local date.
std::string TodayText() {
    // The clock is read once, so year, month and day come from the same moment. Each part is
    // padded to two digits, so the text is six characters long, the length GetTodayPlayCount
    // compares.
    const TivraModule::DateTime now = TivraModule::DateTime::Now();
    return fmt::format("{:02}{:02}{:02}", now.Year() % 100, now.Month(), now.Day());
}

// True while the platform context exists and holds a recover point; a missing context counts as
// holding none.
bool HoldsRecoverPoint() {
    auto* context = TivraPlatform::PlatformContext::Instance();
    return context != nullptr && context->recoverPoint().has_value();
}

// Returns a reference to the GameData pointer of the current mode, not a copy. A mode outside the
// three cases gets the empty pointer, which is static so that the reference stays valid after the
// return; callers must test the result for null.
const GameData::BlockPtr& CurrentBlockData() {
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

}  // namespace

void PlaySceneHandler::Awake() {
    PageHandler::Awake();
    engine::Ref<PlaySceneHandler> self(this);
    // The callback holds a Ref and tests it before use, so a pause signalled after this handler is
    // gone does nothing.
    pauseToken_ = engine::Application::pauseChanged().Add([self](bool paused) {
        if (self) self->OnApplicationPause(paused);
    });
    pauseSubscribed_ = true;
}

// --- pause and the back key ----------------------------------------------------------------

void PlaySceneHandler::OnClickPause() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickPause", [&] {
        TivraModule::KVSoundHelper::Play("button_popup", false, 1.0f);
        engine::Ref<PlaySceneHandler> self(this);
        // any_cast on a pointer needs the exact type and gives null otherwise, so a popup closed
        // with no result, or with one of another type, changes nothing here.
        Navlor::PopupManager::Queue("PausedUXPopup", std::any(), [self](const std::any& result) {
            const auto* type = std::any_cast<PAUSED_UXTEST_CLOSE_TYPE>(&result);
            if (self && type != nullptr) self->ActPausedPopupClosed(*type);
        });
    });
}

// The key is answered by the first case that applies: a held recover point ignores it, a
// remembered one uses it up, and otherwise it acts like the pause button.
void PlaySceneHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnEscape", [&] {
        // Back from a native action (a video, an alert): the key belongs to it.
        if (HoldsRecoverPoint()) return;
        // The flag left by OnApplicationPause swallows exactly one key press. It is cleared here,
        // so the next press opens the pause popup.
        if (isRecoverPoint) {
            isRecoverPoint = false;
            return;
        }
        OnClickPause();
    });
}

void PlaySceneHandler::OnApplicationPause(bool paused) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnApplicationPause", [&] {
        // Only going into pause matters, not the return. With a popup open or the scene already
        // changing, nothing is remembered, so no later key press is swallowed on that account.
        if (!paused || Navlor::PopupManager::CurrentPopup() != nullptr || isChangingScene) return;
        if (HoldsRecoverPoint()) isRecoverPoint = true;
    });
}

// First step of quit and reset: the choice is only handed to the wait popup. Nothing in the game
// changes until ActWaitPopupClosed gets that popup's own answer; CLOSE ends the flow here.
void PlaySceneHandler::ActPausedPopupClosed(PAUSED_UXTEST_CLOSE_TYPE type) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.ActPausedPopupClosed", [&] {
        if (type != PAUSED_UXTEST_CLOSE_TYPE::QUIT && type != PAUSED_UXTEST_CLOSE_TYPE::RESET) return;
        engine::Ref<PlaySceneHandler> self(this);
        Navlor::PopupManager::Queue("WaitPopup", std::any(type), [self](const std::any& result) {
            const auto* answer = std::any_cast<WAIT_CLOSE_TYPE>(&result);
            if (self && answer != nullptr) self->ActWaitPopupClosed(*answer);
        });
    });
}

// Second step, run on the wait popup's answer. Both choices end the stage, log it as not won and
// set up a new game; only QUIT also leaves for the main scene.
void PlaySceneHandler::ActWaitPopupClosed(WAIT_CLOSE_TYPE type) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.ActWaitPopupClosed", [&] {
        if (type != WAIT_CLOSE_TYPE::QUIT && type != WAIT_CLOSE_TYPE::RESET) return;
        if (!zentra) throw TivraModule::NullReferenceException("PlaySceneHandler.zentra");
        zentra->EndVROSKStage();
        // The log reads the move count and score from zentra, so it must go out before InitGame
        // and NewGame start over.
        LogLevelQuality(false);
        InitGame();
        if (type == WAIT_CLOSE_TYPE::QUIT) {
            zentra->NewGame(true);
            // Set before the change is asked for, so that OnApplicationPause already ignores
            // pauses while the scene is going.
            isChangingScene = true;
            PageUtility::Change("MainScene");
        } else {
            zentra->NewGame(false);
        }
    });
}

// --- the level-quality log -----------------------------------------------------------------

std::int32_t PlaySceneHandler::GetTodayPlayCount() {
    // Reads the stored "yyMMdd_count" text. With today's date and "_7" behind it the answer is 7;
    // with another day's date it is 0, which is how the count starts afresh each day without a
    // reset.
    return GuardRun(GuardStyle::Game, "PlaySceneHandler.GetTodayPlayCount", std::int32_t{0}, [&] {
        if (!engine::PlayerPrefs::HasKey(TodayPlayCountKey)) return std::int32_t{0};
        const std::string text = engine::PlayerPrefs::GetString(TodayPlayCountKey, "");
        // A text too short or without a number after the underscore counts as no play, so
        // a damaged key never stops the log for good.
        if (text.size() < 8 || text.compare(0, 6, TodayText()) != 0) return std::int32_t{0};
        std::int32_t count = 0;
        // Six date characters and the underscore take up indexes 0 to 6, so the number starts at
        // 7. The size test above guarantees at least one character there.
        const char* first = text.data() + 7;
        const char* last = text.data() + text.size();
        auto [end, error] = std::from_chars(first, last, count);
        // The whole rest must be a number: "7x" parses as 7 but stops before the end, and a number
        // too large for 32 bits sets the error. Both count as 0.
        if (error != std::errc() || end != last) {
            TivraModule::Debugger::Warning(
                fmt::format("PlaySceneHandler: unreadable {} '{}'", TodayPlayCountKey, text));
            return std::int32_t{0};
        }
        return count;
    });
}

// Averages a move part and a score part into a percentage, then puts the outcome into the sign: 0
// to 100 for a win, -100 to -1 for a loss. Both parts fall as the score rises, so a higher score
// gives a smaller magnitude.
float PlaySceneHandler::LevelQuality(std::int32_t moves, std::int32_t score, std::int32_t best, bool isWin,
                                     float* moveQuality, float* scoreQuality) {
    // With no move made the ratio is 0, which avoids dividing by zero and gives the move part its
    // full 1.
    const float ratio =
        moves < 1 ? 0.0f : static_cast<float>(score) / (static_cast<float>(moves) * MOVE_EXPECTATION);
    const float moveQ = 1.0f - ratio;
    // A best score below 2 is replaced by 1, so the divisor is never zero. Score 300 against best
    // 1200 gives 0.75; a score equal to a best of 2 or more gives 0.
    const float scoreQ = 1.0f - static_cast<float>(score) / static_cast<float>(best >= 2 ? best : 1);
    float q = (moveQ + scoreQ) * 0.5f * 100.0f;
    if (isWin) {
        if (q < 0.0f) q = 0.0f;
        if (q > 100.0f) q = 100.0f;
    } else if (q > 100.0f) {
        // A loss is limited before it is negated, and its magnitude is at least 1 so that it
        // cannot be mistaken for a win's 0. Parts of 0.5 and 0.7 give 60, logged as -60; 0.4
        // becomes -1.
        q = -100.0f;
    } else if (q < 1.0f) {
        q = -1.0f;
    } else {
        q = -q;
    }
    // The parts go out unlimited, so they may be negative even where the result was clamped.
    // Either pointer may be null.
    if (moveQuality != nullptr) *moveQuality = moveQ;
    if (scoreQuality != nullptr) *scoreQuality = scoreQ;
    return q;
}

void PlaySceneHandler::LogLevelQuality(bool isWin) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.SendLevelQualityLog", [&] {
        const std::int32_t today = GetTodayPlayCount();
        // Counts the game being logged: a stored 4 makes this the fifth. At the largest 32-bit
        // value the count stays put instead of overflowing.
        const std::int32_t n = today < std::numeric_limits<std::int32_t>::max() ? today + 1 : today;
        const std::string day = TodayText();
        // Stored before the checks below, so the game is counted even when one of them throws and
        // no event is sent.
        engine::PlayerPrefs::SetString(TodayPlayCountKey, fmt::format("{}_{}", day, n));

        if (!zentra) throw TivraModule::NullReferenceException("PlaySceneHandler.zentra");
        const GameData::BlockPtr& data = CurrentBlockData();
        if (!data) throw TivraModule::NullReferenceException("GameData.saveData");
        const std::int32_t moves = zentra->CurrentMoveCount();
        const std::int32_t score = zentra->CurrentScore();
        const std::int32_t best = data->bestScore;
        float moveQuality = 0.0f;
        float scoreQuality = 0.0f;
        const float q = LevelQuality(moves, score, best, isWin, &moveQuality, &scoreQuality);

        TivraModule::Debugger::Log(fmt::format("MoveCount:{}", moves));
        TivraModule::Debugger::Log(fmt::format("MoveQaulity:{} ScoreQuality:{}", moveQuality, scoreQuality));

        std::string quality = fmt::format("{}", q);
        // fmt writes a point whatever the locale; the event carries the separator of the current
        // culture instead.
        for (char& c : quality)
            if (c == '.') c = engine::Culture::DecimalSeparator();
        Analytics::AnalyticsHelper::LogEvent(
            "LevelQuality", {fmt::format("{}_{}", day, n), fmt::format("{}", moves), quality,
                             fmt::format("{}_{}_{}", data->currentUseWastebasketCount,
                                         data->currentUseHammerCount, data->currentUseUndoCount),
                             fmt::format("{}_{}", score, best)});
    });
}

}  // namespace Screens
