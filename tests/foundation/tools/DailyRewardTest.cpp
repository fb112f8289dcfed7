/*
 * Checks two date-driven features that keep their state in the preferences: a daily reward cycle
 * and the gradual activation of a feature over a number of days. The tests let MarkTodayReward
 * write the reward time and the day flag, or plant them with StoreLastReward and MarkDays, and
 * then ask what is due at the fake clock's time. The DailyReward settings are static and outlive a
 * test, so the fixture resets them. IncrementalUpdateTest builds on that fixture with a fixed
 * vendor id and no UTC offset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "foundation/tools/DailyReward.h"
#include "foundation/tools/IncrementalUpdate.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"

using Korvane::DailyReward;
using TivraModule::DateTime;
using TivraModule::TivraConstants;

namespace {

class VendorPlatform : public TivraModule::DefaultPlatformServices {
  public:
    explicit VendorPlatform(std::string vid) : vid_(std::move(vid)) {}
    std::string VID() override { return vid_; }

  private:
    std::string vid_;
};

}  // namespace

class DailyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // The raw pointer is taken before the move, because store is empty afterwards and the
        // tests still need SaveCount.
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        sandbox_.InstallDoubles();
        DailyReward::isRepeatDailyReward = false;
        DailyReward::isProgressive = false;
        DailyReward::timeType = DailyReward::TIME_TYPE::HOUR_24;
        DailyReward::limit = 7;
    }
    void TearDown() override {
        // Running SetUp again puts the static settings back, so a test's changes do not leak into
        // later tests. The call is virtual: for a derived fixture its override runs here as well.
        SetUp();
        engine::PlayerPrefs::Install(nullptr);
    }

    // Plants only the time and sets no day flag, while MarkDays does the reverse. Together they
    // build histories without going through MarkTodayReward and its checks.
    void StoreLastReward(DateTime localTime) {
        engine::PlayerPrefs::SetString(DailyReward::DateTimeKey,
                                       localTime.ToString(DailyReward::DatePattern));
    }
    void MarkDays(const std::vector<int>& days) {
        for (int day : days) engine::PlayerPrefs::SetInt(DailyReward::DayKey(day), 1);
    }
    std::size_t Asserts() const { return sandbox_.reporter->Texts(TivraModule::LogLevel::Assert).size(); }

    // Local wall time 2026-05-10 10:00:00 (UTC+9).
    engine::ScopedFakeClock clock_{time_test::Utc(2026, 5, 10, 1, 0, 0), std::chrono::hours(9)};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};

TEST_F(DailyTest, FreshStoreGivesDayOneInEitherMode) {
    for (bool progressive : {false, true}) {
        DailyReward::isProgressive = progressive;
        EXPECT_TRUE(DailyReward::IsRewardDay());
        EXPECT_EQ(1, DailyReward::GetRewardDay());
    }
    // A stored time that does not parse counts as no earlier reward: day 1 is due and no assertion
    // is logged. The loop has left isProgressive true here.
    engine::PlayerPrefs::SetString(DailyReward::DateTimeKey, "10.05.2026");
    EXPECT_TRUE(DailyReward::IsRewardDay());
    EXPECT_EQ(1, DailyReward::GetRewardDay());
    EXPECT_EQ(0u, Asserts());
}

TEST_F(DailyTest, MarkTodayRewardRecordsLocalTimeAndSaves) {
    EXPECT_EQ(TivraConstants::Success, DailyReward::MarkTodayReward());
    EXPECT_EQ("2026/05/10 10:00:00", engine::PlayerPrefs::GetString(DailyReward::DateTimeKey));
    EXPECT_TRUE(DailyReward::HasRecivedReward(1));
    EXPECT_FALSE(DailyReward::HasRecivedReward(2));
    EXPECT_EQ(1, store_->SaveCount());
}

TEST_F(DailyTest, NextRewardIsDueByTimeType) {
    struct Case {
        DailyReward::TIME_TYPE type;
        double hoursLater;
        bool due;
    };
    // HOUR_24 needs strictly more than 24 hours, so one second past them is the first due case.
    // DAY_1 goes by the local date: from 10:00, 13 h 59 min reaches 23:59 and 14 h reaches the
    // next date.
    const std::vector<Case> cases = {
        {DailyReward::TIME_TYPE::HOUR_24, 15.0, false},  // past local midnight
        {DailyReward::TIME_TYPE::HOUR_24, 24.0, false},
        {DailyReward::TIME_TYPE::HOUR_24, 24.0 + 1.0 / 3600, true},
        {DailyReward::TIME_TYPE::DAY_1, 15.0, true},
        {DailyReward::TIME_TYPE::DAY_1, 13.0 + 59.0 / 60, false},  // 23:59 the same day
        {DailyReward::TIME_TYPE::DAY_1, 14.0, true},               // local midnight
    };
    for (const Case& c : cases) {
        // A reward left from the previous case would make the mark below fail as not due, so each
        // case drops it and goes back to 10:00 local time.
        engine::PlayerPrefs::DeleteAll();
        clock_->SetUtcNow(time_test::Utc(2026, 5, 10, 1, 0, 0));
        DailyReward::timeType = c.type;
        ASSERT_EQ(TivraConstants::Success, DailyReward::MarkTodayReward());
        clock_->Advance(c.hoursLater * 3600);
        EXPECT_EQ(c.due, DailyReward::IsRewardDay()) << c.hoursLater;
    }
}

TEST_F(DailyTest, ProgressiveDayIsTheFirstNotReceived) {
    DailyReward::isProgressive = true;
    struct Case {
        std::vector<int> received;
        bool repeat;
        int day;
    };
    // The first gap wins: with 1 and 3 received the answer is 2, not 4. With all seven received it
    // is -1, or 1 when repeat is on. The repeat row must stay last, as the check after the loop
    // reads the flags it cleared.
    const std::vector<Case> cases = {
        {{1, 2, 3}, false, 4},
        {{1, 3}, false, 2},
        {{1, 2, 3, 4, 5, 6, 7}, false, -1},
        {{1, 2, 3, 4, 5, 6, 7}, true, 1},
    };
    for (const Case& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        MarkDays(c.received);
        DailyReward::isRepeatDailyReward = c.repeat;
        EXPECT_EQ(c.day, DailyReward::GetRewardDay());
    }
    // The repeat cleared every flag.
    for (int day = 1; day <= 7; ++day) EXPECT_FALSE(DailyReward::HasRecivedReward(day));
}

TEST_F(DailyTest, NonProgressiveDayAdvancesWithElapsedDays) {
    struct Case {
        std::vector<int> received;
        double daysAgo;
        bool repeat;
        int day;
    };
    // The last received day is moved on by the whole days since: 2 + 3 = 5, and 2 + 1 = 3 for 1.5
    // days. 2 + 8 = 10 passes the limit of 7, which gives -1 or, with repeat, a new start at 1.
    const std::vector<Case> cases = {
        {{2}, 3, false, 5},      {{2}, 3.9, false, 5},  // whole days only
        {{1, 2}, 1.5, false, 3}, {{2}, 8, false, -1},  {{2}, 8, true, 1},
    };
    for (const Case& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        MarkDays(c.received);
        StoreLastReward(DateTime::Now().AddDays(-c.daysAgo));
        DailyReward::isRepeatDailyReward = c.repeat;
        EXPECT_EQ(c.day, DailyReward::GetRewardDay()) << c.daysAgo;
    }
    EXPECT_FALSE(DailyReward::HasRecivedReward(2));  // reset by the repeat
}

TEST_F(DailyTest, NoRewardDueWritesNothing) {
    // Not due yet: Fail, nothing written, no assertion line.
    ASSERT_EQ(TivraConstants::Success, DailyReward::MarkTodayReward());
    const std::string stamp = engine::PlayerPrefs::GetString(DailyReward::DateTimeKey);
    clock_->Advance(3600);
    EXPECT_EQ(TivraConstants::Fail, DailyReward::MarkTodayReward());
    EXPECT_EQ(stamp, engine::PlayerPrefs::GetString(DailyReward::DateTimeKey));
    EXPECT_FALSE(DailyReward::HasRecivedReward(2));
    EXPECT_EQ(0u, Asserts());

    // Cycle over (-1): no "KorvaneDailyReward-1" and no new time.
    engine::PlayerPrefs::DeleteAll();
    MarkDays({2});
    StoreLastReward(DateTime::Now().AddDays(-8));
    // The count already includes the successful mark above, so the check needs this baseline
    // rather than zero.
    const int saves = store_->SaveCount();
    EXPECT_EQ(TivraConstants::Fail, DailyReward::MarkTodayReward());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KorvaneDailyReward-1"));
    EXPECT_EQ(saves, store_->SaveCount());

    // A day outside 1..limit (no day received, one day elapsed gives 0) is refused too.
    engine::PlayerPrefs::DeleteAll();
    // A day and a half is past the 24-hour wait, so the refusal comes from the day number alone.
    StoreLastReward(DateTime::Now().AddDays(-1.5));
    EXPECT_EQ(0, DailyReward::GetRewardDay());
    EXPECT_EQ(TivraConstants::Fail, DailyReward::MarkTodayReward());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KorvaneDailyReward0"));
}

class IncrementalUpdateTest : public DailyTest {
  protected:
    void SetUp() override {
        DailyTest::SetUp();
        TivraModule::PlatformServices::Install(std::make_shared<VendorPlatform>("ab"));  // bucket 195 % days
        // Without an offset, local time equals universal time, 01:00 on 10 May, and the dates
        // expected below need no conversion.
        clock_->SetLocalOffset(std::chrono::seconds(0));
    }
};

TEST_F(IncrementalUpdateTest, NewInstallsGetTheFeatureAtOnce) {
    struct Case {
        std::optional<std::string> installed;
        bool active;
    };
    // The calendar date decides, not the age: the last install is only about an hour older than
    // the current 01:00 but falls on the day before.
    const std::vector<Case> cases = {
        {std::nullopt, true},
        {"2026-05-10 00:00:01", true},   // today, universal time
        {"2026-05-09 23:59:59", false},  // an old install waits for its bucket
    };
    for (const Case& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        if (c.installed) engine::PlayerPrefs::SetString("installed", *c.installed);
        EXPECT_EQ(c.active, KVCommon::IncrementalUpdate::IsActive("feature", 10))
            << c.installed.value_or("none");
        EXPECT_TRUE(engine::PlayerPrefs::HasKey("feature"));
    }
    EXPECT_EQ(0, store_->SaveCount());
}

TEST_F(IncrementalUpdateTest, OldInstallWaitsItsBucketOfDays) {
    engine::PlayerPrefs::SetString("installed", "2026-01-01 00:00:00");
    EXPECT_FALSE(KVCommon::IncrementalUpdate::IsActive("feature", 10));
    EXPECT_EQ("05/15/2026 01:00:00", engine::PlayerPrefs::GetString("feature"));  // 195 % 10 = 5 days on

    // The first call fixed the start date, and later calls wait for it instead of moving it on.
    // Reaching it exactly, after 4 + 1 days, is enough.
    clock_->Advance(4 * 86400.0);
    EXPECT_FALSE(KVCommon::IncrementalUpdate::IsActive("feature", 10));
    clock_->Advance(86400.0);
    EXPECT_TRUE(KVCommon::IncrementalUpdate::IsActive("feature", 10));
}

TEST_F(IncrementalUpdateTest, BadInputsAnswerFalse) {
    engine::PlayerPrefs::SetString("installed", "2026-01-01 00:00:00");
    EXPECT_FALSE(KVCommon::IncrementalUpdate::IsActive("zero", 0));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("zero"));

    engine::PlayerPrefs::SetString("broken", "not a date");
    // With 3 days the bucket is 195 % 3 = 0, so a fresh start date would be due at once. The
    // second false shows that the first call did not replace the bad text with one.
    for (int call = 0; call < 2; ++call) EXPECT_FALSE(KVCommon::IncrementalUpdate::IsActive("broken", 3));
}
