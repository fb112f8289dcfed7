/*
 * Checks a countdown timer and the manager that keeps timers by name in the preferences. The
 * fixture sets a fake clock, an in-memory store and captured log lines, so spans come out exact
 * and saves and warnings can be counted. The tests go from a timer's span to its displayed text,
 * then from SetTimer through the saved text back to GetTimer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation//time/Timer.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::Utility::Timer;
using TivraModule::Utility::TimerManager;

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        sandbox_.InstallDoubles();
    }
    void TearDown() override { engine::PlayerPrefs::Install(nullptr); }

    std::vector<std::string> Warnings() const {
        return sandbox_.reporter->Texts(TivraModule::LogLevel::Warning);
    }

    // Local wall time 2026-12-18 21:28:45 (UTC+1).
    engine::ScopedFakeClock clock_{time_test::Utc(2026, 12, 18, 20, 28, 45), std::chrono::hours(1)};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};

TEST_F(TimerTest, DisplayShowsSignedComponentsOfTheSpan) {
    const DateTime now = DateTime::Now();
    struct Case {
        TimeSpan ahead;
        std::string display;
    };
    // Fractions of a second are cut towards zero, and each nonzero part carries its own sign:
    // -3725 s is -(1 h 2 min 5 s), so all three parts show a minus.
    const std::vector<Case> cases = {
        {TimeSpan::FromSeconds(3605.5), "01:00:05"},
        {TimeSpan::FromSeconds(26 * 3600 + 0.5), "02:00:00"},  // the hours component, not the total
        {TimeSpan::FromSeconds(-5.5), "00:00:-05"},
        {TimeSpan::FromSeconds(-3725), "-01:-02:-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.display, Timer(now + c.ahead).Display());
}

TEST_F(TimerTest, DoneOnceTheDestinationPasses) {
    Timer timer(DateTime::Now().AddSeconds(2));
    EXPECT_FALSE(timer.IsDone());
    EXPECT_GT(timer.Span().Ticks(), 0);
    // This lands exactly on the destination: a span of zero already counts as done, and one more
    // second makes it negative.
    clock_->Advance(2);
    EXPECT_TRUE(timer.IsDone());
    clock_->Advance(1);
    EXPECT_LT(timer.Span().Ticks(), 0);
}

TEST_F(TimerTest, DisplayByFormatAndItsInvalidFormats) {
    Timer timer(DateTime::Now() + TimeSpan(0, 1, 2, 3));
    EXPECT_EQ("1h 02m 03s", timer.DisplayByFormat("{0}h {1:00}m {2:D2}s"));
    // Doubled braces are literals, so the text is a brace, 01 and a closing brace.
    EXPECT_EQ("{01}", timer.DisplayByFormat("{{{0:d2}}}"));
    // An index past the three parts, a missing brace, an unknown specifier and a lone brace each
    // give nullopt and one warning. Clear keeps the count per format.
    for (const char* bad : {"{3}", "{0", "{0:Q}", "}"}) {
        sandbox_.reporter->Clear();
        EXPECT_EQ(std::nullopt, timer.DisplayByFormat(bad)) << bad;
        EXPECT_EQ(1u, Warnings().size()) << bad;
    }
}

TEST_F(TimerTest, SetTimerKeepsOneCachedTimerAndSavesEachTime) {
    const DateTime t1(2026, 12, 19, 9, 0, 0);
    const DateTime t2(2026, 12, 20, 10, 30, 5);
    EXPECT_EQ(TivraModule::TivraConstants::Success, TimerManager::SetTimer("daily", t1));
    auto first = TimerManager::GetTimer("daily");
    EXPECT_EQ(TivraModule::TivraConstants::Success, TimerManager::SetTimer("daily", t2));
    EXPECT_EQ(1u, TimerManager::CachedCount());
    // The second SetTimer changed the cached object in place, so the pointer taken before it now
    // shows t2.
    EXPECT_EQ(first, TimerManager::GetTimer("daily"));
    EXPECT_EQ(t2, first->DestTime());
    EXPECT_EQ("2026/12/20 10:30:05", engine::PlayerPrefs::GetString("daily"));
    EXPECT_EQ(2, store_->SaveCount());
}

TEST_F(TimerTest, TimerFromAnEarlierRunLoadsFreshAndIsNotCached) {
    engine::PlayerPrefs::SetString("chest", "2027/01/02 03:04:05");
    auto a = TimerManager::GetTimer("chest");
    auto b = TimerManager::GetTimer("chest");
    ASSERT_TRUE(a && b);
    // Each call built its own timer from the stored text, so the two pointers differ.
    EXPECT_NE(a, b);
    EXPECT_EQ(DateTime(2027, 1, 2, 3, 4, 5), a->DestTime());
    EXPECT_EQ(0u, TimerManager::CachedCount());

    // Day-first text with dots does not parse, and the result is null, as it is for a missing key.
    engine::PlayerPrefs::SetString("broken", "02.01.2027 03:04:05");
    EXPECT_EQ(nullptr, TimerManager::GetTimer("broken"));
    EXPECT_EQ(nullptr, TimerManager::GetTimer("absent"));
    EXPECT_EQ(TivraModule::TivraConstants::Fail, TimerManager::SaveTimer("x", nullptr));
}
