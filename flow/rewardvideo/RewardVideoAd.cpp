/*
 * Keeps a daily count of rewarded videos for each kind of reward in the player preferences, along
 * with the flag of a one-time notice. Each kind has a count key and a date key, and
 * DaysSinceStored compares the stored date with today to decide whether StartDay must reset the
 * pair. IncreaseRewardCount does not look at the date, so IsAvailableReward or SetRewardDate has
 * to run first; otherwise the video is added to an old day's count and lost at the next reset.
 */
#include "flow/rewardvideo/RewardVideoAd.h"

#include <optional>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"

namespace Flow {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;

namespace {

constexpr const char* kNone = "NONE";

// These names are part of the stored keys, so changing one would leave the saved counts and dates
// behind. The throw covers a number cast to TYPE that matches no kind.
const char* KindName(RewardVideoAd::TYPE type) {
    switch (type) {
        case RewardVideoAd::TYPE::PLAY:
            return "PLAY";
        case RewardVideoAd::TYPE::CLEAR:
            return "CLEAR";
    }
    throw TivraModule::TivraException("RewardVideoAd: unknown reward kind " +
                                      std::to_string(static_cast<std::int32_t>(type)));
}

std::string TodayText() {
    return DateTime::Now().ToString(RewardVideoAd::DatePattern);
}

// Whole days from the stored date to today; nothing when no day is stored or the stored
// text is unreadable (logged), which both start a new day.
std::optional<std::int64_t> DaysSinceStored(RewardVideoAd::TYPE type) {
    const std::string key = RewardVideoAd::DateKey(type);
    const std::string stored = PlayerPrefs::GetString(key, kNone);
    if (stored == kNone) return std::nullopt;
    auto storedDate = DateTime::TryParseExact(stored, RewardVideoAd::DatePattern);
    if (!storedDate) {
        TivraModule::TivraLogger::LogError("RewardVideoAd: unreadable date \"" + stored + "\" under " + key +
                                           ", a new day starts");
        return std::nullopt;
    }
    // Formatting today and parsing it back drops the time of day, so calendar days are compared: a
    // date stored at 23:50 is 1 day old at 00:10, after only 20 minutes.
    const DateTime today = DateTime::ParseExact(TodayText(), RewardVideoAd::DatePattern);
    const std::int64_t ticks = (today - *storedDate).Ticks();
    // Floor, so a clock set back gives a negative count and keeps the old day.
    std::int64_t days = ticks / TimeSpan::TicksPerDay;
    if (ticks % TimeSpan::TicksPerDay < 0) --days;
    return days;
}

void StartDay(RewardVideoAd::TYPE type) {
    PlayerPrefs::SetInt(RewardVideoAd::CountKey(type), 0);
    PlayerPrefs::SetString(RewardVideoAd::DateKey(type), TodayText());
    PlayerPrefs::Save();
}

}  // namespace

std::string RewardVideoAd::CountKey(TYPE type) {
    return std::string(KindName(type)) + "_REWARD_COUNT";
}

std::string RewardVideoAd::DateKey(TYPE type) {
    return std::string(KindName(type)) + "_REWARD_DATE";
}

std::int32_t RewardVideoAd::SetRewardDate(TYPE type) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        auto days = DaysSinceStored(type);
        if (!days || *days >= 1) StartDay(type);
        return TivraConstants::Success;
    };
}

bool RewardVideoAd::IsAvailableReward(TYPE type) {
    return TIVRA_GUARD(Game, false) {
        auto days = DaysSinceStored(type);
        // A count of 4 still allows a video and 5 does not. A negative number of days also passes
        // the first test, so setting the clock back does not renew the count.
        if (days && *days < DAY) return PlayerPrefs::GetInt(CountKey(type), 0) < DAILY_REWARD_COUNT;
        // Asking can therefore write to storage. The count has just become 0, so the answer is
        // true without reading it.
        StartDay(type);
        return true;
    };
}

std::int32_t RewardVideoAd::IncreaseRewardCount(TYPE type) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const std::string key = CountKey(type);
        const std::int32_t count = PlayerPrefs::GetInt(key, 0);
        // Adding one to INT32_MAX would overflow a signed integer, which is undefined; the throw
        // leaves the stored count as it was.
        if (count == INT32_MAX)
            throw TivraModule::TivraException("RewardVideoAd: " + key + " is at its maximum");
        PlayerPrefs::SetInt(key, count + 1);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    };
}

bool RewardVideoAd::IsShowRewardAdAlertPopup() {
    return TIVRA_GUARD(Game, false) {
        // A missing key reads as 0, so the notice is due until SetShowRewardAdAlertPopup stores 1.
        return PlayerPrefs::GetInt(AlertPopupKey, 0) == 0;
    };
}

std::int32_t RewardVideoAd::SetShowRewardAdAlertPopup() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        PlayerPrefs::SetInt(AlertPopupKey, 1);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    };
}

}  // namespace Flow
