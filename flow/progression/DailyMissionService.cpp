/*
 * Keeps each mission's daily progress as a text record in PlayerPrefs, chooses three missions for
 * the day and pays coins for finished ones. Record access goes through ReadToday, which replaces a
 * stale or broken record with a fresh one, so even a plain query can write. The day's difficulty
 * is derived from two completion flags, which are only read here, and then stays fixed until the
 * date changes. The port methods wrap the file-local helpers in a guard with a fallback result.
 */
#include "flow/progression/DailyMissionService.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "analytics/CofferoLogger.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "store/Wallet.h"

namespace Flow {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// The target is the progress at which the mission counts as complete, and the reward is paid in
// coins.
struct Mission {
    std::int32_t target;
    std::int32_t reward;
    const char* title;
};

// A row's position is the numeric value of its DAILY_MISSION kind, because Find indexes the table
// directly. Reordering either side alone would give missions the wrong target, reward and title.
constexpr std::array<Mission, 13> kMissions = {{
    {7, 77, "Zentra seven times"},
    {2, 77, "Make 3Combo Twice"},
    {1, 100, "Make 4Combo Once"},
    {1, 77, "Combine 7 Once"},
    {1, 77, "Zentra Once"},
    {3, 77, "Make 2Combo three times"},
    {1, 77, "Score over 77 points"},
    {3, 77, "Zentra three times"},
    {1, 77, "Make 3Combo Once"},
    {1, 77, "Score over 333 points"},
    {1, 100, "Score over 777 points"},
    {1, 77, "Zentra without rotating pieces"},
    {3, 100, "Play game three times"},
}};

constexpr std::int32_t kDefaultReward = 77;
constexpr const char* kEasy = "Easy";
constexpr const char* kNormal = "Normal";
constexpr const char* kHard = "Hard";

// Null stands for a value outside the table. The helpers below turn it into target 0, the default
// reward, or no title.
const Mission* Find(DAILY_MISSION kind) {
    const auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value >= static_cast<std::int32_t>(kMissions.size())) return nullptr;
    return &kMissions[static_cast<std::size_t>(value)];
}

std::string Today() {
    return DateTime::Now().ToString(DailyMissionService::DatePattern);
}

// Empty fields are kept: "a||b" gives three fields and an empty text gives one. Callers rely on
// this when they check a record's form by its field count.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

// A decimal 32-bit integer with an optional minus sign and nothing else.
std::optional<std::int32_t> ParseInt(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    // Rejects an empty text and a lone minus sign.
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing on long input. One past INT32_MAX
        // is let through because -2147483648 needs that magnitude; without the minus sign, the
        // range check after the loop rejects it.
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Returns the same three fields that Split would give for the text just stored, so the caller need
// not read it back.
std::vector<std::string> StartToday(const std::string& key, const std::string& today) {
    PlayerPrefs::SetString(key, today + "|0|0");
    PlayerPrefs::Save();
    return {today, "0", "0"};
}

// Today's record of the kind. A missing record, another day's or an unreadable one starts
// today at 0, not claimed, and is saved at once.
std::vector<std::string> ReadToday(DAILY_MISSION kind) {
    const std::string key = DailyMissionService::RecordKey(kind);
    const std::string today = Today();
    const std::string stored = PlayerPrefs::GetString(key, "");
    if (stored.empty()) return StartToday(key, today);
    std::vector<std::string> fields = Split(stored);
    // Checking both numbers here is what allows callers to dereference ParseInt on these fields
    // without a test of their own.
    if (fields.size() != 3 || !ParseInt(fields[1]) || !ParseInt(fields[2])) {
        TivraLogger::LogWarning("DailyMissionHandler: unreadable record \"" + stored + "\" under " + key +
                                ", starts again today");
        return StartToday(key, today);
    }
    // The dates are compared as text for equality only, so a clock set back also starts the record
    // again.
    if (fields[0] != today) return StartToday(key, today);
    return fields;
}

std::int32_t TargetOf(DAILY_MISSION kind) {
    const Mission* mission = Find(kind);
    return mission != nullptr ? mission->target : 0;
}

std::int32_t RewardOf(DAILY_MISSION kind) {
    const Mission* mission = Find(kind);
    return mission != nullptr ? mission->reward : kDefaultReward;
}

std::optional<std::string> TitleOf(DAILY_MISSION kind) {
    const Mission* mission = Find(kind);
    if (mission == nullptr) {
        TivraLogger::LogError("Not Matching Daily Mission");
        return std::nullopt;
    }
    return std::string(mission->title);
}

// The flags are tested in order, so the normal flag has no effect until the easy one is at least
// 1. Both must be set to reach Hard.
std::string DifficultyFromFlags() {
    if (PlayerPrefs::GetInt(DailyMissionService::EasyCompleteKey, 0) < 1) return kEasy;
    if (PlayerPrefs::GetInt(DailyMissionService::NormalCompleteKey, 0) < 1) return kNormal;
    return kHard;
}

bool IsDifficulty(const std::string& text) {
    return text == kEasy || text == kNormal || text == kHard;
}

// The stored form is "date|difficulty". Once today's entry exists, completion flags that change
// during the day take effect only on another day.
std::string TodayDifficulty() {
    const std::string today = Today();
    const std::string stored = PlayerPrefs::GetString(DailyMissionService::TodayDifficultyKey, "");
    if (!stored.empty()) {
        std::vector<std::string> fields = Split(stored);
        if (fields.size() == 2 && IsDifficulty(fields[1])) {
            // A well-formed entry of another day falls through without a warning and is replaced
            // below. Only a malformed one is logged.
            if (fields[0] == today) return fields[1];
        } else {
            TivraLogger::LogWarning(std::string("DailyMissionHandler: unreadable ") +
                                    DailyMissionService::TodayDifficultyKey + " \"" + stored +
                                    "\", chosen again");
        }
    }
    std::string difficulty = DifficultyFromFlags();
    PlayerPrefs::SetString(DailyMissionService::TodayDifficultyKey, today + "|" + difficulty);
    return difficulty;
}

// Besides returning the three kinds, this sets DailyMissionHandler::logEventName, so the
// completion checks that call it refresh the name as well.
TodayMissions TodaySet() {
    using K = DAILY_MISSION;
    const std::string difficulty = TodayDifficulty();
    if (difficulty == kEasy) {
        DailyMissionHandler::logEventName = "Stage1";
        return {K::ZENTRA1TIME, K::MAKE1COMBO3TIME, K::SCOREOVER77};
    }
    if (difficulty == kNormal) {
        DailyMissionHandler::logEventName = "Stage2";
        return {K::ZENTRATHREETIME, K::MAKE2COMBO1TIME, K::SCOREOVER333};
    }
    // The date as an eight-digit number fits 32 bits and makes the hard set change from day to day
    // while staying the same within one.
    const std::optional<std::int32_t> n = ParseInt(DateTime::Now().ToString("yyyyMMdd"));
    if (!n) throw TivraModule::TivraException("DailyMissionHandler: today's date number does not fit");
    // Divisibility by 3 is tested before parity, so the order decides the set. A number that
    // leaves 3 on division by 6 is odd but gets Stage3A; a remainder of 5 gets Stage3C and 4 gets
    // Stage3B.
    if (*n % 3 == 0) {
        DailyMissionHandler::logEventName = "Stage3A";
        return {K::ZENTRATIME, K::COMBINE7, K::MAKE3COMBO1TIME};
    }
    if (*n % 2 != 0) {
        DailyMissionHandler::logEventName = "Stage3C";
        return {K::ZENTRATIME, K::ZENTRAWITHOUTROTATE, K::PLAYGAME3TIME};
    }
    DailyMissionHandler::logEventName = "Stage3B";
    return {K::ZENTRATIME, K::MAKE2COMBO2TIME, K::SCOREOVER777};
}

}  // namespace

std::string DailyMissionService::RecordKey(DAILY_MISSION kind) {
    return RecordPrefix + ToString(kind);
}

std::vector<std::string> DailyMissionService::GetSplitMissionInfo(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, std::vector<std::string>{}) {
        return ReadToday(kind);
    };
}

std::int32_t DailyMissionService::AddEventCount(DAILY_MISSION kind, std::int32_t addCount) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const std::vector<std::string> info = ReadToday(kind);
        // The sum is taken in 64 bits so that a large addCount cannot overflow before the limits
        // are applied.
        const std::int64_t sum = static_cast<std::int64_t>(*ParseInt(info[1])) + addCount;
        // Progress stops at the target because completion is tested by equality: 2 of 3 plus 5 is
        // stored as 3, not 7. The lower limit keeps a strongly negative sum readable by ParseInt
        // on the next read.
        const std::int64_t progress =
            std::max<std::int64_t>(std::min<std::int64_t>(sum, TargetOf(kind)), INT32_MIN);
        // The claimed mark is carried over, so progress added after a claim does not open the
        // reward again.
        PlayerPrefs::SetString(RecordKey(kind), info[0] + "|" + std::to_string(progress) + "|" + info[2]);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    };
}

std::int32_t DailyMissionService::GetDailyMissionCount(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, 0) {
        return TargetOf(kind);
    };
}

std::int32_t DailyMissionService::GetDailyMissionReward(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, kDefaultReward) {
        return RewardOf(kind);
    };
}

std::optional<std::string> DailyMissionService::GetDailyMissionTitle(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, std::optional<std::string>{}) {
        return TitleOf(kind);
    };
}

std::vector<std::string> DailyMissionService::GetDailyMissionInfo(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, std::vector<std::string>{}) {
        // The result has six fields in this order: date, progress, claimed mark, target, reward,
        // title. An unknown kind gets an empty title, which keeps the positions fixed; the guard's
        // fallback is an empty list.
        std::vector<std::string> info = ReadToday(kind);
        info.push_back(std::to_string(TargetOf(kind)));
        info.push_back(std::to_string(RewardOf(kind)));
        info.push_back(TitleOf(kind).value_or(""));
        return info;
    };
}

std::int32_t DailyMissionService::GainEventReward(DAILY_MISSION kind) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const std::vector<std::string> info = ReadToday(kind);
        const std::string key = RecordKey(kind);
        // The popup offers only these; a repeated claim must not pay twice.
        if (info[2] != "0") {
            TivraLogger::LogWarning("GainEventReward: " + ToString(kind) + " is already claimed");
            return TivraConstants::Fail;
        }
        // Equality is enough because AddEventCount does not store more than the target. ReadToday
        // has already made sure that the number parses.
        if (*ParseInt(info[1]) != TargetOf(kind)) {
            TivraLogger::LogWarning("GainEventReward: " + ToString(kind) + " is not complete");
            return TivraConstants::Fail;
        }
        const std::int32_t reward = RewardOf(kind);
        CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN, "daily_mission",
                                          Store::Wallet::Coin, reward);
        Store::Wallet::Gain(Store::Wallet::Coin, reward, "dailymission");
        // Only the mark changes, from 0 to 1; date and progress are written back as read. The mark
        // is what makes the next claim today fail.
        PlayerPrefs::SetString(key, info[0] + "|" + info[1] + "|1");
        return TivraConstants::Success;
    };
}

std::string DailyMissionService::GetDifficulty() {
    return TIVRA_GUARD(Game, std::string{}) {
        // Worked out from the flags at this moment, so after a completion it can run ahead of
        // GetTodayDifficulty, which keeps the day's stored choice.
        return DifficultyFromFlags();
    };
}

std::string DailyMissionService::GetTodayDifficulty() {
    return TIVRA_GUARD(Game, std::string{}) {
        return TodayDifficulty();
    };
}

TodayMissions DailyMissionService::GetTodayMission() {
    return TIVRA_GUARD(Game, TodayMissions{}) {
        return TodaySet();
    };
}

bool DailyMissionService::CheckTodayMissionComplete() {
    return TIVRA_GUARD(Game, false) {
        // ReadToday resets records of another day, so a mission finished yesterday does not count.
        // The first unfinished mission ends the check.
        for (DAILY_MISSION kind : TodaySet())
            if (ReadToday(kind)[1] != std::to_string(TargetOf(kind))) return false;
        return true;
    };
}

bool DailyMissionService::CheckTodayMissionRewardComplete() {
    return TIVRA_GUARD(Game, false) {
        // Looks only at the claimed mark, so a mission that is finished but not yet collected
        // still gives false.
        for (DAILY_MISSION kind : TodaySet())
            if (ReadToday(kind)[2] == "0") return false;
        return true;
    };
}

}  // namespace Flow
