// The crash reporter: the loggers' warnings, errors and assertions and the engine's unhandled
// failures reach Crashlytics through the Firebase ready gate, tagged with the install keys.
#include <stdexcept>

#include "engine/tasks/Awaitables.h"
#include "tests/analytics/firebase/FirebaseFixture.h"

namespace firebase_test {
namespace {

using Analytics::CrashlyticsInitializer;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Adds to the Firebase fixture an open gate for the loggers and the install values that tag the
// reports: version 1.4.0 and prefix p are joined to 1.4.0p under the key iv.
class CrashReporterTest : public FirebaseTest {
  protected:
    void SetUp() override {
        FirebaseTest::SetUp();
        sandbox_.InstallDoubles();  // the loggers' gate, open
        TivraPlatform::Profile::SetInstallVersion("1.4.0");
        engine::PlayerPrefs::SetString("InstallPrefix", "p");
    }
    // Crashlytics' calls as "method:first argument", without the start-up's own lines.
    std::vector<std::string> Crashlytics() const {
        std::vector<std::string> out;
        for (const auto& call : CallsTo("Crashlytics")) {
            std::string first = call.args.empty() ? "" : call.args[0];
            // The key alone would not show what was stored, so the value is joined on, as in
            // SetCustomKey:iv=1.4.0p.
            if (call.method == "SetCustomKey") first += "=" + call.args[1];
            out.push_back(call.method + ":" + first);
        }
        return out;
    }
    // The colon belongs to the match: it keeps a search for Log from also finding LogException.
    static bool Has(const std::vector<std::string>& calls, const std::string& method,
                    const std::string& text) {
        for (const auto& c : calls)
            if (c.rfind(method + ":", 0) == 0 && c.find(text) != std::string::npos) return true;
        return false;
    }
    // Returns the size of the list when nothing matches, an index past every real one. A test that
    // only compares two positions must therefore also check that the later one was found.
    static std::size_t IndexOf(const std::vector<std::string>& calls, const std::string& method,
                               const std::string& text) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(method + ":", 0) == 0 && calls[i].find(text) != std::string::npos) return i;
        return calls.size();
    }
};

TEST_F(CrashReporterTest, LinesBeforeTheCheckArriveAfterItInOrderAfterTheKeys) {
    // Comes before the start-up on purpose, so that the lines below are caught while the Firebase
    // check has not yet run.
    ASSERT_EQ(CrashlyticsInitializer::InitCrashlytics(), TivraConstants::Success);
    TivraLogger::LogWarning("careful-1");
    TivraLogger::LogError("broken-2");
    TivraModule::Debugger::LogAssert("asserted-3");
    TivraLogger::Log("info-4");
    EXPECT_TRUE(CallsTo("Crashlytics").empty()) << "held by the gate";
    StartUp();
    ASSERT_TRUE(Checked());
    auto calls = Crashlytics();
    ASSERT_GE(calls.size(), 3u);
    // The user id and both install keys go out before any held line, so the reports that follow
    // already carry them. The id is the one the scripted device returns.
    EXPECT_EQ(calls[0], "SetUserId:vendor-1");
    EXPECT_EQ(calls[1], "SetCustomKey:it=" + TivraPlatform::Profile::InstallTimeStr());
    EXPECT_EQ(calls[2], "SetCustomKey:iv=1.4.0p");
    const std::size_t warning = IndexOf(calls, "Log", "careful-1");
    const std::size_t errorLine = IndexOf(calls, "Log", "broken-2");
    const std::size_t errorReport = IndexOf(calls, "LogException", "broken-2");
    const std::size_t assertLine = IndexOf(calls, "Log", "asserted-3");
    const std::size_t assertReport = IndexOf(calls, "LogException", "asserted-3");
    // The chain must rise strictly: the order of logging is kept, and an error or assertion sends
    // its line before its report.
    EXPECT_LT(warning, errorLine);
    EXPECT_LT(errorLine, errorReport);
    EXPECT_LT(errorReport, assertLine);
    EXPECT_LT(assertLine, assertReport);
    // A missing call would have the size as its index. This last comparison, together with the
    // chain above, proves that all five calls were found.
    EXPECT_LT(assertReport, calls.size());
    EXPECT_FALSE(Has(calls, "LogException", "careful-1")) << "a warning is a line only";
    // Plain information is not forwarded, neither as a line nor as a report.
    EXPECT_FALSE(Has(calls, "Log", "info-4"));
    // Once ready, a line goes out at once.
    TivraLogger::LogError("later-5");
    // The list is a snapshot and has to be taken again. No frame runs in between, so the new line
    // must have been sent directly.
    calls = Crashlytics();
    EXPECT_TRUE(Has(calls, "Log", "later-5"));
    EXPECT_TRUE(Has(calls, "LogException", "later-5"));
}

TEST_F(CrashReporterTest, ACriticalLineIsAnErrorAndAFailureObjectIsReported) {
    CrashlyticsInitializer::InitCrashlytics();
    StartUp();
    ASSERT_TRUE(Checked());
    // The first form builds its report from the message text. The second is given an exception,
    // and the text of that exception has to arrive.
    TivraLogger::Critical("play", "PlaySceneHandler", "OnWillEnter", "OnWillEnter Fail");
    TivraLogger::Critical(std::runtime_error("inner cause"), "flow", "Director");
    auto calls = Crashlytics();
    EXPECT_TRUE(Has(calls, "Log", "OnWillEnter Fail"));
    EXPECT_TRUE(Has(calls, "LogException", "OnWillEnter Fail"));
    EXPECT_TRUE(Has(calls, "LogException", "inner cause")) << "the given failure is reported";
}

TEST_F(CrashReporterTest, AnUnhandledFailureOfAFireAndForgetTaskIsReported) {
    CrashlyticsInitializer::InitCrashlytics();
    StartUp();
    ASSERT_TRUE(Checked());
    auto failing = []() -> engine::Task<void> {
        // Puts the throw on a later frame, after Forget has returned. No caller is left to catch
        // it, so only the handler for unhandled failures can see it.
        co_await engine::NextFrame();
        throw std::logic_error("escaped the task");
    };
    engine::Forget(failing());
    // The task waits for one frame; the others leave room for the failure to be passed on.
    pump_.Frames(3);
    EXPECT_TRUE(Has(Crashlytics(), "LogException", "escaped the task"));
}

TEST_F(CrashReporterTest, AfterAFailedCheckNothingReachesCrashlytics) {
    // With this store the check ends without opening the gate. Checked still returns true, because
    // it tells only that the check is over.
    UseStore("LinuxStandAlone");
    CrashlyticsInitializer::InitCrashlytics();
    TivraLogger::LogError("before");
    StartUp();
    ASSERT_TRUE(Checked());
    TivraLogger::LogError("after");
    // The second way into the reporter, past the loggers. The line logged before the check must
    // not turn up either, so the held lines are not sent on failure.
    engine::UnhandledFailure::Report(std::make_exception_ptr(std::runtime_error("unhandled")));
    EXPECT_TRUE(CallsTo("Crashlytics").empty());
}

TEST_F(CrashReporterTest, InTheEditorNothingIsRegistered) {
    // Has to be set before InitCrashlytics, which looks at it and returns Fail without
    // registering. The base TearDown sets it back.
    engine::Application::SetEditorForTests(true);
    EXPECT_EQ(CrashlyticsInitializer::InitCrashlytics(), TivraConstants::Fail);
    StartUp();
    ASSERT_TRUE(Checked());
    TivraLogger::LogError("in the editor");
    engine::UnhandledFailure::Report(std::make_exception_ptr(std::runtime_error("unhandled")));
    EXPECT_TRUE(CallsTo("Crashlytics").empty());
}

}  // namespace
}  // namespace firebase_test
