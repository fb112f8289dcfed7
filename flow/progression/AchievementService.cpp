/*
 * Turns scores, use counts and saved play counters into achievement indexes and passes them to
 * AchievementHandler. List reports walk a row of thresholds and yield consecutive indexes from a
 * base, while single reports test a condition and send one fixed index. Counters come from
 * GameData's static per-mode blocks, so those must be loaded before a report that reads them. The
 * reports share one guarded wrapper that turns a completed body into Success.
 */
#include "flow/progression/AchievementService.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"

namespace Flow {

using engine::PlayerPrefs;
using Puzzle::GAME_MODE;
using Puzzle::GameData;
using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;

namespace {

using BlockData = GameData::BlockData;

// Throws on a null block so that a report made before its mode's data is loaded ends in the guard
// instead of dereferencing null. The mode text serves only the message.
const BlockData& Block(const GameData::BlockPtr& data, const char* mode) {
    if (!data) throw TivraModule::TivraException(std::string("AchievementHandler: no block data of ") + mode);
    return *data;
}

const BlockData& Classic() {
    return Block(GameData::blockNormalMode, "classic mode");
}

const BlockData& Bomb() {
    return Block(GameData::blockBombMode, "bomb mode");
}

bool IsBombMode() {
    return GameData::gameMode == GAME_MODE::BOMB;
}

// base + i for every threshold at or below the value.
void ReportList(std::int64_t value, std::initializer_list<std::int64_t> thresholds, std::int32_t base) {
    // The index follows the threshold's position, so i advances for unmet thresholds too. A value
    // of 3500 with base 33 meets 1000 and 3000 and gives 33 and 34. A value below the first
    // threshold still hands over a list, an empty one.
    std::vector<std::int32_t> indices;
    std::int32_t i = 0;
    for (std::int64_t threshold : thresholds) {
        if (threshold <= value) indices.push_back(base + i);
        ++i;
    }
    AchievementHandler::ReportAchievements(indices);
}

// Passes true as the handler's second argument. The tutorial report needs false there and
// therefore calls the handler directly.
void ReportOne(std::int32_t index) {
    AchievementHandler::ReportAchievement(index, true);
}

// A missing or too short list counts as zero, so the caller's threshold test simply fails instead
// of reading out of range.
std::int32_t MakeCountEntry(const BlockData& data, std::size_t entry) {
    if (!data.makeCount || entry >= data.makeCount->size()) return 0;
    return (*data.makeCount)[entry];
}

// Success means that the body ran to its end or returned early, not that an achievement was
// reached. Fail is the fallback handed to the guard.
template <typename F>
std::int32_t Guarded(const char* name, F&& body) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, name, TivraConstants::Fail, [&] {
        body();
        return TivraConstants::Success;
    });
}

}  // namespace

std::int32_t AchievementService::ReportScoreAchievement(std::int64_t score) {
    return Guarded("ReportScoreAchievement", [&] {
        // Seven thresholds follow each base, so the modes use 33 to 39, 48 to 54 and 57 to 63,
        // without overlap and just below TutorialIndex. A mode other than BLOCK3 or BOMB keeps 33.
        std::int32_t base = 33;
        if (GameData::gameMode == GAME_MODE::BLOCK3) base = 48;
        if (GameData::gameMode == GAME_MODE::BOMB) base = 57;
        ReportList(score, {1000, 3000, 10000, 50000, 100000, 500000, 1000000}, base);
    });
}

std::int32_t AchievementService::ReportRemoved7BombinOndeRoundinBombMode() {
    return Guarded("ReportRemoved7BombinOndeRoundinBombMode", [&] {
        // The mode test comes first so that missing bomb data cannot throw while another mode is
        // being played.
        if (IsBombMode() && Bomb().totalRemoveBombCount >= 7) ReportOne(Removed7BombInOneRoundIndex);
    });
}

std::int32_t AchievementService::EndedRoundWithExactly777(std::int64_t score) {
    return Guarded("EndedRoundWithExactly777", [&] {
        if (score == 777 && IsBombMode()) ReportOne(Exactly777Index);
    });
}

std::int32_t AchievementService::ReportPlayAchievement() {
    // Reads the classic counter whatever the current mode is. 500 plays give indexes 29 and 30.
    return Guarded("ReportPlayAchievement", [&] { ReportList(Classic().playCount, {100, 500, 1000}, 29); });
}

std::int32_t AchievementService::ReportPlayedBombModeSevenTime() {
    return Guarded("ReportPlayedBombModeSevenTime", [&] {
        if (IsBombMode() && Bomb().playCount >= 7) ReportOne(PlayedBombModeSevenTimeIndex);
    });
}

std::int32_t AchievementService::ReportUnderScoreAchievement(std::int64_t score) {
    return Guarded("ReportUnderScoreAchievement", [&] {
        // A score of exactly 10 still qualifies, and so do zero and negative scores.
        if (score > 10) return;
        switch (GameData::gameMode) {
            case GAME_MODE::NORMAL:
                ReportOne(UnderScoreNormalIndex);
                break;
            case GAME_MODE::BLOCK3:
                ReportOne(UnderScoreBlock3Index);
                break;
            case GAME_MODE::BOMB:
                ReportOne(UnderScoreBombIndex);
                break;
        }
    });
}

std::int32_t AchievementService::ReportScoredOver7000inAllmodesinSevenDays() {
    return Guarded("ReportScoredOver7000inAllmodesinSevenDays", [&] {
        // Dropping the time of day matches the stored pattern, which holds only a date, and lets
        // the difference below be counted in days.
        const DateTime today = DateTime::Now().Date();
        const std::string stored = PlayerPrefs::GetString(SevenDayKey, "");
        std::optional<DateTime> first;
        if (!stored.empty()) {
            first = DateTime::TryParseExact(stored, SevenDayPattern);
            if (!first)
                TivraModule::TivraLogger::LogWarning(std::string("AchievementHandler: unreadable ") +
                                                     SevenDayKey + " \"" + stored + "\", today is stored");
        }
        // The first call only opens the period and looks at no score. An unreadable date is
        // handled the same way, so the period starts again today. A difference of 7 days still
        // counts and 8 does not; once past, the stored day stays and the period remains closed.
        if (!first) {
            PlayerPrefs::SetString(SevenDayKey, today.ToString(SevenDayPattern));
            PlayerPrefs::Save();
            return;
        }
        // Both are local midnights, so the difference is a whole number of days.
        if ((today - *first).Ticks() / TimeSpan::TicksPerDay > 7) return;
        // All three blocks are fetched before any score is compared, so one missing mode throws
        // even if another score is already too low.
        const BlockData& classic = Classic();
        const BlockData& block3 = Block(GameData::block3Mode, "three-block mode");
        const BlockData& bomb = Bomb();
        if (classic.bestScore >= 7000 && block3.bestScore >= 7000 && bomb.bestScore >= 7000)
            ReportOne(ScoredOver7000InSevenDaysIndex);
    });
}

std::int32_t AchievementService::ReportBestScore() {
    return TivraConstants::Success;
}

std::int32_t AchievementService::ReportWastebasketAchievement(std::int32_t useCount) {
    return Guarded("ReportWastebasketAchievement", [&] { ReportList(useCount, {5, 10, 20}, 26); });
}

std::int32_t AchievementService::ReportUndoAchievement(std::int32_t useCount) {
    return Guarded("ReportUndoAchievement", [&] { ReportList(useCount, {5, 10, 20}, 42); });
}

std::int32_t AchievementService::ReportHammerAchievement(std::int32_t useCount) {
    return Guarded("ReportHammerAchievement", [&] { ReportList(useCount, {5, 10, 20}, 45); });
}

std::int32_t AchievementService::ReportComboAchievement(std::int32_t /*combo*/) {
    return Guarded("ReportComboAchievement", [&] { ReportOne(ComboIndex); });
}

std::int32_t AchievementService::ReportMakeAchievement(std::int32_t target) {
    return Guarded("ReportMakeAchievement", [&] {
        TivraModule::Assertion::Check(target >= 2, "");
        // This return is needed besides the check above it: a target below 2 would become a huge
        // unsigned entry in the cast.
        if (target < 2) return;
        const BlockData& classic = Classic();
        // The counts start at number 2, and each entry owns three indexes. Target 7 is entry 5,
        // its base is 8 + 3 * 5 = 23, and 100 makes give 23 and 24.
        const auto entry = static_cast<std::size_t>(target - 2);
        if (!classic.makeCount || entry >= classic.makeCount->size()) return;
        ReportList((*classic.makeCount)[entry], {10, 100, 1000}, 8 + 3 * static_cast<std::int32_t>(entry));
    });
}

std::int32_t AchievementService::ReportExplosion7Achievement() {
    return Guarded("ReportExplosion7Achievement", [&] {
        ReportList(Classic().explosion7Count, {100, 777}, 40);
    });
}

std::int32_t AchievementService::ReportMadeSeven10TimeinBombMode() {
    return Guarded("ReportMadeSeven10TimeinBombMode", [&] {
        // Entry 5 is the number 7, by the same offset of 2 that ReportMakeAchievement uses.
        if (IsBombMode() && MakeCountEntry(Bomb(), 5) >= 10) ReportOne(MadeSeven10TimeInBombModeIndex);
    });
}

std::int32_t AchievementService::ReportTutorialAchievement() {
    return Guarded("ReportTutorialAchievement",
                   [&] { AchievementHandler::ReportAchievement(TutorialIndex, false); });
}

std::int32_t AchievementService::ReportRateAchievement() {
    return Guarded("ReportRateAchievement", [&] { ReportOne(RateIndex); });
}

std::int32_t AchievementService::ResetAchievementData() {
    return Guarded("ResetAchievementData", [&] {
        // The record is checked before any block is overwritten, so a missing one leaves the
        // counters untouched.
        auto root = Puzzle::Root::Data();
        std::shared_ptr<Data::GameData> holder = root ? root->gameData : nullptr;
        if (!holder || !holder->record())
            throw TivraModule::TivraException("ResetAchievementData: no saved record");
        // SaveBlock takes no arguments, so the mode and the empty block have to be put in
        // GameData's statics before each save.
        for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
            GameData::SetGameMode(mode);
            GameData::saveData = std::make_shared<BlockData>();
            GameData::SaveBlock();
        }
        GameData::LoadAllBlockMode();
        // The reload makes the classic data current; the mode follows it.
        GameData::SetGameMode(GAME_MODE::NORMAL);
        // The rated flag is in the holder's record, not in the mode blocks, and needs its own
        // save.
        holder->record()->rated = false;
        holder->SaveContext();
    });
}

}  // namespace Flow
