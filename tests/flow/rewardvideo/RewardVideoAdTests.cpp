// Rewarded-video counts: the day of each kind, the daily limit, midnight, a clock set back,
// an unreadable stored date, and the one-time notice.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/rewardvideo/RewardVideoAd.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"

namespace {

using engine::PlayerPrefs;
using Flow::RewardVideoAd;
using TYPE = RewardVideoAd::TYPE;
using TivraModule::TivraConstants;

// The fixture runs the static counter functions against a fresh in-memory prefs store, a fake
// clock and logger doubles. A test moves the local time, calls RewardVideoAd, then reads the
// stored count and date back through PlayerPrefs, so what it checks is the persisted state and not
// a cached value.
class RewardVideoAdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // PlayerPrefs owns the store, and store_ just borrows it to read the save counters.
        store_ = store.get();
        PlayerPrefs::Install(std::move(store));
        sandbox_.InstallDoubles();
    }
    void TearDown() override { PlayerPrefs::Install(nullptr); }

    // Local wall time (UTC+9) on a calendar day.
    void SetLocal(int year, int month, int day, int hour, int minute = 0, int second = 0) {
        // Local midnight on 28 December becomes 15:00 UTC on the 27th, so a day boundary in these
        // tests is one of local time, not of UTC.
        clock_->SetUtcNow(time_test::Utc(year, month, day, hour, minute, second) - std::chrono::hours(9));
    }
    static std::string Date(TYPE type) {
        // The fallback "absent" tells a key that was never written from one that holds an empty
        // string.
        return PlayerPrefs::GetString(RewardVideoAd::DateKey(type), "absent");
    }
    static int Count(TYPE type) { return PlayerPrefs::GetInt(RewardVideoAd::CountKey(type), -1); }
    bool ErrorLogged(const std::string& text) const {
        for (const auto& line : sandbox_.reporter->Texts(TivraModule::LogLevel::Error))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // n paid videos of the kind.
    static void Watch(TYPE type, int n) {
        // A failed ASSERT leaves this helper but not the test that called it. The loop does not
        // check availability first, so a test can also add videos after midnight or reach the
        // limit exactly.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(RewardVideoAd::IncreaseRewardCount(type), TivraConstants::Success);
    }

    // 01:30 UTC plus nine hours makes the starting local time 10:30 on 27 December 2026. Tests
    // that do not call SetLocal run at that moment.
    engine::ScopedFakeClock clock_{time_test::Utc(2026, 12, 27, 1, 30, 0), std::chrono::hours(9)};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};

TEST_F(RewardVideoAdTest, KeysAndConstants) {
    EXPECT_EQ(RewardVideoAd::CountKey(TYPE::PLAY), "PLAY_REWARD_COUNT");
    EXPECT_EQ(RewardVideoAd::DateKey(TYPE::PLAY), "PLAY_REWARD_DATE");
    EXPECT_EQ(RewardVideoAd::CountKey(TYPE::CLEAR), "CLEAR_REWARD_COUNT");
    EXPECT_EQ(RewardVideoAd::DateKey(TYPE::CLEAR), "CLEAR_REWARD_DATE");
    EXPECT_EQ(RewardVideoAd::PLAY_REWARD_AMOUNT, 40);
    EXPECT_EQ(RewardVideoAd::DAILY_REWARD_COUNT, 5);
    EXPECT_EQ(RewardVideoAd::DAY, 1);
}

TEST_F(RewardVideoAdTest, FirstCallStartsTodayAndSaves) {
    const int saves = store_->SaveCount();
    EXPECT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    EXPECT_EQ(Count(TYPE::PLAY), 0);
    EXPECT_EQ(Date(TYPE::PLAY), "2026/12/27 00:00:00");
    EXPECT_GT(store_->SaveCount(), saves);
    // Zero unsaved writes shows that both the date and the count were covered by the save, not
    // just the first of the two.
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    // The other kind is untouched.
    EXPECT_EQ(Date(TYPE::CLEAR), "absent");

    // SetRewardDate alone does the same for a kind never seen.
    EXPECT_EQ(RewardVideoAd::SetRewardDate(TYPE::CLEAR), TivraConstants::Success);
    EXPECT_EQ(Count(TYPE::CLEAR), 0);
    EXPECT_EQ(Date(TYPE::CLEAR), "2026/12/27 00:00:00");
}

TEST_F(RewardVideoAdTest, FiveADayThenTheNextDayStartsAgain) {
    for (TYPE type : {TYPE::PLAY, TYPE::CLEAR}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The second kind starts with the clock back on the 27th although the first has moved on
        // to the 28th. This works because the kinds keep separate dates, and CLEAR has none stored
        // yet.
        SetLocal(2026, 12, 27, 8);
        ASSERT_TRUE(RewardVideoAd::IsAvailableReward(type));
        // Counts 1 to 4 still leave a video available. The fifth, after the loop, reaches the
        // limit of 5 and closes the day.
        for (int i = 0; i < 4; ++i) {
            Watch(type, 1);
            EXPECT_TRUE(RewardVideoAd::IsAvailableReward(type)) << i;
        }
        Watch(type, 1);
        EXPECT_EQ(Count(type), 5);
        SetLocal(2026, 12, 27, 23, 59, 59);
        EXPECT_FALSE(RewardVideoAd::IsAvailableReward(type));
        // SetRewardDate on the same day leaves the count.
        EXPECT_EQ(RewardVideoAd::SetRewardDate(type), TivraConstants::Success);
        EXPECT_EQ(Count(type), 5);

        SetLocal(2026, 12, 28, 0, 0, 0);
        EXPECT_TRUE(RewardVideoAd::IsAvailableReward(type));
        EXPECT_EQ(Count(type), 0);
        EXPECT_EQ(Date(type), "2026/12/28 00:00:00");
    }
    // Each kind keeps its own count.
    Watch(TYPE::PLAY, 5);
    EXPECT_FALSE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    EXPECT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::CLEAR));
    EXPECT_EQ(Count(TYPE::CLEAR), 0);
}

TEST_F(RewardVideoAdTest, AnIncreaseAfterMidnightCountsForTheOldDayUntilTheNextCheck) {
    ASSERT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    Watch(TYPE::PLAY, 3);
    // Five minutes into the new day the two increases still add to the old count, 3 + 2 = 5,
    // because increasing does not look at the date. The next availability check sees the later
    // day, resets 5 to 0 and answers true.
    SetLocal(2026, 12, 28, 0, 5);
    Watch(TYPE::PLAY, 2);
    EXPECT_EQ(Count(TYPE::PLAY), 5);
    EXPECT_EQ(Date(TYPE::PLAY), "2026/12/27 00:00:00");
    EXPECT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    EXPECT_EQ(Count(TYPE::PLAY), 0);
    EXPECT_EQ(Date(TYPE::PLAY), "2026/12/28 00:00:00");
}

TEST_F(RewardVideoAdTest, AClockSetBackKeepsTheOldDay) {
    SetLocal(2026, 12, 30, 12);
    ASSERT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    Watch(TYPE::PLAY, 5);
    // The stored day, the 30th, is now later than the current one. A new day starts just when the
    // current day is after the stored one, so setting the clock back and forth gives no extra
    // videos, and the 31st is the first day to reset.
    SetLocal(2026, 12, 28, 12);
    EXPECT_FALSE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    EXPECT_EQ(RewardVideoAd::SetRewardDate(TYPE::PLAY), TivraConstants::Success);
    EXPECT_EQ(Count(TYPE::PLAY), 5);
    EXPECT_EQ(Date(TYPE::PLAY), "2026/12/30 00:00:00");
    SetLocal(2026, 12, 31, 0);
    EXPECT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
    EXPECT_EQ(Count(TYPE::PLAY), 0);
}

TEST_F(RewardVideoAdTest, AnUnreadableStoredDateStartsANewDay) {
    // Only the exact written form is read; anything else is as if no day were stored.
    for (const char* stored :
         {"garbage", "", "12/27/2026 00:00:00", "2026/12/27 13:00:00", "2026/02/30 00:00:00"}) {
        SCOPED_TRACE(stored);
        for (bool viaSetRewardDate : {false, true}) {
            // The values are written again on both passes because the call under test repairs
            // them. A count of 5 makes the reset visible: had the stored date been accepted as
            // today, the kind would be unavailable.
            PlayerPrefs::SetString(RewardVideoAd::DateKey(TYPE::PLAY), stored);
            PlayerPrefs::SetInt(RewardVideoAd::CountKey(TYPE::PLAY), 5);
            // Clearing the log ties the error found below to this stored text and this entry
            // point, not to an earlier pass.
            sandbox_.reporter->Clear();
            if (viaSetRewardDate)
                EXPECT_EQ(RewardVideoAd::SetRewardDate(TYPE::PLAY), TivraConstants::Success);
            else
                EXPECT_TRUE(RewardVideoAd::IsAvailableReward(TYPE::PLAY));
            EXPECT_EQ(Count(TYPE::PLAY), 0);
            EXPECT_EQ(Date(TYPE::PLAY), "2026/12/27 00:00:00");
            EXPECT_TRUE(ErrorLogged("unreadable date"));
        }
    }
}

TEST_F(RewardVideoAdTest, TheNoticeFlagStaysSet) {
    // Asking twice shows that the query itself does not use up the notice. It stops when
    // SetShowRewardAdAlertPopup stores 1, which is saved at once and can be repeated without harm.
    EXPECT_TRUE(RewardVideoAd::IsShowRewardAdAlertPopup());
    EXPECT_TRUE(RewardVideoAd::IsShowRewardAdAlertPopup());
    EXPECT_EQ(RewardVideoAd::SetShowRewardAdAlertPopup(), TivraConstants::Success);
    EXPECT_EQ(PlayerPrefs::GetInt("REWARD_VIDEOAD_POPUP", 0), 1);
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(RewardVideoAd::IsShowRewardAdAlertPopup());
    EXPECT_EQ(RewardVideoAd::SetShowRewardAdAlertPopup(), TivraConstants::Success);
    EXPECT_FALSE(RewardVideoAd::IsShowRewardAdAlertPopup());
}

}  // namespace
