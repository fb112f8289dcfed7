/*
 * Keeps a count of watched videos in the preference store beside the text of the day it belongs
 * to, and compares it with the ad manager's limit. IsAdExposureLimitReached is also the step that
 * moves to a new day, so it has to run before IncrementVideoExposureCount, which leaves the stored
 * day alone. RaiseOnVideoShowSuccess reads the count back from the store and so belongs after the
 * increment. The operations run inside GuardRun, several with an explicit result for a failure.
 */
#include "ads/VideoLimitManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "ads/AdManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "platform/time/ServerTime.h"

namespace Ads {

using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {
constexpr GuardStyle kStyle = GuardStyle::Game;
// Stored days are compared as text in this form, as is DefaultLastVideoWatchedDate. Changing it
// makes a stored day differ once and restarts its count.
constexpr const char* kDateFormat = "yyyy-MM-dd";

// The day and the time left both come from this clock, so they agree on when the day ends.
DateTime ServerNow() {
    return TivraModule::TimeUtility::ServerTime::Instance().GetServerTime(false);
}
}  // namespace

VideoLimitManager::VideoLimitManager()
    : description(
          "Unable to watch more reward ads today due to daily limit restrictions. \n"
          "You have watched {2} out of {3} ads today.\n"
          "Please wait for {0} hours and {1} minutes until tomorrow.") {}

// A failed lookup falls back to the default limit. A limit of 0 would count as reached before the
// first video.
std::int32_t VideoLimitManager::DailyAdViewLimit() const {
    return GuardRun(kStyle, "DailyAdViewLimit", AdManager::DefaultRewardDailyLimit,
                    [] { return AdManager::RewardDailyLimit(); });
}

std::int32_t VideoLimitManager::TodayVideoExposureCount() const {
    return GuardRun(kStyle, "TodayVideoExposureCount", [&] {
        // If the limit drops from 10 to 5 with 8 stored, this reads 5; the stored 8 is not
        // rewritten here.
        return std::min(engine::PlayerPrefs::GetInt(TodayVideoExposureCountKey, 0), DailyAdViewLimit());
    });
}

void VideoLimitManager::SetTodayVideoExposureCount(std::int32_t count) {
    GuardRun(kStyle, "TodayVideoExposureCount", [&] {
        engine::PlayerPrefs::SetInt(TodayVideoExposureCountKey, count);
        engine::PlayerPrefs::Save();
    });
}

// With nothing stored, the fixed default day is returned. It differs from the current day, so the
// first check takes the reset path and writes a real date.
std::string VideoLimitManager::LastVideoWatchedDateUtc() const {
    return GuardRun(kStyle, "LastVideoWatchedDateUtc", [&] {
        std::string date =
            engine::PlayerPrefs::GetString(LastVideoWatchedDateKey, DefaultLastVideoWatchedDate);
        TivraLogger::Log("AdLimitManager :: Get LastVideoWatchedDate : " + date);
        return date;
    });
}

void VideoLimitManager::SetLastVideoWatchedDateUtc(const std::string& date) {
    GuardRun(kStyle, "LastVideoWatchedDateUtc", [&] {
        TivraLogger::Log("AdLimitManager :: Set LastVideoWatchedDate to " + date);
        engine::PlayerPrefs::SetString(LastVideoWatchedDateKey, date);
        engine::PlayerPrefs::Save();
    });
}

DateTime VideoLimitManager::GetTodayDateUtc() const {
    return GuardRun(kStyle, "GetTodayDateUtc", [] { return ServerNow().Date(); });
}

// This question can write to the store. With "2024-07-03" and 10 stored, a check on "2024-07-04"
// stores 0 and the new day, then compares 0 with the limit and returns false. A second check on
// that day keeps the count.
bool VideoLimitManager::IsAdExposureLimitReached() {
    return GuardRun(kStyle, "IsAdExposureLimitReached", false, [&] {
        std::string stored = LastVideoWatchedDateUtc();
        std::string today = GetTodayDateUtc().ToString(kDateFormat);
        // Only text equality keeps the count: a day before or after today starts afresh.
        if (stored != today) ResetTodayVideoExposureCount();
        return TodayVideoExposureCount() >= DailyAdViewLimit();
    });
}

std::int32_t VideoLimitManager::ResetTodayVideoExposureCount() {
    return GuardRun(kStyle, "ResetTodayVideoExposureCount", TivraConstants::Fail, [&] {
        // The count goes first: if the run ends between the two writes, the old day still differs
        // and the next check resets again. The other order could leave yesterday's count under
        // today's date.
        SetTodayVideoExposureCount(0);
        SetLastVideoWatchedDateUtc(GetTodayDateUtc().ToString(kDateFormat));
        return TivraConstants::Success;
    });
}

// With a limit of 10, a tenth video stores 10 and another stores 11, which reads back as 10.
// Further videos store 11 again, so the value does not keep growing.
std::int32_t VideoLimitManager::IncrementVideoExposureCount() {
    return GuardRun(kStyle, "IncrementVideoExposureCount", TivraConstants::Fail, [&] {
        std::int32_t count = TodayVideoExposureCount();
        // The read count is capped at the limit; at the 32-bit maximum it stays.
        SetTodayVideoExposureCount(count < INT32_MAX ? count + 1 : count);
        return TivraConstants::Success;
    });
}

std::int32_t VideoLimitManager::RaiseOnVideoShowSuccess() {
    return GuardRun(kStyle, "RaiseOnVideoShowSuccess", TivraConstants::Fail, [&] {
        if (OnVideoShowSuccess.empty()) return TivraConstants::Success;
        std::string count = std::to_string(TodayVideoExposureCount());
        std::string limit = std::to_string(DailyAdViewLimit());
        // A copy, so a listener may add or remove entries without disturbing this loop; the change
        // counts from the next raise. All listeners get the same two texts, taken before the first
        // call.
        std::vector<VideoShowSuccess> listeners = OnVideoShowSuccess;
        for (const auto& listener : listeners)
            if (listener) listener(count, limit);
        return TivraConstants::Success;
    });
}

TimeSpan VideoLimitManager::GetTimeRemainingUntilMidnight() const {
    return GuardRun(kStyle, "GetTimeRemainingUntilMidnight", [] {
        // Read once for both terms, since two readings on either side of midnight would mix two
        // days. At 18:30 the result is 5 hours 30 minutes; at exactly midnight it is a full day.
        DateTime now = ServerNow();
        return now.Date().AddDays(1) - now;
    });
}

// The text is a public field, hence the run-time format. A replacement may reorder or omit
// placeholders, but an index above 3 makes fmt throw.
std::string VideoLimitManager::FormatMessage(const Video::AdShowStatusResult& result) const {
    return fmt::format(fmt::runtime(description), result.timeToNextAdReset.Hours(),
                       result.timeToNextAdReset.Minutes(), result.todayAdExposureCount,
                       result.maxAdExposureCount);
}

std::int32_t VideoLimitManager::ShowDefaultAdLimitReachedDialog(const Video::AdShowStatusResult& result) {
    return GuardRun(kStyle, "ShowDefaultAdLimitReachedDialog", TivraConstants::Fail, [&] {
        // Remembered because Unlock must not release a lock that another holder took earlier.
        bool tookLock = !Navlor::ScreenLock::IsLock();
        if (tookLock) Navlor::ScreenLock::Lock(true);
        // The platform's alert is guarded itself, so a failing alert still reaches the unlock.
        std::int32_t status = TivraPlatform::Platform::SystemAlert(DialogTitle, FormatMessage(result),
                                                                   DialogButton, "", [](bool) {});
        // The alert stays up on its own.
        if (tookLock) Navlor::ScreenLock::Unlock();
        // Only Fail counts as a failure; any other status becomes Success. The button's answer is
        // ignored by the empty callback.
        return status == TivraConstants::Fail ? TivraConstants::Fail : TivraConstants::Success;
    });
}

}  // namespace Ads
