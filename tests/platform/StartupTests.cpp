// Platform.InitAsync and its frame-budgeted step runner, the module registry and the
// ordered listener list.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "platform/core/AsyncUtility.h"
#include "platform/core/BaseInterfaceList.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/platform/PlatformTestSupport.h"

using TivraModule::TivraConstants;
using TivraPlatform::AsyncUtility;
using TivraPlatform::CONSENT;
using TivraPlatform::Module;
using TivraPlatform::Platform;
using TivraPlatform::ProgressReporter;

namespace {

// Waits `frames` frames, then reports d = 0.5 and 1.0.
engine::Task<void> SlowHandler(int frames, ProgressReporter progress,
                               std::shared_ptr<std::vector<std::string>> log, std::string name) {
    // The coroutine takes its parameters by value, so they stay alive across the frame waits. This
    // entry is written before the first wait and shows that a handler was started.
    log->push_back(name + " start");
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    TivraPlatform::ReportProgress(progress, 0.5f);
    TivraPlatform::ReportProgress(progress, 1.0f);
    log->push_back(name + " end");
}

// Fixture for tests that run the initialization against scripted platform answers. RunInit drives
// the task and gathers the reported progress; ExpectProgress checks it in sixths, since the six
// steps hold equal shares. An expected 1.25 stands for 1.25 / 6, about 0.208: the first step done
// and a quarter of the second.
class InitAsyncTest : public platform_testing::ScriptedNativeTest {
  protected:
    void SetUp() override {
        ScriptedNativeTest::SetUp();
        // Profile.Init applies the stored user level: keep local logging on through it.
        engine::PlayerPrefs::SetInt(
            "Profile.userLv", TivraPlatform::Profile::DEFAULT_USER_LV | TivraPlatform::Profile::LOG_LOCAL);
    }

    // The vector is shared with the callback, which may outlive this call, and is copied out at
    // the end. EXPECT is used because ASSERT needs a function returning void, so a failed check
    // here does not stop the test.
    std::vector<float> RunInit() {
        auto values = std::make_shared<std::vector<float>>();
        auto progress = TivraPlatform::MakeProgress([values](float v) { values->push_back(v); });
        engine::Task<std::int32_t> init = Platform::InitAsync(progress);
        EXPECT_TRUE(platform_testing::FinishTask(pump_, init));
        EXPECT_EQ(init.Result(), TivraConstants::Success);
        return *values;
    }

    static void ExpectProgress(const std::vector<float>& actual, const std::vector<float>& sixths) {
        // The loop indexes both vectors by the expected size, so the sizes are checked first. A
        // failure leaves this helper but not the calling test.
        ASSERT_EQ(actual.size(), sixths.size());
        for (std::size_t i = 0; i < sixths.size(); ++i)
            EXPECT_NEAR(actual[i], sixths[i] / 6.0f, 1e-5f) << "at " << i;
    }
};

TEST_F(InitAsyncTest, WithNothingRegisteredRunsTheSixStepsInOrder) {
    std::vector<float> values = RunInit();
    // Without completion handlers the last step reports nothing, so progress stops at 5 / 6, about
    // 0.833. The end of initialization is told by the task and IsInitialized, not by a progress of
    // 1.
    ExpectProgress(values, {1, 2, 3, 4, 5});
    EXPECT_TRUE(Platform::IsInitialized());

    std::vector<std::string> called = LinesWith("RunActions: Platform.InitAsync Called: ");
    const std::vector<std::string> expected = {"Platform.PreventInvalidCalendarException",
                                               "Platform.InitConsentAsync",
                                               "Platform.InvokeInitBass",
                                               "Module.InitAsync",
                                               "Profile.Init",
                                               "Platform.InvokeOnCompleteInitializeAsync"};
    ASSERT_EQ(called.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(called[i].find(expected[i]), std::string::npos);

    // The runner's formats, with a clock that did not move.
    EXPECT_EQ(LinesWith("RunActions: InitAsync: START 0").size(), 1u);
    EXPECT_EQ(LinesWith("RunActions: InitAsync: END 5: Elapsed: 00:00:00, Total: 00:00:00").size(), 1u);
    EXPECT_EQ(LinesWith("RunActions: InitAsync: END ALL : 00:00:00").size(), 1u);
    EXPECT_EQ(LinesWith("RunActions: Module.InitAsync Empty: END ALL").size(), 1u);
    EXPECT_EQ(LinesWith("RunActions: InvokeOnCompleteInitializeAsync: END ALL").size(), 1u);
    EXPECT_TRUE(LinesWith("overtime").empty());
    EXPECT_EQ(LinesWith("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::IsTOSAgreed: False").size(), 1u);
    EXPECT_TRUE(LinesWith("IsTargetingAdsAgreed").empty()) << "KR needs no targeted-ads consent";
}

TEST_F(InitAsyncTest, WithoutAReporterTheSameStepsRun) {
    engine::Task<std::int32_t> init = Platform::InitAsync();
    ASSERT_TRUE(platform_testing::FinishTask(pump_, init));
    EXPECT_TRUE(Platform::IsInitialized());
    EXPECT_EQ(LinesWith("RunActions: InitAsync: END ALL").size(), 1u);
}

TEST_F(InitAsyncTest, ReportsEveryShareOfListenersContextsAndHandlers) {
    native_->localeAnswers = {"DE"};
    auto log = std::make_shared<std::vector<std::string>>();
    for (std::string name : {"A", "B"}) {
        // The two strings after the callback name it in the log, as in ListenerB.OnConsent below.
        Platform::AddOnChangeConsentAgree(
            [log, name](CONSENT type, bool agreed) {
                log->push_back(name + (type == CONSENT::TOS_Agreed ? " tos " : " ads ") +
                               (agreed ? "yes" : "no"));
            },
            "Listener" + name, "OnConsent");
        Module::AddModuleContext(
            std::make_shared<platform_testing::RecordingContext>("context " + name, log));
    }
    // Each handler waits two frames before it reports, so the start and end entries would
    // interleave if the runner did not await one handler before calling the next.
    for (std::string name : {"first", "second"}) {
        Platform::AddOnCompleteInitialize(
            [log, name](ProgressReporter progress) { return SlowHandler(2, progress, log, name); }, "Handler",
            name);
    }
    // Targeting_Ads_Agreed gets an answer and TOS_Agreed keeps its default, which gives one yes
    // and one no. Clearing the log afterwards leaves just what InitAsync delivers.
    Platform::SetConsentAgree(CONSENT::Targeting_Ads_Agreed, true);
    log->clear();

    std::vector<float> values = RunInit();
    // The two contexts split the fourth step into halves, 3.5 and 4. Each handler owns half of the
    // last step: the first gives 5 + 0.5 / 2 = 5.25 and then 5.5, the second 5.75 and 6. Values
    // can repeat, as 1.5 and 2 do, so progress does not rise with each report.
    ExpectProgress(values, {1, 1.25f, 1.5f, 1.5f, 2, 2, 3, 3.5f, 4, 5, 5.25f, 5.5f, 5.75f, 6});
    EXPECT_EQ(*log, (std::vector<std::string>{"A tos no", "B tos no", "A ads yes", "B ads yes", "context A",
                                              "context B", "first start", "first end", "second start",
                                              "second end"}));
    EXPECT_EQ(LinesWith("RunActions: Platform.InvokeOnChangeConsentAgreeAsync: Called 1: ListenerB.OnConsent")
                  .size(),
              2u);
    EXPECT_EQ(
        LinesWith("RunActions: Platform.InvokeOnCompleteInitializeAsync: Called 1: Handler.second").size(),
        1u);
    EXPECT_EQ(LinesWith("RunActions: Module.InitAsync: Called 0: platform_testing::RecordingContext").size(),
              1u);
    EXPECT_EQ(LinesWith("GDPRAgreeAdvertisement::IsTargetingAdsAgreed: True").size(), 1u);
}

// Puts a failure into several steps and checks how far it reaches: it cuts short the work of its
// own step, while the outer sequence runs to its end and returns Success.
TEST_F(InitAsyncTest, FailuresAreLoggedWhereTheyHappenAndTheSequenceGoesOn) {
    native_->localeAnswers = {"FR"};
    auto log = std::make_shared<std::vector<std::string>>();
    Platform::AddOnChangeConsentAgree([](CONSENT, bool) { throw std::runtime_error("listener broke"); },
                                      "Broken", "OnConsent");
    Platform::AddOnChangeConsentAgree([log](CONSENT, bool) { log->push_back("after broken"); }, "Later",
                                      "OnConsent");
    Platform::InitBAAS().Add([] { throw std::runtime_error("backend broke"); });
    Platform::InitBAAS().Add([log] { log->push_back("second backend"); });
    Module::AddModuleContext(std::make_shared<platform_testing::RecordingContext>("ok", log));
    Module::AddModuleContext(nullptr);
    Module::AddModuleContext(std::make_shared<platform_testing::RecordingContext>("unreached", log));
    // Unlike a null module context, an empty handler does not end its runner: the faulty handler
    // after it is still reached.
    Platform::AddOnCompleteInitialize(nullptr, "Empty", "Skipped");
    Platform::AddOnCompleteInitialize(
        [](ProgressReporter) {
            // The call itself succeeds and hands back a task that has already failed, so the
            // failure comes out when the task is awaited.
            return engine::Task<void>::FromException(
                std::make_exception_ptr(std::runtime_error("handler broke")));
        },
        "Faulty", "Run");

    std::vector<float> values = RunInit();
    EXPECT_TRUE(Platform::IsInitialized());
    // The escaped listener failure ends each delivery; InitBAAS stops at its failing
    // subscriber and the step reports nothing; the null context ends the module runner.
    EXPECT_EQ(*log, (std::vector<std::string>{"ok"}));
    // With three contexts registered, the first one ends at 3 + 1 / 3. The 4 is missing because
    // the module runner stopped at the null entry, and nothing lies above 5 because neither
    // handler reported.
    ExpectProgress(values, {1, 2, 3 + 1.0f / 3.0f, 5});
    for (const char* failure : {"listener broke", "backend broke", "Module context is null", "handler broke"})
        EXPECT_TRUE(ForwardedContains(failure)) << failure;
    EXPECT_TRUE(LinesWith("RunActions: Module.InitAsync: END ALL").empty());
    EXPECT_EQ(LinesWith("RunActions: InitAsync: END ALL").size(), 1u);
}

// Moves the scripted clock inside one listener to make it look slow. The runner checks its time
// budget before the next item, so the delay shows as a yield in front of the quick listener and
// again in front of the next outer step.
TEST_F(InitAsyncTest, ASlowStepMakesTheRunnerLogOvertimeAndYieldAFrame) {
    auto frames = std::make_shared<std::vector<int>>();
    Platform::AddOnChangeConsentAgree(
        [this, frames](CONSENT, bool) {
            frames->push_back(engine::Time::frameCount());
            pump_.clock().Advance(0.3);
        },
        "Slow", "OnConsent");
    Platform::AddOnChangeConsentAgree(
        [frames](CONSENT, bool) { frames->push_back(engine::Time::frameCount()); }, "Quick", "OnConsent");

    // InitAsync runs on the caller's stack up to its first wait, so the slow listener has already
    // been called when it returns.
    engine::Task<std::int32_t> init = Platform::InitAsync();
    EXPECT_FALSE(init.IsCompleted()) << "the quick listener waits for the next frame";
    ASSERT_EQ(frames->size(), 1u);
    ASSERT_TRUE(platform_testing::FinishTask(pump_, init));
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ((*frames)[1], (*frames)[0] + 1);

    // The number in an overtime line is that of the item about to run, here 1 for the quick
    // listener, not of the slow one.
    EXPECT_EQ(LinesWith("RunActions: InvokeOnChangeConsentAgreeAsync: 1: overtime: 00:00:00.3000000").size(),
              1u);
    // The quick one's END leaves the waited frame out of Total.
    EXPECT_EQ(
        LinesWith(
            "RunActions: InvokeOnChangeConsentAgreeAsync: END 1: Elapsed: 00:00:00, Total: 00:00:00.3000000")
            .size(),
        1u);
    // The outer runner saw the slow step and the inner frame: it yields before step 2.
    EXPECT_EQ(LinesWith("RunActions: InitAsync: 2: overtime: 00:00:00.3166667").size(), 1u);
    // 0.3166667 is the slow listener's 0.3 plus one frame of about 0.0166667. The frame that the
    // outer runner itself waits is left out; with it Total would be near 0.3333333.
    EXPECT_EQ(LinesWith("RunActions: InitAsync: END 2: Elapsed: 00:00:00, Total: 00:00:00.3166667").size(),
              1u);
    // One yield in each of the two runners: the budget starts anew after a yield, so the later
    // steps stay within it.
    EXPECT_EQ(LinesWith("overtime").size(), 2u);
}

// A zero fraction is left out, and days go in front with a dot. 3725.5 is 3600 + 2 * 60 + 5.5,
// hence 01:02:05.5000000; 90000 is 86400 + 3600, one day and one hour.
TEST(AsyncUtilityText, TimeSpansUseHoursMinutesSecondsAndSevenDigits) {
    EXPECT_EQ(AsyncUtility::TimeSpanText(0), "00:00:00");
    EXPECT_EQ(AsyncUtility::TimeSpanText(0.3), "00:00:00.3000000");
    EXPECT_EQ(AsyncUtility::TimeSpanText(3725.5), "01:02:05.5000000");
    EXPECT_EQ(AsyncUtility::TimeSpanText(90000), "1.01:00:00");
}

TEST_F(InitAsyncTest, CompletionHandlersStartedWithoutWaitingStopAtAnEscapedFailure) {
    auto log = std::make_shared<std::vector<std::string>>();
    Platform::AddOnCompleteInitialize([log](ProgressReporter p) { return SlowHandler(1, p, log, "a"); }, "H",
                                      "a");
    // This lambda has no co_await, so it is an ordinary function: the exception leaves the call
    // itself instead of being stored in a task.
    Platform::AddOnCompleteInitialize(
        [](ProgressReporter) -> engine::Task<void> { throw std::runtime_error("stop"); }, "H", "b");
    Platform::AddOnCompleteInitialize([log](ProgressReporter p) { return SlowHandler(1, p, log, "c"); }, "H",
                                      "c");
    EXPECT_EQ(Platform::InvokeOnCompleteInitialize(), TivraConstants::Fail);
    EXPECT_EQ(*log, (std::vector<std::string>{"a start"}));
    // Handler a was started before the failure and ends by itself on a later frame. Handler c was
    // not started, so it leaves no entry.
    pump_.Frames(2);
    EXPECT_EQ(*log, (std::vector<std::string>{"a start", "a end"}));
}

TEST_F(InitAsyncTest, PlainEventsAreRaisedOnRequest) {
    int resumed = 0;
    int asked = 0;
    Platform::OnEnterFromApplicationPause().Add([&] { ++resumed; });
    Platform::OnShowPushPermission().Add([&] { ++asked; });
    EXPECT_EQ(Platform::InvokeOnEnterFromApplicationPause(), TivraConstants::Success);
    EXPECT_EQ(Platform::ShowPushPermission(), TivraConstants::Success);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(asked, 1);
    Platform::OnEnterFromApplicationPause().Add([] { throw std::runtime_error("resume broke"); });
    EXPECT_EQ(Platform::InvokeOnEnterFromApplicationPause(), TivraConstants::Fail);
}

class BaseInterfaceListTest : public platform_testing::PlatformTest {};

TEST_F(BaseInterfaceListTest, KeepsOrderDuplicatesAndPassesExtraArguments) {
    TivraPlatform::BaseInterfaceList<int> list;
    list.Add(1);
    list.Add(2);
    list.Add(1);
    EXPECT_EQ(list.Remove(7), TivraConstants::Success);
    std::vector<std::string> seen;
    // Arguments after the callback are passed on behind the item, so item 1 gives 1:9.
    EXPECT_EQ(list.Traverse([&](int item, const std::string& a,
                                int b) { seen.push_back(std::to_string(item) + a + std::to_string(b)); },
                            std::string(":"), 9),
              TivraConstants::Success);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:9", "2:9", "1:9"}));
    // Remove takes out the first match and leaves a later duplicate: 1, 2, 1 becomes 2, 1.
    list.Remove(1);
    seen.clear();
    list.Traverse([&](int item) { seen.push_back(std::to_string(item)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "1"}));
}

TEST_F(BaseInterfaceListTest, AFailureOrAChangeDuringTheWalkEndsIt) {
    TivraPlatform::BaseInterfaceList<int> list;
    for (int i : {1, 2, 3}) list.Add(i);
    std::vector<int> seen;
    EXPECT_EQ(list.Traverse([&](int item) {
        seen.push_back(item);
        if (item == 2) throw std::runtime_error("updater broke");
    }),
              TivraConstants::Fail);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    seen.clear();
    // The change is noticed when the walk moves on: the callback finishes for item 1, and item 2
    // is not visited.
    EXPECT_EQ(list.Traverse([&](int item) {
        seen.push_back(item);
        list.Add(9);
    }),
              TivraConstants::Fail);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_TRUE(ForwardedContains("Collection was modified"));
}

}  // namespace
