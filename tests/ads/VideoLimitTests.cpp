// The daily rewarded-video count: per UTC day of the server clock, in the preference store
// (so shared by every unit and every run), capped by the limit; and the limit dialog.
#include <gtest/gtest.h>

#include <deque>

#include "ads/VideoLimitManager.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/time/BaseTimeGetter.h"
#include "tests/ads/AdTestWorld.h"
#include "tests/support/TempFolder.h"

namespace {

using Ads::AdManager;
using Ads::Video;
using Ads::VideoLimitManager;
using ads_testing::Utc;
using engine::PlayerPrefs;
using TivraModule::TimeSpan;

// Both keys come from the manager itself, so the tests read and write the very entries the code
// under test uses.
constexpr const char* kCount = VideoLimitManager::TodayVideoExposureCountKey;
constexpr const char* kDate = VideoLimitManager::LastVideoWatchedDateKey;

// Each test gets a fresh manager in limit_, while the count and the date live in the preference
// store. The tests therefore check the stored values as well as what the manager answers.
class VideoLimitTest : public ads_testing::AdTest {
  protected:
    // The fallback -100 cannot be mistaken for a real count, so a key that was never written shows
    // up as a failure instead of passing for 0.
    int StoredCount() const { return PlayerPrefs::GetInt(kCount, -100); }
    std::string StoredDate() const { return PlayerPrefs::GetString(kDate, "<none>"); }
    VideoLimitManager limit_;
};

// The check has a side effect: when the stored date is not today's, it writes 0 and today's date
// before it answers. Here the old date 2024-07-03 gives way to 2025-03-14.
TEST_F(VideoLimitTest, TheFirstCheckOnAnotherDayResetsTheCountAndStoresToday) {
    EXPECT_FALSE(limit_.IsAdExposureLimitReached());
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(StoredDate(), "2025-03-14");
    EXPECT_EQ(Count("AdLimitManager :: Get LastVideoWatchedDate : 2024-07-03"), 1u);
    EXPECT_EQ(Count("AdLimitManager :: Set LastVideoWatchedDate to 2025-03-14"), 1u);

    // The same day keeps the count.
    limit_.IncrementVideoExposureCount();
    limit_.IncrementVideoExposureCount();
    EXPECT_FALSE(limit_.IsAdExposureLimitReached());
    EXPECT_EQ(StoredCount(), 2);
    // Still one line after the second check: the date is written only when the day differs.
    EXPECT_EQ(Count("AdLimitManager :: Set LastVideoWatchedDate"), 1u);
}

// The stored date is compared as text for equality, not by order. A later day such as 2025-03-15
// resets the count just as an earlier one does, and so does 14/03/2025, which names the right day
// in another format.
TEST_F(VideoLimitTest, OnlyTodaysTextKeepsTheCount) {
    struct Case {
        std::string stored;
        int expected;
    };
    for (const Case& c : {Case{"2025-03-14", 3}, Case{"2025-03-13", 0}, Case{"2025-03-15", 0},
                          Case{"2026-01-01", 0}, Case{"14/03/2025", 0}}) {
        PlayerPrefs::SetInt(kCount, 3);
        PlayerPrefs::SetString(kDate, c.stored);
        limit_.IsAdExposureLimitReached();
        EXPECT_EQ(StoredCount(), c.expected) << c.stored;
        EXPECT_EQ(StoredDate(), "2025-03-14") << c.stored;
    }
}

// The limit is applied when the count is read, and the increment starts from that reading. With 5
// stored and a limit of 2, the count reads as 2 and the next increment stores 2 + 1 = 3, not 6.
TEST_F(VideoLimitTest, ALimitBelowTheStoredCountReadsAsTheLimit) {
    PlayerPrefs::SetString(kDate, "2025-03-14");
    PlayerPrefs::SetInt(kCount, 5);
    AdManager::AdconfigRewardDailyLimit = 2;
    EXPECT_EQ(limit_.TodayVideoExposureCount(), 2);
    EXPECT_TRUE(limit_.IsAdExposureLimitReached());
    limit_.IncrementVideoExposureCount();
    EXPECT_EQ(StoredCount(), 3);
    EXPECT_EQ(limit_.TodayVideoExposureCount(), 2);

    // With a limit of 0 a new day still resets the count, yet the answer is true at once, because
    // a count of 0 already meets the limit.
    AdManager::AdconfigRewardDailyLimit = 0;
    PlayerPrefs::SetString(kDate, "2025-03-13");
    EXPECT_TRUE(limit_.IsAdExposureLimitReached());
    EXPECT_EQ(StoredCount(), 0);
}

// Neither manager keeps a count of its own: the increments go one, two, three across both objects,
// and each of them then reports the limit as reached.
TEST_F(VideoLimitTest, TwoUnitsShareOneCountUpToTheLimit) {
    AdManager::AdconfigRewardDailyLimit = 3;
    VideoLimitManager other;
    EXPECT_FALSE(limit_.IsAdExposureLimitReached());
    limit_.IncrementVideoExposureCount();
    other.IncrementVideoExposureCount();
    EXPECT_FALSE(other.IsAdExposureLimitReached());
    other.IncrementVideoExposureCount();
    EXPECT_TRUE(limit_.IsAdExposureLimitReached());
    EXPECT_TRUE(other.IsAdExposureLimitReached());

    std::vector<std::string> raised;
    limit_.OnVideoShowSuccess.push_back(
        [&](const std::string& count, const std::string& max) { raised.push_back(count + "/" + max); });
    // Listeners get the count and the limit as text, in that order.
    limit_.RaiseOnVideoShowSuccess();
    EXPECT_EQ(raised, std::vector<std::string>{"3/3"});
}

// The clock starts 30 seconds before midnight, and 31 seconds of pumping bring it to 00:00:01 on
// the 15th. The check after that finds the new date and drops the one video counted on the 14th.
TEST_F(VideoLimitTest, TheDayTurnsAtUtcMidnightOfTheServerClock) {
    SetServerNow(Utc(2025, 3, 14, 23, 59, 30));
    limit_.IsAdExposureLimitReached();
    limit_.IncrementVideoExposureCount();
    EXPECT_EQ(limit_.GetTimeRemainingUntilMidnight(), TimeSpan::FromSeconds(30));
    pump_.Seconds(31);
    limit_.IsAdExposureLimitReached();
    EXPECT_EQ(StoredDate(), "2025-03-15");
    EXPECT_EQ(StoredCount(), 0);
}

// A source answering one fixed time.
class FixedGetter final : public TivraModule::TimeUtility::BaseTimeGetter {
  public:
    explicit FixedGetter(TivraModule::DateTime time) : time_(time) {}
    // The task is already complete when it is returned, so the clock has no answer to wait for
    // from this source.
    engine::Task<TivraModule::TimeUtility::TimeResult> GetTime() override {
        return engine::Task<TivraModule::TimeUtility::TimeResult>::FromResult(
            TivraModule::TimeUtility::TimeResult{true, time_, 0.0f});
    }

  private:
    TivraModule::DateTime time_;
};

// The day follows the server clock including its jump: 2 * 86400 seconds from noon on 1 June gives
// noon on 3 June.
TEST_F(VideoLimitTest, TheCheatJumpMovesTheDay) {
    using TivraModule::TimeUtility::ServerTime;
    ServerTime& clock = ServerTime::Instance();
    clock.SwitchToSource(std::make_shared<FixedGetter>(TivraModule::DateTime(2025, 6, 1, 12, 0, 0)));
    engine::Forget(clock.RunGetServerTime(0));
    // The time request was started without waiting for it, so frames are pumped until the clock is
    // valid. A check made earlier would not be sure to see the fixed time.
    ASSERT_TRUE(pump_.Until([&] { return clock.IsValidServerTime(); }, 600));
    limit_.IsAdExposureLimitReached();
    EXPECT_EQ(StoredDate(), "2025-06-01");

    clock.SetIsCheater(true);
    clock.SetJumpSec(2 * 86400.0);
    limit_.IsAdExposureLimitReached();
    EXPECT_EQ(StoredDate(), "2025-06-03");
}

// A newly opened store and a new manager read the count back, so the 2 can only come from the
// file.
TEST_F(VideoLimitTest, TheCountSurvivesReopeningTheStore) {
    testing_support::TempFolder folder("ads-prefs");
    const auto file = folder.root() / "prefs.sqlite";
    PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    limit_.IsAdExposureLimitReached();
    limit_.IncrementVideoExposureCount();
    limit_.IncrementVideoExposureCount();
    PlayerPrefs::Install(nullptr);

    PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    VideoLimitManager afterRestart;
    EXPECT_FALSE(afterRestart.IsAdExposureLimitReached());
    EXPECT_EQ(afterRestart.TodayVideoExposureCount(), 2);
    // The store is taken out while folder still exists, since folder is destroyed when the test
    // ends.
    PlayerPrefs::Install(nullptr);
}

// The text uses only the hours and minutes parts of the time span. 14:30:05 loses its seconds, and
// exactly one day reads as 0 hours and 0 minutes because the day part is not carried over into
// hours.
TEST_F(VideoLimitTest, TheDialogNamesTheCountTheLimitAndTheTimeToUtcMidnight) {
    struct Case {
        TimeSpan toReset;
        std::string wait;
    };
    for (const Case& c : {Case{TimeSpan(0, 14, 30, 5), "wait for 14 hours and 30 minutes"},
                          Case{TimeSpan::FromDays(1), "wait for 0 hours and 0 minutes"}}) {
        native_->alerts.clear();
        Video::AdShowStatusResult result;
        result.todayAdExposureCount = 3;
        result.maxAdExposureCount = 3;
        result.timeToNextAdReset = c.toReset;
        limit_.ShowDefaultAdLimitReachedDialog(result);
        ASSERT_EQ(native_->alerts.size(), 1u);
        const auto& alert = native_->alerts.front();
        EXPECT_EQ(alert.title, "Reward Ad Limit Reached Today");
        EXPECT_EQ(alert.positive, "OK");
        EXPECT_EQ(alert.negative, "");
        EXPECT_EQ(alert.message,
                  "Unable to watch more reward ads today due to daily limit restrictions. \n"
                  "You have watched 3 out of 3 ads today.\n"
                  "Please " +
                      c.wait + " until tomorrow.");
    }
}

// The dialog releases the screen lock only if it took it itself. In the first call the alert is
// recorded as locked and the screen is free afterwards; in the second the lock was already held
// and has to outlive the dialog.
TEST_F(VideoLimitTest, TheDialogTakesTheLockOnlyWhenNobodyHeldIt) {
    Video::AdShowStatusResult result;
    limit_.ShowDefaultAdLimitReachedDialog(result);
    ASSERT_EQ(native_->alerts.size(), 1u);
    EXPECT_TRUE(native_->alerts[0].locked);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    Navlor::ScreenLock::Lock("Watching...");
    limit_.ShowDefaultAdLimitReachedDialog(result);
    ASSERT_EQ(native_->alerts.size(), 2u);
    EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "someone else's lock stays";
    Navlor::ScreenLock::Unlock();

    // A failing alert must not leave the screen locked.
    native_->alertFails = true;
    EXPECT_EQ(limit_.ShowDefaultAdLimitReachedDialog(result), TivraModule::TivraConstants::Fail);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(Logged("alert window gone"));
}

}  // namespace
