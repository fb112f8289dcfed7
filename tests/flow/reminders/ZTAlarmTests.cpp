// The reminders on a fake clock: the daily-reward reminder inside the attendance window, the
// five daily reminders after it, and what is cancelled on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "platform/notification/Alarm.h"
#include "tests/platform/LoggedTestWorld.h"

namespace {

using Flow::ZTAlarm;
using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraPlatform::Alarm;

// Holds what the device would have scheduled, by slot index.
class RecordingAlarmBackend final : public TivraPlatform::IAlarmBackend {
  public:
    // Sound and big text default to true, the opposite of what ExpectPlain wants, so the checks
    // pass only on values that were really handed over.
    struct Scheduled {
        std::string title, message;
        DateTime date;
        bool sound = true, bigText = true;
        std::optional<std::string> picture, background;
    };
    std::map<std::int32_t, Scheduled> scheduled;
    int allCancels = 0;
    int cancels = 0;

    std::int32_t Init() override { return Success(); }
    std::int32_t Register(std::int32_t index, const std::string& title, const std::string& message,
                          const DateTime& date, bool isSoundEnabled, bool bigText,
                          const std::optional<std::string>& pictureName,
                          const std::optional<std::string>& background) override {
        // Registering an occupied slot overwrites it, so the size of the map is the number of
        // alarms still pending, not the number of calls.
        scheduled[index] = {title, message, date, isSoundEnabled, bigText, pictureName, background};
        return Success();
    }
    // The call is counted even when the slot is empty, so cancels tells how often a single cancel
    // was asked for, not how many alarms it removed.
    std::int32_t Unregister(const std::vector<TivraPlatform::AlarmEntry>&, std::int32_t index) override {
        ++cancels;
        scheduled.erase(index);
        return Success();
    }
    // An empty notCancelled list reports that every alarm was cancelled, so the caller has no
    // leftovers to deal with.
    std::int32_t AllUnregister(const std::vector<TivraPlatform::AlarmEntry>&,
                               std::vector<TivraPlatform::AlarmEntry>& notCancelled) override {
        ++allCancels;
        notCancelled.clear();
        scheduled.clear();
        return Success();
    }

  private:
    static std::int32_t Success() { return TivraModule::TivraConstants::Success; }
};

// 2026-03-10 17:40:00 local (the clock's offset is 0).
const engine::UtcTime kNow = engine::UtcTime(std::chrono::seconds(1773164400));

// The clock stands at kNow until a test moves it, so due dates can be compared exactly. Tests look
// at both sides: the keys in Alarm's registry and the slots the backend holds.
class ZTAlarmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = platform_testing::InstallLoggersAndPrefs(sandbox_);
        backend_ = std::make_shared<RecordingAlarmBackend>();
        Alarm::SetBackend(backend_);
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        console_.reset();
        // Scripted numbers are global; any left unused would otherwise be drawn by a later test.
        engine::Random::ClearScript();
        engine::PlayerPrefs::Install(nullptr);
    }

    static DateTime Now() { return DateTime::Now(); }
    // Stores a window start that lies the given span in the past. A negative span puts it in the
    // future, as after a clock set back.
    static void StartWindow(TimeSpan ago) {
        engine::PlayerPrefs::SetString(ZTAlarm::RewardStartKey,
                                       (Now() - ago).ToString("MM/dd/yyyy HH:mm:ss"));
    }
    // Marks days 0 to count - 1, so the first day without a mark is day number count.
    static void MarkDays(int count, const char* mark = "REWARD") {
        for (int i = 0; i < count; ++i) engine::PlayerPrefs::SetString("REWARD_" + std::to_string(i), mark);
    }
    // Keys of the registry, in its order.
    static std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (const auto& entry : Alarm::Entrys()) keys.push_back(entry.key);
        return keys;
    }
    // The reference points into the backend's map and holds only until that slot is cancelled.
    const RecordingAlarmBackend::Scheduled& Only() const {
        EXPECT_EQ(backend_->scheduled.size(), 1u);
        return backend_->scheduled.begin()->second;
    }
    static void ExpectPlain(const RecordingAlarmBackend::Scheduled& alarm) {
        EXPECT_EQ(alarm.title, "Zentra");
        EXPECT_FALSE(alarm.sound);
        EXPECT_FALSE(alarm.bigText);
        EXPECT_FALSE(alarm.picture.has_value());
        EXPECT_FALSE(alarm.background.has_value());
    }

    // Declared first, so the fake time is already in force when the other members and SetUp run.
    engine::ScopedFakeClock clock_{kNow};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
    std::shared_ptr<RecordingAlarmBackend> backend_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

TEST_F(ZTAlarmTest, BeforeTheWindowDailyChangesNothingAndRewardOnlyCancelsAll) {
    // An unrelated alarm serves as a witness: whether it survives tells a cancel-all from a call
    // that did nothing.
    Alarm::Register("Other", std::string("t"), std::string("m"), 5.0);
    ASSERT_EQ(Keys(), std::vector<std::string>{"Other"});

    ZTAlarm::RegisterDailyAlarm();
    EXPECT_EQ(Keys(), std::vector<std::string>{"Other"});
    // The sum is zero only if neither kind of cancel was made.
    EXPECT_EQ(backend_->cancels + backend_->allCancels, 0);
    EXPECT_FALSE(ZTAlarm::IsExpiredSevenDaysDailyReward());

    // With no window start stored there is nothing to schedule, yet the cancel-all still happens,
    // so the unrelated alarm is lost.
    ZTAlarm::RegisterDailyRewardAlarm();
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(backend_->allCancels, 1);
    EXPECT_TRUE(backend_->scheduled.empty());
}

TEST_F(ZTAlarmTest, TheRewardReminderNamesTheFirstRewardStillToCollect) {
    struct Case {
        const char* name;
        TimeSpan sinceStart;
        int collected;     // days 0..collected-1 carry a mark
        const char* text;  // null: nothing scheduled
    };
    // In the cases with a text, the whole days passed equal the number of marks: 50 h is two whole
    // days with two marks, and 7 - 2 gives "5 days left". The last two cases schedule nothing for
    // different reasons: all seven days are marked, or the window is over although only three are.
    const Case cases[] = {
        {"day 0", TimeSpan::FromHours(1), 0, "Get daily reward and make more lucky7! It has just started!"},
        {"day 2, two collected", TimeSpan::FromHours(50), 2,
         "Get daily reward and make more lucky7! Only 5 days left!"},
        {"day 1, one collected", TimeSpan::FromHours(30), 1,
         "Get daily reward and make more lucky7! Only 6 days left!"},
        {"day 6", TimeSpan::FromHours(150), 6, "Get daily reward and make more lucky7! It ends today!"},
        {"last second of day 6", TimeSpan::FromSeconds(7 * 86400 - 1), 6,
         "Get daily reward and make more lucky7! It ends today!"},
        {"all seven marked", TimeSpan::FromHours(150), 7, nullptr},
        {"seven whole days", TimeSpan::FromDays(7), 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the marks of the case before; otherwise the seven marks of one case would still
        // be there for the next, which wants three.
        engine::PlayerPrefs::DeleteAll();
        Alarm::Register("Other", std::string("t"), std::string("m"), 5.0);
        // The counter runs on across the cases, so each one checks the difference.
        const int allCancelsBefore = backend_->allCancels;
        StartWindow(c.sinceStart);
        // Odd numbers of days are marked "FAIL" instead of "REWARD". The expected texts show that
        // either mark counts as dealt with: one "FAIL" day still gives "6 days left".
        MarkDays(c.collected, c.collected % 2 == 0 ? "REWARD" : "FAIL");

        ZTAlarm::RegisterDailyRewardAlarm();

        EXPECT_EQ(backend_->allCancels, allCancelsBefore + 1);  // the other alarm went too
        if (c.text == nullptr) {
            EXPECT_TRUE(Keys().empty());
            EXPECT_TRUE(backend_->scheduled.empty());
            // Nothing was scheduled, so there is no alarm for Only() to return.
            continue;
        }
        EXPECT_EQ(Keys(), std::vector<std::string>{"DailyRewardAlarm"});
        const auto& alarm = Only();
        EXPECT_EQ(alarm.message, c.text);
        EXPECT_EQ(alarm.date, Now().AddDays(1));
        ExpectPlain(alarm);
    }
}

TEST_F(ZTAlarmTest, TheWindowCountsWhole24HourPeriods) {
    struct Case {
        TimeSpan sinceStart;
        bool expired;
    };
    // The window ends with the seventh whole period: 604799 s is still six of them, 604800 s is
    // seven. A start in the future has not expired.
    const Case cases[] = {
        {TimeSpan::FromHours(1), false}, {TimeSpan::FromSeconds(7 * 86400 - 1), false},  // six whole periods
        {TimeSpan::FromDays(7), true},   {TimeSpan::FromDays(30), true},
        {-TimeSpan::FromDays(2), false},  // a clock set back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceStart.TotalSeconds());
        StartWindow(c.sinceStart);
        EXPECT_EQ(ZTAlarm::IsExpiredSevenDaysDailyReward(), c.expired);
    }
}

TEST_F(ZTAlarmTest, AfterTheWindowAPauseBefore18SchedulesFiveEveningReminders) {
    StartWindow(TimeSpan::FromDays(8));
    // A reward reminder left from the window must be gone afterwards; the key list below would
    // show it.
    Alarm::Register("DailyRewardAlarm", std::string("Zentra"), std::string("old"), 5.0);
    // One number for each reminder, used as an index into DailyTexts. The 3 comes twice, so two
    // days may carry the same text.
    engine::Random::ScriptInts({3, 0, 2, 1, 3});

    ZTAlarm::RegisterDailyAlarm();

    EXPECT_EQ(Keys(), (std::vector<std::string>{"DailyAlarm0", "DailyAlarm1", "DailyAlarm2", "DailyAlarm3",
                                                "DailyAlarm4"}));
    const char* texts[] = {ZTAlarm::DailyTexts[3], ZTAlarm::DailyTexts[0], ZTAlarm::DailyTexts[2],
                           ZTAlarm::DailyTexts[1], ZTAlarm::DailyTexts[3]};
    // One hour after the clock's 17:40; reminder n falls n days later at the same time, so
    // DailyAlarm4 is due on 14 March.
    const DateTime firstDue(2026, 3, 10, 18, 40, 0);
    ASSERT_EQ(backend_->scheduled.size(), 5u);
    for (const auto& entry : Alarm::Entrys()) {
        // The last character of the key is the day number, which works as long as the keys end in
        // a single digit.
        int day = entry.key.back() - '0';
        SCOPED_TRACE(entry.key);
        // The registry entry's index is the backend slot, which links a key to what was scheduled
        // for it.
        const auto& alarm = backend_->scheduled.at(entry.index);
        EXPECT_EQ(alarm.date, firstDue.AddDays(day));
        EXPECT_EQ(alarm.message, texts[day]);
        ExpectPlain(alarm);
    }
    // Registering has also saved the preferences, so the changes do not wait for some later save.
    EXPECT_EQ(store_->UnsavedWrites(), 0);

    // The same pause again replaces them.
    ZTAlarm::RegisterDailyAlarm();
    EXPECT_EQ(Keys().size(), 5u);
    EXPECT_EQ(backend_->scheduled.size(), 5u);
}

TEST_F(ZTAlarmTest, AfterTheWindowAPauseFrom18OnCancelsAllAndSchedulesNone) {
    StartWindow(TimeSpan::FromDays(8));
    // At 17:40 this schedules five, so the second call has something to cancel.
    ZTAlarm::RegisterDailyAlarm();
    ASSERT_EQ(backend_->scheduled.size(), 5u);

    // Past 18:00 the same call removes the five pending reminders and puts none in their place.
    clock_->SetUtcNow(kNow + std::chrono::minutes(25));  // 18:05
    ZTAlarm::RegisterDailyAlarm();
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(backend_->scheduled.empty());
}

TEST_F(ZTAlarmTest, UnregisterDailyAlarmDeletesTheOldPreferenceAndCancelsEverything) {
    engine::PlayerPrefs::SetString("DailyAlarm", "1");
    // Saved here so that the key is in the stored state, and its removal has to be saved as well
    // for the later check to hold.
    store_->Save();
    StartWindow(TimeSpan::FromDays(8));
    ZTAlarm::RegisterDailyAlarm();
    Alarm::Register("DailyRewardAlarm", std::string("Zentra"), std::string("x"), 5.0);
    // Read after the setup, because registering the reminders makes cancel calls of its own.
    const int cancelsBefore = backend_->cancels;
    const int allBefore = backend_->allCancels;

    ZTAlarm::UnregisterDailyAlarm();

    EXPECT_FALSE(engine::PlayerPrefs::HasKey("DailyAlarm"));
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    EXPECT_EQ(backend_->cancels - cancelsBefore, 5);  // DailyAlarm0..4, one by one
    // The reward reminder is not one of the five daily keys, so it is the cancel-all that removes
    // it.
    EXPECT_EQ(backend_->allCancels - allBefore, 1);
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(backend_->scheduled.empty());
}

TEST_F(ZTAlarmTest, UnregisterDailyRewardAlarmCancelsOnlyThatReminder) {
    Alarm::Register("DailyRewardAlarm", std::string("Zentra"), std::string("x"), 5.0);
    Alarm::Register("Other", std::string("t"), std::string("m"), 5.0);
    // The unrelated alarm survives, so this goes by key and does not use the cancel-all.
    ZTAlarm::UnregisterDailyRewardAlarm();
    EXPECT_EQ(Keys(), std::vector<std::string>{"Other"});
}

TEST_F(ZTAlarmTest, AnUnparsableWindowStartIsLoggedAndSchedulesNothing) {
    // The year comes first here, unlike the month-first form StartWindow writes, so the text
    // cannot be parsed.
    engine::PlayerPrefs::SetString(ZTAlarm::RewardStartKey, "2026-03-01 10:00:00");
    Alarm::Register("Other", std::string("t"), std::string("m"), 5.0);

    ZTAlarm::RegisterDailyAlarm();
    EXPECT_EQ(Keys(), std::vector<std::string>{"Other"});

    // The reward call cancels everything even with an unreadable start, so the other alarm,
    // untouched by the daily call, is gone now.
    ZTAlarm::RegisterDailyRewardAlarm();
    EXPECT_TRUE(backend_->scheduled.empty());
    EXPECT_FALSE(console_->Messages(engine::LogType::Error).empty());
}

}  // namespace
