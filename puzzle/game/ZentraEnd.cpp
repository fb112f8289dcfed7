// The score update, the end of a game with its reward and result popups, the continue
// offer's answer and the room it makes, the rate rule and the difficulty adaptation.
#include <fmt/format.h>

#include <climits>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/RandomBoxManager.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "presentation/effects/PopScore.h"
#include "presentation/pool/Pool.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/game/RatePrompt.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/game/ZentraDetail.h"
#include "puzzle/game/ZentraServices.h"
#include "puzzle/rules/DifficultyRules.h"
#include "puzzle/rules/PriceRules.h"
#include "puzzle/rules/TurnScore.h"
#include "puzzle/view/ConstData.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"

namespace Puzzle::View {

namespace {

constexpr const char* kPlayPage = "PlayScene";

// std::any_cast matches the exact type only, so a string object and a literal are tried in turn. A
// null literal becomes an empty string, since building a std::string from null is undefined. Other
// types, and an empty any, also give an empty string, which matches none of the known answers.
std::string TextOf(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    if (const auto* literal = std::any_cast<const char*>(&value)) return *literal != nullptr ? *literal : "";
    return {};
}

// Copies the four counters out of the record. The rules work on this copy, and StoreCounters
// writes it back only when they report a change.
DifficultyCounters CountersOf(const detail::BlockData& data) {
    return {data.lowerScoreCount, data.upwardMediumScoreCount, data.downwardMediumScoreCount,
            data.higherScoreCount};
}

void StoreCounters(detail::BlockData& data, const DifficultyCounters& counters) {
    data.lowerScoreCount = counters.lowerScoreCount;
    data.upwardMediumScoreCount = counters.upwardMediumScoreCount;
    data.downwardMediumScoreCount = counters.downwardMediumScoreCount;
    data.higherScoreCount = counters.higherScoreCount;
}

// Holds at INT_MAX instead of overflowing, for counters that grow over many games.
std::int32_t AddOne(std::int32_t value) {
    return value < INT_MAX ? value + 1 : value;
}

}  // namespace

std::int32_t Zentra::CalculateMergedScoreSum(const std::vector<MergedTypeCount>& mergedTypeCounts) {
    return TurnScore::CalculateMergedScoreSum(mergedTypeCounts);
}

// The score is changed first, then an effect is shown if there is something to show, and finally
// the new total is reported. A missing pool item or colour costs only the effect.
void Zentra::UpdateScore(std::int32_t score, Tile::TYPE tileType) {
    detail::Guarded("UpdateScore", [&] {
        currentScore = TurnScore::AddScore(currentScore, score);
        engine::Color color;
        // A score of 0 skips the effect before the colour is even looked up; new and continued
        // games rely on this to announce their score quietly.
        if (score != 0 && ConstData::ColorOf(ToInt(tileType), color)) {
            engine::GameObject* go = TivraModule::Pool::GetItem("PopScore", targetPopupScore.Get());
            auto* pop = go != nullptr ? go->GetComponent<Screens::PopScore>() : nullptr;
            if (pop != nullptr) {
                // A pooled object may still carry the scale and position of its last use, so both
                // are set again.
                go->transform()->SetLocalScale(engine::Vector3{1.0f, 1.0f, 1.0f});
                if (auto* rect = dynamic_cast<engine::RectTransform*>(go->transform()))
                    rect->SetAnchoredPosition(engine::Vector2{0.0f, 0.0f});
                pop->SetTextColor(color);
                // The object may be destroyed before the effect ends; the Ref lets the callback
                // notice that and return it to the pool only while it exists.
                engine::Ref<engine::GameObject> ref(go);
                pop->Do(0.0, score, [ref] {
                    if (ref) TivraModule::Pool::Abandon(ref.Get());
                });
            }
        }
        Flow::AchievementHandler::ReportScoreAchievement(currentScore);
        OnUpdateScore.Raise(currentScore);
    });
}

std::int32_t Zentra::GetClearRewardCoin() const {
    return PriceRules::GetClearRewardCoin(currentScore);
}

Zentra::DailyMissionRecord Zentra::GetDailyMissionStatus() {
    // These three counters mirror others and are refreshed just before the record is built: with
    // dailyMissionZentra at 4, both of its copies become 4. That is why this getter is not const.
    dailyMissionZentra1Time = dailyMissionZentra;
    dailyMissionZentra3Time = dailyMissionZentra;
    dailyMissionCombo21Time = dailyMissionCombo2;
    DailyMissionRecord record{};
    auto counters = detail::DailyMissionCounters(*this);
    // The thirteen counters fill slots 0 to 12. Slot 13 stays 0 here, and ProcessEndGame puts the
    // coins into it.
    for (std::size_t i = 0; i < counters.size(); ++i) record[i] = *counters[i];
    return record;
}

bool Zentra::IsShowRate() const {
    auto saved = GameData::Record();
    // A missing record does not block the prompt; only a stored rating does.
    if (saved && saved->rated) return false;
    if (Flow::Director::isRatePopupSaw) return false;
    // NewGame raises this count and ContinueGame does not, so a continued game brings the prompt
    // no nearer.
    if (Flow::Director::playCountByOneSession < 3) return false;
    if (Navlor::PopupManager::CurrentPopup() != nullptr) return false;
    // Comes last because it writes to the preference store when it agrees: a prompt refused by an
    // earlier condition must not use up one of the day's three. Calling IsShowRate merely to look
    // would therefore spend a prompt.
    return RatePrompt::CountPrompt();
}

void Zentra::ProcessEndGame() {
    // One end per game, however many ways the last turn reaches it.
    if (isGameEnded_) {
        TivraModule::Debugger::Warning("ProcessEndGame: the game has already ended");
        return;
    }
    // Set ahead of the guarded work, so a call made while the end is being processed is turned
    // away and the reward cannot be paid twice.
    isGameEnded_ = true;
    detail::Guarded("ProcessEndGame", [&] {
        Step("ProcessEndGame");
        detail::BlockData* data = detail::Data();
        if (data == nullptr) throw detail::Missing("ProcessEndGame: no saved game of the mode");
        const std::int32_t score = currentScore;
        TivraModule::KVSoundHelper::StopBGM(0, true, 1.5f);
        EndVROSKStage();
        Analytics::AnalyticsHelper::LogEvent(
            "customEvent", {DifficultyName(currentDifficulty), fmt::format("{}", StateElpSec),
                            std::to_string(score), std::to_string(useOfWastebasket)});
        // Compares this game's score with prevScore, so it must run before prevScore is
        // overwritten below.
        CheckDifficulty();
        Flow::AchievementHandler::EndedRoundWithExactly777(score);
        data->prevScore = score;
        Flow::AchievementHandler::ReportPlayAchievement();
        Flow::AchievementHandler::ReportPlayedBombModeSevenTime();
        Flow::AchievementHandler::ReportUnderScoreAchievement(score);
        // Read before the record is updated, because the result popup needs the old best: 500
        // against an earlier 400 is passed on as {500, 400, coins}.
        const std::int32_t bestBefore = data->bestScore;
        std::int32_t coins = GetClearRewardCoin();
        // Doubling is done by adding the coins to themselves, so 30 becomes 60. The doubled amount
        // is what gets paid, logged and shown.
        if (services::HasCoin2x()) coins = TurnScore::AddScore(coins, coins);
        services::GainCoins(coins, "clear");
        Flow::EconomyLog::SendEconomyLog(Flow::LOG_FROM::CLEAR_REWARD, "coin", coins);
        Step("PayReward");
        // Strictly greater, so equalling the best score is not a new best.
        if (score > bestBefore) {
            data->bestScore = score;
            GameData::SaveBlock();
            Flow::AchievementHandler::ReportBestScore();
        }
        Flow::AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays();
        data->playCount = AddOne(data->playCount);
        Flow::ActionEventLogger::SendCompleteLevelLog();
        GameData::SaveBlock();
        // From here on there is no board left to continue. The score is already held in a local
        // and in prevScore, so clearing the record loses nothing the popups need.
        ClearSavedGame();
        InitUndoData();
        // Asked before any popup of this ending is queued, since an open popup makes the answer
        // false. The result is carried along the popup chain and not asked again, which would
        // count a second prompt.
        const bool isShowRate = IsShowRate();
        const EndGameRecord record{score, bestBefore, coins};
        Navlor::IPageHandler* page = Navlor::PageManager::CurrentPage();
        // The level quality log belongs to the play page, so it is left out when another page, or
        // none, is current.
        if (page != nullptr && page->GetName() == kPlayPage)
            Screens::PlaySceneHandler::SendLevelQualityLog(true);
        // The thresholds add up: a score of 400 counts for 77 and 333 but not for 777. This has to
        // happen before GetDailyMissionStatus copies the counters.
        if (score >= 77) dailyMissionScore77 = AddOne(dailyMissionScore77);
        if (score >= 333) dailyMissionScore333 = AddOne(dailyMissionScore333);
        if (score >= 777) dailyMissionScore777 = AddOne(dailyMissionScore777);
        dailyMissionPlayGame3Time = AddOne(dailyMissionPlayGame3Time);
        // With today's mission rewards complete the result popup comes directly; otherwise the
        // mission popup goes first and its closing queues the result.
        if (Flow::DailyMissionHandler::CheckTodayMissionRewardComplete()) {
            QueueClearPopup(record, isShowRate);
        } else {
            DailyMissionRecord missions = GetDailyMissionStatus();
            missions[13] = coins;
            // The controller may be gone by the time the popup closes, so the callback tests a
            // Ref. The record and the flag are captured by value because the locals no longer
            // exist then.
            engine::Ref<Zentra> self(this);
            Navlor::PopupManager::Queue("DailyMissionPopup", std::any(missions),
                                        [self, record, isShowRate](const std::any&) {
                                            if (self) self->QueueClearPopup(record, isShowRate);
                                        });
        }
    });
}

void Zentra::QueueClearPopup(const EndGameRecord& record, bool isShowRate) {
    engine::Ref<Zentra> self(this);
    // The popup's answer, such as "RETRY" or "MAIN", is handed on together with the rate decision
    // made earlier.
    Navlor::PopupManager::Queue("ClearPopup", std::any(record), [self, isShowRate](const std::any& answer) {
        if (self) self->OnCloseClearPopup(answer, isShowRate);
    });
}

void Zentra::OnCloseClearPopup(const std::any& parm, bool isShowRate) {
    detail::Guarded("OnCloseClearPopup", [&] {
        if (!isShowRate) {
            // The answer is applied first, so after RETRY the coin and best score events reach
            // listeners with the new game already set up.
            ProcessClearPopupCallBack(parm);
            OnUpdateCoin.Raise(false, false, true);
            OnUpdateBestScore.Raise(true);
            return;
        }
        // Set when the popup is queued, not when it is answered, so IsShowRate refuses for the
        // rest of the run whatever the player replies.
        Flow::Director::isRatePopupSaw = true;
        engine::Ref<Zentra> self(this);
        // The answer to the result popup is kept in a copy and acted on only after the rate popup,
        // and possibly the feedback popup, has closed.
        std::any answer = parm;
        Navlor::PopupManager::Queue("RatePopup", std::any(), [self, answer](const std::any& result) {
            if (self) self->OnCloseRatePopup(answer, result);
        });
    });
}

void Zentra::OnCloseRatePopup(const std::any& parm, const std::any& result) {
    detail::Guarded("OnCloseRatePopup", [&] {
        const bool* rated = std::any_cast<bool>(&result);
        if (rated == nullptr) TivraModule::Debugger::Warning("OnCloseRatePopup: the answer is not a boolean");
        // An answer that is no boolean asks for no feedback either.
        if (rated == nullptr || *rated) {
            ProcessClearPopupCallBack(parm);
            OnUpdateCoin.Raise(false, false, true);
            OnUpdateBestScore.Raise(true);
            return;
        }
        engine::Ref<Zentra> self(this);
        std::any answer = parm;
        Navlor::PopupManager::Queue("SendFeedbackPopup", std::any(), [self, answer](const std::any&) {
            if (self) self->OnCloseSendFeedbackPopup(answer);
        });
    });
}

// Last link of the chain. The feedback popup's own result is ignored, and the answer given to the
// result popup is finally carried out.
void Zentra::OnCloseSendFeedbackPopup(const std::any& parm) {
    detail::Guarded("OnCloseSendFeedbackPopup", [&] {
        ProcessClearPopupCallBack(parm);
        OnUpdateCoin.Raise(false, false, true);
        OnUpdateBestScore.Raise(true);
    });
}

void Zentra::ProcessClearPopupCallBack(const std::any& parm) {
    detail::Guarded("ProcessClearPopupCallBack", [&] {
        using TivraModule::KVSoundHelper;
        // Music still playing is stopped whatever the answer, and only RETRY starts it again.
        if (KVSoundHelper::IsPlaying("bgm")) KVSoundHelper::StopBGM(0, false, 0.0f);
        const std::string answer = TextOf(parm);
        Step(answer.empty() ? "ClearAnswer:" : "ClearAnswer:" + answer);
        if (answer == "RETRY") {
            if (!KVSoundHelper::IsPlaying("bgm")) KVSoundHelper::PlayBGM("bgm", 0, true, true);
            Flow::RandomBoxManager::ResetTime();
            // Clears the ended flag and, with isQuit false, tells listeners that a new game has
            // begun.
            NewGame(false);
        } else if (answer == "MAIN") {
            Screens::PageUtility::Change("MainScene");
        }
    });
}

void Zentra::OnCloseResumePopup(const std::any& parm) {
    detail::Guarded("OnCloseResumePopup", [&] {
        const std::string answer = TextOf(parm);
        Step("ResumeAnswer:" + answer);
        if (answer == "RESUME") {
            // Remembered for the rest of this game; NewGame sets it back to false.
            haveSeenResumeAd = true;
            ResumeGame();
        } else if (answer == "QUIT") {
            ProcessEndGame();
        }
        // Runs after any answer, including one that matched neither case.
        Flow::RandomBoxManager::ResetTime();
    });
}

void Zentra::ResumeGame() {
    detail::Guarded("ResumeGame", [&] {
        if (!board || !blockManager) throw detail::Missing("ResumeGame: board or blockManager is missing");
        Step("ResumeGame");
        // The rules choose the cell from the model as it stands, before the explosion changes
        // anything.
        int cell = MergeRules::PickResumeCell(board->Model());
        // The explosion runs as a routine, so the block request below does not wait for it to
        // finish. The handle is kept so that the running routine can be followed.
        resumeRoutine_ =
            engine::StartRoutine(engine::Ref<engine::Object>(this), coExplodeMAXType(cell, true));
        blockManager->GetRandomBlock(1);
    });
}

void Zentra::OnResumeExplosionSave() {
    detail::Guarded("OnResumeExplosionSave", [&] {
        // Saved before the button is refreshed; a failed save leaves the button untouched.
        SaveBoard();
        RaiseHammerButton();
    });
}

void Zentra::CheckDifficulty() {
    detail::Guarded("CheckDifficulty", [&] {
        detail::BlockData* data = detail::Data();
        if (data == nullptr) throw detail::Missing("CheckDifficulty: no saved game of the mode");
        DifficultyCounters counters = CountersOf(*data);
        // The rules may alter the counters passed in, and only a true result writes them to the
        // record, so an unchanged game costs no save.
        if (DifficultyRules::CheckDifficulty(currentDifficulty, currentScore, data->prevScore, counters)) {
            StoreCounters(*data, counters);
            GameData::SaveBlock();
        }
    });
}

void Zentra::SetDifficultyBySet(std::int32_t savedDifficulty) {
    detail::Guarded("SetDifficultyBySet", [&] {
        detail::BlockData* data = detail::Data();
        // Without a record the choice is made from zeroed counters, and nothing is stored
        // afterwards.
        DifficultyCounters counters = data != nullptr ? CountersOf(*data) : DifficultyCounters{};
        bool reset = false;
        DIFFICULTY chosen = DifficultyRules::SetDifficultyBySet(savedDifficulty, counters, &reset);
        // The rules report through the flag that they reset the counters, and only then does the
        // record need writing.
        if (reset && data != nullptr) {
            StoreCounters(*data, counters);
            GameData::SaveBlock();
        }
        currentDifficulty = chosen;
        // A missing supply is tolerated here: the difficulty is still set, and NewGame and
        // ContinueGame make their own check afterwards.
        if (blockManager) {
            blockManager->SetTileTypeProbability(chosen);
            blockManager->SetTileCountProbability(chosen);
        }
        if (difficultyText) difficultyText->SetActive(false);
    });
}

void Zentra::ResetScoreCount() {
    detail::Guarded("ResetScoreCount", [&] {
        detail::BlockData* data = detail::Data();
        if (data == nullptr) return;
        // A default set of counters overwrites all four fields, so the adaptation starts over, and
        // the save makes that last.
        StoreCounters(*data, DifficultyCounters{});
        GameData::SaveBlock();
    });
}

}  // namespace Puzzle::View
