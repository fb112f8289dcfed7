#pragma once
// The rewarded videos watched on the current UTC day of the server clock, against the daily
// limit. The count and its day live in the preference store under fixed keys, so every
// video unit and every run share one count. Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdUnits.h"
#include "foundation/time/DateTime.h"

namespace Ads {

class VideoLimitManager {
  public:
    static constexpr const char* TodayVideoExposureCountKey = "AdLimitManager_TodayVideoExposureCount";
    static constexpr const char* LastVideoWatchedDateKey = "AdLimitManager_LastVideoWatchedDate";
    static constexpr const char* DefaultLastVideoWatchedDate = "2024-07-03";
    static constexpr const char* DialogTitle = "Reward Ad Limit Reached Today";
    static constexpr const char* DialogButton = "OK";

    VideoLimitManager();

    // Raised after a counted video with (today's count, the limit) as decimal texts.
    using VideoShowSuccess = std::function<void(const std::string& count, const std::string& limit)>;
    std::vector<VideoShowSuccess> OnVideoShowSuccess;
    // {0} hours and {1} minutes to the reset, {2} today's count, {3} the limit.
    std::string description;

    // The ad manager's RewardDailyLimit.
    std::int32_t DailyAdViewLimit() const;
    // The stored count, never more than the limit.
    std::int32_t TodayVideoExposureCount() const;

    // Starts a new day when the stored one is not today's, then compares. A failure lets
    // videos through (false).
    bool IsAdExposureLimitReached();
    std::int32_t IncrementVideoExposureCount();
    std::int32_t RaiseOnVideoShowSuccess();
    // From the server clock's now to the next UTC midnight; zero after a failure.
    TivraModule::TimeSpan GetTimeRemainingUntilMidnight() const;
    // The native alert with the time to wait; the screen lock is held around it only when
    // nobody held it already.
    std::int32_t ShowDefaultAdLimitReachedDialog(const Video::AdShowStatusResult& result);

    // The dialog's message for a status record.
    std::string FormatMessage(const Video::AdShowStatusResult& result) const;

  private:
    void SetTodayVideoExposureCount(std::int32_t count);
    std::string LastVideoWatchedDateUtc() const;
    void SetLastVideoWatchedDateUtc(const std::string& date);
    TivraModule::DateTime GetTodayDateUtc() const;
    std::int32_t ResetTodayVideoExposureCount();
};

}  // namespace Ads
