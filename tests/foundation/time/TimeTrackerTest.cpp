/*
 * Checks the time trackers on a fake clock, so elapsed milliseconds come out exact and the reports
 * can be compared as whole strings. A test advances the clock, takes check points, then reads the
 * exported text or the lines that reached the captured console. The scoped forms write their
 * report when they end, and the ANR form also tells its listeners about an exceeded threshold and
 * goes back to a pool. Listeners and pool are static, so the fixture empties them after a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "foundation//diagnostics/Debugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/ANRLoggingTimeTracker.h"
#include "foundation/time/TimeTracker.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"

using namespace TivraModule::Utility;

namespace {

// Keeps the default services apart from the cheat switch, which sends the auto tracker's report to
// the coloured console.
class CheatPlatform : public TivraModule::DefaultPlatformServices {
  public:
    bool IsEnableCheat() override { return true; }
};

// Stores each warning as name and number, such as "Scope:3000". The number is the threshold that
// was exceeded, not the time measured.
class RecordingWarn : public IWarnEvent {
  public:
    void OnWarn(const std::string& name, std::int32_t milliSecond) override {
        warns.push_back(name + ":" + std::to_string(milliSecond));
    }
    std::vector<std::string> warns;
};

class ThrowingWarn : public IWarnEvent {
  public:
    void OnWarn(const std::string&, std::int32_t) override {
        throw TivraModule::InvalidOperationException("boom");
    }
};

}  // namespace

class TimeTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        // The trackers' reports are read back as Verbose lines, so a higher level would hide them
        // from the tests.
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        console_.Clear();  // the loggers' start-up lines
    }
    void TearDown() override {
        // Without this, a recorder from one test would still be called in the next, and idle
        // trackers left in the pool would upset the exact idle counts.
        ANRLoggingTimeTracker::listeners().clear();
        ANRLoggingTimeTracker::Pool().Clear();
    }

    // Check points taken at these stopwatch milliseconds.
    void TakeAt(TimeTracker& tracker, const std::vector<std::pair<int, std::string>>& points) {
        // Starts from the tracker's own total, so the points are absolute times and later calls
        // can carry on. Points at 12, 17 and 24 advance the clock by 12, 5 and 7 ms; they must be
        // given in rising order.
        std::int64_t now = tracker.TotalElapsedTime();
        for (const auto& [at, message] : points) {
            clock_->Advance((at - now) / 1000.0);
            now = at;
            tracker.CheckPoint(message);
        }
    }

    // Debugger lines written at Verbose (the console log kind), without the thread prefix.
    std::vector<std::string> VerboseTexts() const {
        std::vector<std::string> out;
        for (const auto& line : console_.Messages(engine::LogType::Log)) {
            // "M|{frame}|" on the main thread, "T{id}|" elsewhere.
            std::size_t bar = line.find('|');
            // The main-thread prefix holds two bars, so the search starts after the first:
            // "M|57|text" is cut to "text". A "T4|text" line is cut at its only bar.
            if (line.rfind("M|", 0) == 0) bar = line.find('|', 2);
            out.push_back(bar == std::string::npos ? line : line.substr(bar + 1));
        }
        return out;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    engine::ScopedFakeClock clock_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
};

TEST_F(TimeTrackerTest, DebugLogListsElapsedTimesAndDetails) {
    TimeTracker tracker("Load");
    // A new tracker already holds one trace for its start. That trace counts here but has no line
    // in the report.
    EXPECT_EQ(1, tracker.Count());
    EXPECT_EQ(0, tracker.LastElapsedTime());
    EXPECT_EQ("TimeTracker_Load\n\n[Detailed]\n", tracker.ExportDebugLog());

    // The report shows the time since the previous point, so these give 12, 17 - 12 = 5 and 24 -
    // 17 = 7, while totalTime of the last trace is the full 24.
    TakeAt(tracker, {{12, "A"}, {17, "B"}, {24, "C"}});
    EXPECT_EQ("TimeTracker_Load\n 12 | 5 | 7 \n\n[Detailed]\n[1] A: 12ms\n[2] B: 5ms\n[3] C: 7ms\n",
              tracker.ExportDebugLog());
    EXPECT_EQ(7, tracker.LastElapsedTime());
    EXPECT_EQ(24, tracker.GetTimeTraces().back().totalTime);

    tracker.Dispose();
    // Dispose removes the start trace as well, so the count is 0 and not 1.
    EXPECT_EQ(0, tracker.Count());
}

TEST_F(TimeTrackerTest, ElapsedTimesRunTenToALine) {
    TimeTracker tracker("Many");
    // Each call moves on by 1 ms from the current total, giving eleven steps of 1 ms: ten fill the
    // first line and the last one wraps.
    for (int i = 1; i <= 11; ++i) TakeAt(tracker, {{i, "p"}});
    const std::string text = tracker.ExportDebugLog();
    const std::string expectedValues = " 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 \n 1 \n";
    EXPECT_EQ("TimeTracker_Many\n" + expectedValues, text.substr(0, text.find("\n[Detailed]")));
}

TEST_F(TimeTrackerTest, TundelLogChunksFifteenValues) {
    struct Case {
        int points;
        std::vector<std::size_t> sizes;
    };
    // 31 values split into 15, 15 and 1. A full chunk of 15 is not followed by an empty one, but a
    // tracker without points still exports one empty array.
    for (const Case& c : std::vector<Case>{{0, {0}}, {15, {15}}, {31, {15, 15, 1}}}) {
        TimeTracker tracker("T");
        // The clock does not move here, since only the number of values matters.
        for (int i = 0; i < c.points; ++i) tracker.CheckPoint("p");
        std::vector<std::size_t> sizes;
        for (const auto& array : tracker.ExportTundelLog()) sizes.push_back(array.size());
        EXPECT_EQ(c.sizes, sizes) << c.points;
    }
}

TEST_F(TimeTrackerTest, StopFreezesAndRestartKeepsCheckPoints) {
    TimeTracker tracker("S");
    clock_->Advance(0.1);
    tracker.Stop();
    // These five seconds pass while the tracker is stopped, so the total stays at the 100 ms
    // reached before Stop.
    clock_->Advance(5);
    EXPECT_EQ(100, tracker.TotalElapsedTime());
    tracker.CheckPoint("x");
    tracker.Restart();
    EXPECT_EQ(0, tracker.TotalElapsedTime());
    // Restart sets the time back to 0 but keeps the traces: the start and "x".
    EXPECT_EQ(2, tracker.Count());
}

TEST_F(TimeTrackerTest, HolderReplacesEndsAndClears) {
    TimeTrackerHolder holder;
    // With no name given, the key serves as the name.
    auto first = holder.StartTimeCheck("k");
    auto second = holder.StartTimeCheck("k", "Named");
    EXPECT_EQ(second, holder.GetTimeTracker("k"));
    EXPECT_EQ("Named", second->Name());
    EXPECT_EQ("k", first->Name());
    EXPECT_EQ(1, first->Count());  // replaced, not disposed

    clock_->Advance(0.005);
    EXPECT_EQ(second, holder.CheckTime("k", "step"));
    EXPECT_EQ(second, holder.EndTimeTracking("k"));
    // Ending removes the entry, so a second end and a late check both get null instead of creating
    // a tracker.
    EXPECT_EQ(nullptr, holder.EndTimeTracking("k"));
    EXPECT_EQ(nullptr, holder.CheckTime("k", "late"));
    ASSERT_EQ(1u, VerboseTexts().size());
    // The tracker still has its traces after the holder has ended it, so exporting again gives the
    // logged text.
    EXPECT_EQ(second->ExportDebugLog(), VerboseTexts()[0]);

    auto kept = holder.StartTimeCheck("a");
    kept->CheckPoint("x");
    EXPECT_EQ(TivraModule::TivraConstants::Success, holder.Clear());
    // Clear disposes the trackers it holds, unlike a replacement, which leaves the old one
    // untouched. The pointer kept here makes that visible.
    EXPECT_EQ(0, kept->Count());
    EXPECT_TRUE(holder.TimeTrackers().empty());
}

TEST_F(TimeTrackerTest, AutoTrackerLogsAtScopeEndOnce) {
    {
        // The end of the block takes a last check point named after the tracker and then logs, so
        // the 3 ms appear without an explicit call.
        AutoTimeTracker tracker("Boot");
        clock_->Advance(0.003);
    }
    ASSERT_EQ(1u, VerboseTexts().size());
    EXPECT_EQ("TimeTracker_Boot\n 3 \n\n[Detailed]\n[1] Boot :: End Process: 3ms\n", VerboseTexts()[0]);

    console_.Clear();
    TivraModule::PlatformServices::Install(std::make_shared<CheatPlatform>());
    {
        AutoTimeTracker tracker("Cheat");
        tracker.Dispose();  // explicit end; the scope end adds nothing
    }
    // The coloured console writes the plain text, without the logger's thread prefix.
    auto lines = console_.Messages(engine::LogType::Log);
    ASSERT_EQ(1u, lines.size());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, lines[0].rfind("TimeTracker_Cheat\n", 0));
}

TEST_F(TimeTrackerTest, DebugTrackerWithDebugOffIsSilent) {
    {
        DebugTimeTracker tracker("Off", false);
        // With debug off the call still answers Success but records nothing: the count stays at
        // the start trace and the export has no text.
        EXPECT_EQ(TivraModule::TivraConstants::Success, tracker.CheckPoint("x"));
        EXPECT_EQ(1, tracker.Count());
        EXPECT_EQ("", tracker.ExportDebugLog());
    }
    EXPECT_TRUE(console_.Messages().empty());
    {
        DebugTimeTracker tracker("On", true);
        tracker.CheckPoint("x");
        EXPECT_EQ(2, tracker.Count());
    }
    ASSERT_EQ(1u, console_.Messages(engine::LogType::Log).size());
    // The start trace has no number in the details, so "x" is [1] and the closing point is [2].
    EXPECT_NE(std::string::npos, console_.Messages(engine::LogType::Log)[0].find("[2] On :: End Process"));
}

TEST_F(TimeTrackerTest, AnrWarnsOnceWithTheLargestExceededThreshold) {
    auto recorder = std::make_shared<RecordingWarn>();
    ANRLoggingTimeTracker::AddListener(recorder);
    struct Case {
        std::vector<std::int32_t> thresholds;
        double seconds;
        std::vector<std::string> warns;
    };
    // One warning is sent, for the largest threshold passed: 3.5 seconds exceed both 1000 and 3000
    // but report 3000. With an empty list the defaults apply, which is why 2.6 seconds report 2500
    // and 2.0 report 1250.
    const std::vector<Case> cases = {
        {{1000, 3000}, 3.5, {"Scope:3000"}},
        {{1000, 3000}, 3.0, {"Scope:1000"}},  // strictly longer only
        {{1000, 3000}, 0.9, {}},
        {{}, 2.6, {"Scope:2500"}},
        {{}, 2.0, {"Scope:1250"}},
        {{5000}, 4.0, {}},  // a reused tracker keeps none of its earlier thresholds
    };
    for (const Case& c : cases) {
        recorder->warns.clear();
        console_.Clear();
        auto tracker = ANRLoggingTimeTracker::Get("Scope", c.thresholds);
        ASSERT_TRUE(tracker);
        clock_->Advance(c.seconds);
        // Returns the tracker to the pool. The local pointer still refers to it, so the checks
        // below can see that its traces and thresholds were emptied for the next user.
        tracker->Dispose();
        EXPECT_EQ(c.warns, recorder->warns) << c.seconds;
        EXPECT_EQ(1u, VerboseTexts().size());
        EXPECT_EQ(0, tracker->Count());
        EXPECT_TRUE(tracker->CheckMilliseconds.empty());
    }
    // Six rows leave one idle tracker because every Get after the first reused the returned one.
    EXPECT_EQ(1, ANRLoggingTimeTracker::Pool().IdleCount());
}

TEST_F(TimeTrackerTest, AnrDebugTextShortAndLongForms) {
    {
        // No check point of its own is taken, so the report shrinks to one line with the total.
        ANRScope scope("Quick");
        clock_->Advance(0.042);
    }
    ASSERT_EQ(1u, VerboseTexts().size());
    EXPECT_EQ("TimeTracker_Quick : Total 42ms", VerboseTexts()[0]);

    console_.Clear();
    {
        ANRScope scope("Steps");
        clock_->Advance(0.010);
        // The arrow reaches the tracker inside the scope. One point is enough for the long form,
        // where the closing point shows the 5 ms since "load" and not the full 15.
        scope->CheckPoint("load");
        clock_->Advance(0.005);
    }
    ASSERT_EQ(1u, VerboseTexts().size());
    EXPECT_EQ("TimeTracker_Steps\n 10 | 5 \n\n[Detailed]\n[1] load: 10ms\n[2] Steps :: End Process: 5ms\n",
              VerboseTexts()[0]);
}

TEST_F(TimeTrackerTest, FailingListenerStopsTheRestButTheTrackerStillReturns) {
    auto recorder = std::make_shared<RecordingWarn>();
    // Added before the recorder, because listeners are called in order and the exception keeps
    // later ones from being reached.
    ANRLoggingTimeTracker::AddListener(std::make_shared<ThrowingWarn>());
    ANRLoggingTimeTracker::AddListener(recorder);
    auto tracker = ANRLoggingTimeTracker::Get("Stall");
    // Three seconds exceed the largest default threshold, so the listeners are called.
    clock_->Advance(3);
    tracker->Dispose();
    EXPECT_TRUE(recorder->warns.empty());
    // The exception also skips the debug text, but it does not leave Dispose: the tracker is still
    // emptied and goes back to the pool.
    EXPECT_TRUE(VerboseTexts().empty());
    EXPECT_EQ(0, tracker->Count());
    EXPECT_EQ(1, ANRLoggingTimeTracker::Pool().IdleCount());
}
