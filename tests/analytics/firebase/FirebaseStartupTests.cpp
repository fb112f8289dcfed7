// Firebase's start-up: the store branches, the dependency check and its faults, and the
// ready gate that holds work handed in before the check ends.
#include <atomic>
#include <thread>

#include "tests/analytics/firebase/FirebaseFixture.h"

namespace firebase_test {
namespace {

using TivraModule::TivraConstants;

class FirebaseStartupTest : public FirebaseTest {};

// Work and property writes are handed in by turns and count together as four waiting steps. Once
// the check ends each kind has kept its own order: A before B, first before second.
TEST_F(FirebaseStartupTest, WorkHandedInBeforeTheCheckRunsAfterItPropertyWritesFirst) {
    std::vector<std::string> ran;
    StartUp();
    FirebaseInitializer::InvokeWithInitSafety([&] { ran.push_back("A"); });
    FirebaseInitializer::SetUserPropertyWithInitSafety("first", "1");
    FirebaseInitializer::InvokeWithInitSafety([&] { ran.push_back("B"); });
    FirebaseInitializer::SetUserPropertyWithInitSafety("second", "2");
    EXPECT_EQ(FirebaseInitializer::QueuedCount(), 4u);
    EXPECT_TRUE(ran.empty());
    // Cleared right before the check ends, so the list below holds only what the end of the check
    // brought about.
    FirebaseSdk::FirebaseAnalytics::ResetForTests();
    ASSERT_TRUE(Checked());
    EXPECT_TRUE(FirebaseInitializer::CheckAndFixedFirebase());
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
    std::vector<std::string> analytics;
    for (const auto& call : CallsTo("Analytics"))
        analytics.push_back(call.method + (call.args.empty() ? "" : ":" + call.args[0]));
    // The user id is set first, and the held properties follow it.
    EXPECT_EQ(analytics, (std::vector<std::string>{"SetUserId:vendor-1", "SetUserProperty:first",
                                                   "SetUserProperty:second"}));
    EXPECT_EQ(LinesWith("FirebaseInitializer.SetUserPropertyWithInitSafety::key: first, value: 1"), 1u);
    // Work handed in now runs at once.
    FirebaseInitializer::InvokeWithInitSafety([&] { ran.push_back("C"); });
    // Read without a frame in between: once the gate is open the step runs inside the call itself.
    EXPECT_EQ(ran.back(), "C");
    EXPECT_EQ(LinesWith("tivraplatform.firebase :: Init End"), 1u);
}

// Three outcomes: a store with a dependency check that passes, one that is ready without any
// check, and one that never becomes ready. In the last the waiting work is thrown away, not kept
// for later.
TEST_F(FirebaseStartupTest, TheStoreDecidesTheCheck) {
    struct Case {
        const char* store;
        bool checks;
        bool ready;
    };
    for (const Case& c :
         {Case{"GoogleStore", true, true}, Case{"AmazonStore", true, true}, Case{"AppleStore", false, true},
          Case{"LinuxStandAlone", false, false}, Case{"WindowsStore", false, false}}) {
        SCOPED_TRACE(c.store);
        ResetWorld();
        UseStore(c.store);
        // The waiting step refers to this local by reference, so the queue has to be empty before
        // the pass ends; the count at the bottom makes sure of it.
        bool ran = false;
        StartUp();
        FirebaseInitializer::InvokeWithInitSafety([&] { ran = true; });
        ASSERT_TRUE(Checked());
        EXPECT_EQ(!CallsTo("App", "CheckAndFixDependenciesAsync").empty(), c.checks);
        EXPECT_EQ(FirebaseInitializer::CheckAndFixedFirebase(), c.ready);
        EXPECT_EQ(ran, c.ready);
        bool later = false;
        FirebaseInitializer::InvokeWithInitSafety([&] { later = true; });
        EXPECT_EQ(later, c.ready) << "after a failed check nothing runs, later either";
        EXPECT_EQ(FirebaseInitializer::QueuedCount(), 0u);
    }
}

TEST_F(FirebaseStartupTest, TheCheckStartsFiveFramesAfterTheBackEndStep) {
    FirebaseInitializer::BeforeSceneLoad();
    TivraPlatform::Platform::InitBAAS().Raise();
    int frames = 0;
    // The call is looked for before each frame, so the count is the number of frames that passed
    // until it came. The limit of 20 ends the loop if it never comes, and the comparison then
    // fails.
    while (CallsTo("App", "CheckAndFixDependenciesAsync").empty() && frames < 20) {
        pump_.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, FirebaseInitializer::DelayInitFrames);
}

// Every case ends the check as failed, with a single failure line. They differ in what is said
// about an exception: two have a wording of their own, while an invalid operation and an
// unavailable dependency mention none.
TEST_F(FirebaseStartupTest, AFaultedOrUnavailableCheckFails) {
    struct Case {
        const char* fault;
        FirebaseSdk::DependencyStatus status;
        const char* line;  // expected once, or null: none of the exception lines
    };
    using FirebaseSdk::DependencyStatus;
    for (const Case& c :
         {Case{"other", DependencyStatus::Available, "Firebase Initialize Exception(not invalid): "},
          Case{"invalid_operation", DependencyStatus::Available, nullptr},
          Case{"", DependencyStatus::UnavailableMissing, nullptr},
          Case{"start", DependencyStatus::Available, "Firebase Initialize Exception: "}}) {
        SCOPED_TRACE(c.fault);
        ResetWorld();
        console_ = std::make_unique<testing_support::CapturingConsole>();
        Script([&](FirebaseSdk::StandInSettings& s) {
            s.dependencyFault = c.fault;
            s.dependencyStatus = c.status;
        });
        StartUp();
        ASSERT_TRUE(Checked());
        EXPECT_FALSE(FirebaseInitializer::CheckAndFixedFirebase());
        EXPECT_EQ(LinesWith("FirebaseInitializer.OnFailInitialize::"), 1u);
        // The text stops before the point where the two wordings part, so it counts either of
        // them; a zero rules out both.
        EXPECT_EQ(LinesWith("Firebase Initialize Exception"), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(LinesWith(c.line), 1u);
        }
    }
}

// Five steps more than the bound are handed in. Each of the last five pushes out the oldest, so
// the queue stays at the bound and that many steps run.
TEST_F(FirebaseStartupTest, TheGateHoldsAtMostItsBoundAndSaysHowManyWereDropped) {
    int ran = 0;
    StartUp();
    for (std::size_t i = 0; i < FirebaseInitializer::MaxQueuedSteps + 5; ++i)
        FirebaseInitializer::InvokeWithInitSafety([&] { ++ran; });
    EXPECT_EQ(FirebaseInitializer::QueuedCount(), FirebaseInitializer::MaxQueuedSteps);
    // Five drops give a single warning; the total comes in one line after the check.
    EXPECT_EQ(LinesWith("the oldest are dropped"), 1u);
    ASSERT_TRUE(Checked());
    EXPECT_EQ(ran, static_cast<int>(FirebaseInitializer::MaxQueuedSteps));
    EXPECT_EQ(LinesWith("5 waiting steps were dropped"), 1u);
}

// 100 steps wait before the check and 400 come from a second thread, which makes 500 runs if none
// is lost or doubled. The sum also needs the queue's bound to be large enough for all that wait at
// once, since the gate drops what exceeds it.
TEST_F(FirebaseStartupTest, HandInsFromAnotherThreadWhileTheGateDrainsEachRunOnce) {
    // Atomic because steps may run on either thread: a step handed in once the gate is open runs
    // on the thread that hands it in.
    std::atomic<int> ran{0};
    std::atomic<bool> go{false};
    StartUp();
    for (int i = 0; i < 100; ++i) FirebaseInitializer::InvokeWithInitSafety([&] { ++ran; });
    std::thread other([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 400; ++i) FirebaseInitializer::InvokeWithInitSafety([&] { ++ran; });
    });
    // Lets the second thread loose just before the check is run to its end, so its hand-ins can
    // meet the queue while it is being emptied.
    go = true;
    ASSERT_TRUE(Checked());
    // The total is final only when the second thread has made its last hand-in.
    other.join();
    EXPECT_EQ(ran.load(), 500);
    EXPECT_EQ(FirebaseInitializer::QueuedCount(), 0u);
}

// Agreed grants, NotRequired and Obtained leave things as they are, and the other seven results
// deny. The four consent types are set together in one call with the same value.
TEST_F(FirebaseStartupTest, UmpResultsSetTheFourConsentTypesOnceTheCheckEnded) {
    using Consent::UmpStatusType;
    struct Case {
        UmpStatusType status;
        const char* expected;  // null: unchanged
    };
    const std::vector<Case> cases = {
        {UmpStatusType::Agreed, "Granted"},     {UmpStatusType::NotRequired, nullptr},
        {UmpStatusType::Obtained, nullptr},     {UmpStatusType::NoInstance, "Denied"},
        {UmpStatusType::BeforeLoad, "Denied"},  {UmpStatusType::UpdateError, "Denied"},
        {UmpStatusType::LoadError, "Denied"},   {UmpStatusType::ShowError, "Denied"},
        {UmpStatusType::ReadyToShow, "Denied"}, {UmpStatusType::Rejected, "Denied"},
    };
    StartUp();
    Consent::UmpHelper::OnChangeConsent().Raise({UmpStatusType::Agreed, ""});
    // Gives a call that does not wait for the check the frames to show itself.
    pump_.Frames(3);
    EXPECT_TRUE(CallsTo("Analytics", "SetConsent").empty()) << "waits for the end of the check";
    ASSERT_TRUE(Checked());
    // The result raised before the check is not lost. It has to be through before the cases start,
    // or it would count as a call of the first one.
    ASSERT_TRUE(RunUntil([&] { return !CallsTo("Analytics", "SetConsent").empty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(Consent::UmpStatusName(c.status));
        const std::size_t before = CallsTo("Analytics", "SetConsent").size();
        Consent::UmpHelper::OnChangeConsent().Raise({c.status, ""});
        // A raised result may need a frame to reach the SDK.
        pump_.Frames(2);
        auto calls = CallsTo("Analytics", "SetConsent");
        if (!c.expected) {
            EXPECT_EQ(calls.size(), before);
            continue;
        }
        ASSERT_EQ(calls.size(), before + 1);
        const std::string s = c.expected;
        EXPECT_EQ(calls.back().args,
                  (std::vector<std::string>{"AdStorage=" + s, "AdUserData=" + s, "AdPersonalization=" + s,
                                            "AnalyticsStorage=" + s}));
    }
}

TEST_F(FirebaseStartupTest, CollectionFollowsTheTermsOnlyInAConsentCountry) {
    for (const char* country : {"US", "DE"}) {
        SCOPED_TRACE(country);
        ResetWorld();
        device_->country = country;
        // Saved before the start, which takes its first value from it.
        engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
        StartUp();
        ASSERT_TRUE(Checked());
        TivraPlatform::Platform::InvokeOnChangeConsentAgree(TivraPlatform::CONSENT::TOS_Agreed, false);
        TivraPlatform::Platform::InvokeOnChangeConsentAgree(TivraPlatform::CONSENT::Targeting_Ads_Agreed,
                                                            true);
        std::vector<std::string> set;
        for (const auto& call : CallsTo("Analytics", "SetAnalyticsCollectionEnabled"))
            set.push_back(call.args[0]);
        if (std::string(country) == "US")
            EXPECT_TRUE(set.empty());
        else
            EXPECT_EQ(set, (std::vector<std::string>{"true", "false", "true"}));
    }
}

TEST_F(FirebaseStartupTest, TheInstanceIdComesFromTheSdkAndIsEmptyOnAmazon) {
    FirebaseInitializer::BeforeSceneLoad();
    // Only the type has been chosen, no start was made: the id does not wait for the check.
    auto id = FirebaseInitializer::GetAnalyticsInstanceIdAsync();
    ASSERT_TRUE(RunUntil([&] { return id.IsCompleted(); }));
    EXPECT_EQ(id.Result(), "standin-analytics-instance");
    UseStore("AmazonStore");
    auto none = FirebaseInitializer::GetAnalyticsInstanceIdAsync();
    // On this store the task is complete as soon as it is returned, with no frame run.
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_EQ(none.Result(), "");
}

}  // namespace
}  // namespace firebase_test
