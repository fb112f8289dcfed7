// The age check: the answer table over the stand-in and over the Java side, the order faults,
// the Android call chain, and the iOS message.
#include <fstream>

#include "consent/AgeSignals.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/core/Resources.h"
#include "platform/config/ConfigurationTable.h"
#include "sdk/agesignals/AgeSignalsClient.h"
#include "tests/consent/ConsentFlowWorld.h"
#include "tests/support/TempFolder.h"

namespace {

using Consent::AgeSignalUnknownReason;
using Consent::AndroidAgeSignalStatus;
using Consent::Controllers;
using Consent::IOSAgeDeclaration;
using engine::FakeJavaSide;

// Feeds store answers into the age check and compares the lines the listener heard, the flags on
// Controllers and the events sent. The base fixture clears the shared static state, the
// parameterised one picks a backend and delivers answers through it, and the plain tests choose
// their own backend or none. A check goes from CheckAge to a callback that is queued, and the
// flags and the listener change only once a frame has been pumped. The iOS message is the
// exception: it is handled within the call. Since the state is static, the resets around each test
// keep one test's answers out of the next.
struct RecordingListener final : Consent::IAgeSignalsListener {
    // One text line per callback, in order of arrival, so a single vector comparison checks the
    // callback, its arguments, the order and that nothing extra was heard.
    std::vector<std::string> heard;
    void OnVerified() override { heard.push_back("OnVerified"); }
    void OnSupervised(int lower, int upper, AndroidAgeSignalStatus status,
                      IOSAgeDeclaration declaration) override {
        heard.push_back("OnSupervised " + std::to_string(lower) + " " + std::to_string(upper) + " " +
                        Consent::EnumName(status) + " " + Consent::EnumName(declaration));
    }
    void OnUnknown(AgeSignalUnknownReason reason) override {
        heard.push_back(std::string("OnUnknown ") + Consent::EnumName(reason));
    }
    void OnError(const std::string& message) override { heard.push_back("OnError " + message); }
};

class AgeSignalsWorld : public consent_test::ConsentFlowWorld {
  protected:
    void SetUp() override {
        ConsentFlowWorld::SetUp();
        Controllers::ResetForTests();
        AgeSignals::StandIn::ResetForTests();
        // With no delay the answer comes quickly but still asynchronously, so tests must call
        // WaitForCallbacks before they rely on it.
        AgeSignals::StandIn::Configure([](auto& s) { s.delayMs = 0; });
        // BR is the locale the tests register as a target, so answers count unless a test switches
        // the region.
        device_->region = "BR";
    }
    void TearDown() override {
        // The order matters: first let outstanding callbacks arrive, then run the frames that
        // carry out what they queued, and only then reset. Otherwise a late answer could land in
        // state that was already cleared for the next test.
        AgeSignals::StandIn::WaitForCallbacks();
        pump_.Frames(2);
        // Takes the fake Java side away again, so a test that installs none really runs without a
        // Java runtime.
        engine::JavaBridge::Install(nullptr);
        Controllers::ResetForTests();
        AgeSignals::StandIn::ResetForTests();
        ConsentFlowWorld::TearDown();
    }
    void Region(const std::string& region) {
        device_->region = region;
        // The reset comes first and the device is set again after it, so that later calls ask
        // device_ with its new region.
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(device_);
    }
    // The fixture shares ownership, so the heard lines can still be read when Controllers no
    // longer holds the listener.
    std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
};

// One answer of the store, as each backend gets it.
struct Answer {
    const char* method;  // the callback interface's method
    engine::JavaArgs args;
};

class AgeAnswerTest : public AgeSignalsWorld, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        AgeSignalsWorld::SetUp();
        if (Bridge()) {
            // The fake has to be in place before Init and SetListener, because the Android backend
            // looks up its class and makes its proxy through the installed bridge.
            fake_ = std::make_shared<FakeJavaSide>();
            engine::JavaBridge::Install(fake_);
            Controllers::SetBackend(std::make_shared<Consent::AndroidAgeSignalsBackend>());
        } else {
            Controllers::SetBackend(std::make_shared<Consent::StandInAgeSignalsBackend>());
        }
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a backend that did not start.
        ASSERT_EQ(Controllers::Init(), TivraModule::TivraConstants::Success);
        Controllers::SetTargetLocales({"BR"});
        Controllers::SetListener(listener_);
    }
    // GetParam is a const char*, so it is turned into a string first; comparing the pointers would
    // compare addresses, not text.
    bool Bridge() const { return std::string(GetParam()) == "bridge"; }
    // The store's answer to one check, taken in on the main thread.
    void Deliver(const Answer& a) {
        if (Bridge()) {
            Controllers::CheckAge(18);
            fake_->InvokeProxyOnThread(fake_->LastProxy(Controllers::callbackInterface), a.method, a.args);
        } else {
            AgeSignals::StandIn::Configure([&](AgeSignals::StandInSettings& s) {
                const std::string m = a.method;
                // Anything but the three known names becomes "error", so a misspelt method name
                // shows up here as an error answer.
                s.answer = m == "onVerified"     ? "verified"
                           : m == "onSupervised" ? "supervised"
                           : m == "onUnknown"    ? "unknown"
                                                 : "error";
                if (m == "onSupervised") {
                    s.ageLower = a.args[0].AsInt();
                    s.ageUpper = a.args[1].AsInt();
                    s.status = a.args[2].AsString();
                } else if (m == "onUnknown") {
                    s.reason = a.args[0].AsString();
                } else if (m == "onError") {
                    // Both a missing argument and a Java null become nullopt. The empty test has
                    // to come first, since args[0] does not exist in an empty list.
                    s.errorMessage = a.args.empty() || a.args[0].IsNull()
                                         ? std::nullopt
                                         : std::optional(a.args[0].AsString());
                }
            });
            Controllers::CheckAge(18);
            // A failed ASSERT leaves only this helper, not the calling test, which goes on to its
            // own checks.
            ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
        }
        // The answer has only been queued so far; these frames run it on the main thread.
        RunFrames(2);
    }
    std::shared_ptr<FakeJavaSide> fake_;
};

TEST_P(AgeAnswerTest, VerifiedIsNotSupervisedAndSendsNothing) {
    Deliver({"onVerified", {}});
    EXPECT_FALSE(Controllers::IsSupervised());
    // Two flags are needed because IsSupervised is false both before an answer and after a
    // verified one; only the completed flag tells them apart.
    EXPECT_TRUE(Controllers::IsAgeCheckCompleted());
    EXPECT_EQ(listener_->heard, std::vector<std::string>{"OnVerified"});
    EXPECT_FALSE(Sent("AgeSignals"));
}

// The region decides whether the answer counts, and the profile country affects only the event. BR
// with ZZ is still supervised but sends nothing, while US turns the same 13 to 15 answer into
// NotEligible. The "br" row shows that letter case does not matter and that an empty profile
// country does not stop the event.
TEST_P(AgeAnswerTest, SupervisedCountsOnlyInATargetLocale) {
    struct Case {
        const char* region;
        const char* profileCountry;
        bool supervised;
        // The values expected under "AgeSignals"; an empty list means the event must not be sent.
        std::vector<std::string> event;
        std::string heard;
    };
    for (const Case& c :
         {Case{"BR", "BR", true, {"OnSupervised", "BothTarget"}, "OnSupervised 13 15 SUPERVISED Unknown"},
          Case{"br", "", true, {"OnSupervised", "BothTarget"}, "OnSupervised 13 15 SUPERVISED Unknown"},
          Case{"BR", "ZZ", true, {}, "OnSupervised 13 15 SUPERVISED Unknown"},
          Case{"US", "US", false, {"OnSupervised", "StoreTarget"}, "OnUnknown NotEligible"}}) {
        SCOPED_TRACE(std::string(c.region) + "/" + c.profileCountry);
        Region(c.region);
        engine::PlayerPrefs::SetString("Profile.country", c.profileCountry);
        // The rows share one recorder and one listener, so both are emptied or the exact
        // comparisons would also see earlier rows.
        recorder_->events.clear();
        listener_->heard.clear();
        Deliver({"onSupervised", {std::int32_t{13}, std::int32_t{15}, "SUPERVISED", "id", "2026-01-01"}});
        // The US row comes after three supervised ones, so its false shows that the flag is
        // lowered again and not merely left unset.
        EXPECT_EQ(Controllers::IsSupervised(), c.supervised);
        EXPECT_EQ(EventValues("AgeSignals"), c.event);
        EXPECT_EQ(listener_->heard, std::vector<std::string>{c.heard});
    }
}

TEST_P(AgeAnswerTest, UnknownReasonsAndErrorsAreNotSupervised) {
    // The reason arrives as text, here the number form, and "5" is heard as Declared.
    Deliver({"onUnknown", {"5"}});
    Deliver({"onError", {nullptr}});
    Deliver({"onError", {"store down"}});
    // Nothing is cleared between the three answers, so this also checks their order. The null
    // message is replaced by "Unknown Error".
    EXPECT_EQ(listener_->heard, (std::vector<std::string>{"OnUnknown Declared", "OnError Unknown Error",
                                                          "OnError store down"}));
    EXPECT_FALSE(Controllers::IsSupervised());
    // An error also completes the check; callers must not read "completed" as "the store gave an
    // age".
    EXPECT_TRUE(Controllers::IsAgeCheckCompleted());
}

TEST_P(AgeAnswerTest, AnAnswerChangesNothingUntilTheMainThreadRanIt) {
    if (Bridge()) {
        Controllers::CheckAge(18);
        fake_->InvokeProxyOnThread(fake_->LastProxy(Controllers::callbackInterface), "onSupervised",
                                   {std::int32_t{10}, std::int32_t{12}, "SUPERVISED", "", ""});
    } else {
        AgeSignals::StandIn::Configure([](auto& s) { s.answer = "supervised"; });
        Controllers::CheckAge(18);
        // Waiting here proves that the answer has already arrived, so the false flags below are
        // due to the queue and not to a slow callback.
        ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
    }
    EXPECT_FALSE(Controllers::IsSupervised());
    EXPECT_FALSE(Controllers::IsAgeCheckCompleted());
    // One frame is enough to run the queued answer.
    pump_.Frame();
    EXPECT_TRUE(Controllers::IsSupervised());
}

// The parameter becomes the last part of the test name, which may hold only letters, digits and
// underscores; hence "standin" without a hyphen.
INSTANTIATE_TEST_SUITE_P(Backends, AgeAnswerTest, ::testing::Values("standin", "bridge"),
                         [](const auto& info) { return std::string(info.param); });

// Sets no backend, locales or listener, so each test below states exactly the steps it depends on.
class AgeSignalsTest : public AgeSignalsWorld {};

TEST_F(AgeSignalsTest, StatusTextsAndUnknownReasonsMapAsTheStoreNamesThem) {
    using P = Consent::ProxyCallback;
    EXPECT_EQ(P::GetUserStatus("SUPERVISED"), AndroidAgeSignalStatus::SUPERVISED);
    EXPECT_EQ(P::GetUserStatus("SUPERVISED_APPROVAL_DENIED"),
              AndroidAgeSignalStatus::SUPERVISED_APPROVAL_DENIED);
    // The casts pin the numeric values too, so reordering the enum fails here even though the
    // names still match.
    EXPECT_EQ(static_cast<int>(P::GetUserStatus("SUPERVISED_APPROVAL_DENIED")), 2);
    EXPECT_EQ(static_cast<int>(P::GetUserStatus("UNKNOWN")), 4);
    // A text that is not recognised gets the same value as "UNKNOWN", 4, and raises no error.
    EXPECT_EQ(static_cast<int>(P::GetUserStatus("anything")), 4);
    struct Case {
        const char* text;
        AgeSignalUnknownReason reason;
    };
    // A reason may come as a number or a name, and names match by exact case: "DECLARED" is
    // Declared, but "declared" is Other. An empty text is also Other, not Unknown.
    for (const Case& c :
         {Case{"4", AgeSignalUnknownReason::Unknown}, Case{"UNKNOWN", AgeSignalUnknownReason::Unknown},
          Case{"5", AgeSignalUnknownReason::Declared}, Case{"DECLARED", AgeSignalUnknownReason::Declared},
          Case{"NOT_ELIGIBLE", AgeSignalUnknownReason::NotEligible},
          Case{"declared", AgeSignalUnknownReason::Other}, Case{"", AgeSignalUnknownReason::Other}})
        EXPECT_EQ(P::GetUnknownReason(c.text), c.reason) << c.text;
}

TEST_F(AgeSignalsTest, TheCompletionEventFiresForTheFirstAnswerAndForEachChange) {
    std::vector<bool> fired;
    Controllers::OnAgeCheckCompleted().Add([&](bool supervised) { fired.push_back(supervised); });
    // The first false fires because no answer was known yet, the second is silent, the first true
    // fires as a change and the second is silent: four calls, two events.
    Controllers::SetIsSupervised(false);
    Controllers::SetIsSupervised(false);
    Controllers::SetIsSupervised(true);
    Controllers::SetIsSupervised(true);
    EXPECT_EQ(fired, (std::vector<bool>{false, true}));
}

TEST_F(AgeSignalsTest, WithoutAListenerOnlyTheFlagsChange) {
    Controllers::SetBackend(std::make_shared<Consent::StandInAgeSignalsBackend>());
    Controllers::Init();
    Controllers::SetListener(nullptr);
    AgeSignals::StandIn::Configure([](auto& s) { s.answer = "error"; });
    Controllers::CheckAge(18);
    ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
    RunFrames(2);
    EXPECT_TRUE(Controllers::IsAgeCheckCompleted());
    EXPECT_FALSE(Controllers::IsSupervised());
}

TEST_F(AgeSignalsTest, OrderFaultsAreLoggedAndAskNothing) {
    auto fake = std::make_shared<FakeJavaSide>();
    engine::JavaBridge::Install(fake);
    Controllers::SetBackend(std::make_shared<Consent::AndroidAgeSignalsBackend>());
    // Neither Init nor SetListener has run, and the missing callback is the fault that gets
    // reported.
    Controllers::CheckAge(18);
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning, "Callback not registered. Call SetListener first."));

    // Without the Java class Init cannot make its object, so it returns Fail with a warning and
    // IsInit stays false.
    fake->RemoveClass(Controllers::ageSignalsClass);
    EXPECT_EQ(Controllers::Init(), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "AgeSignalControllers Init failed"));
    EXPECT_FALSE(Controllers::IsInit());
    Controllers::SetListener(listener_);
    Controllers::CheckAge(18);
    // The listener is now set, so the check gets past the callback test and stops at the failed
    // Init. The Korean text says that the method name is wrong.
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "메서드 이름이 잘못되었습니다."));
    // Counts over the whole test, so it covers both refused checks.
    EXPECT_EQ(fake->CountCalls(Controllers::ageSignalsClass, "checkAgeSignalsAndroid"), 0u);
}

TEST_F(AgeSignalsTest, AFailedProxyKeepsNoListener) {
    Controllers::SetBackend(std::make_shared<Consent::AndroidAgeSignalsBackend>());
    Controllers::SetListener(listener_);  // no Java side: the proxy cannot be made
    // The bridge's own error text is appended to the "SetListener Failed" prefix and logged as a
    // warning; no exception reaches the caller.
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning, "SetListener Failed JavaBridge: no Java runtime"));
    EXPECT_EQ(Controllers::Listener(), nullptr);
}

TEST_F(AgeSignalsTest, TheAndroidCallChainAndAPendingJavaException) {
    auto fake = std::make_shared<FakeJavaSide>();
    engine::JavaBridge::Install(fake);
    Controllers::SetBackend(std::make_shared<Consent::AndroidAgeSignalsBackend>());
    // The Java call returns with an exception still pending, as JNI does it: C++ does not stop by
    // itself and has to look for the exception after the call.
    fake->ScriptPendingException(Controllers::ageSignalsClass, "checkAgeSignalsAndroid",
                                 "java.lang.IllegalStateException");
    // The logged error is put together from two Java calls, the throwable's toString and
    // Log.getStackTraceString, joined by a line break.
    fake->Script("java.lang.IllegalStateException", "toString",
                 engine::JavaValue("java.lang.IllegalStateException: boom"));
    fake->Script("android.util.Log", "getStackTraceString",
                 engine::JavaValue("\tat AgeSignals.check(AgeSignals.java:7)"));
    ASSERT_EQ(Controllers::Init(), TivraModule::TivraConstants::Success);
    Controllers::SetListener(listener_);
    Controllers::CheckAge(18);

    auto made = fake->CallsTo(Controllers::ageSignalsClass, FakeJavaSide::kConstructor);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args, (engine::JavaArgs{fake->Activity()}));
    auto lookup = fake->CallsTo(Controllers::ageSignalsClass, "GetMethodID");
    ASSERT_EQ(lookup.size(), 1u);
    // JNI finds a method by name and signature together, so a change to either on one side alone
    // breaks the lookup.
    EXPECT_EQ(lookup[0].args, (engine::JavaArgs{"checkAgeSignalsAndroid", Controllers::androidSignature}));
    auto check = fake->CallsTo(Controllers::ageSignalsClass, "checkAgeSignalsAndroid");
    ASSERT_EQ(check.size(), 1u);
    // The proxy made by SetListener is the call's only argument; it is how the answer finds its
    // way back.
    EXPECT_EQ(check[0].args, (engine::JavaArgs{fake->LastProxy(Controllers::callbackInterface)}));

    // JNI allows hardly any calls while an exception is pending, so it has to be cleared before
    // the next ones.
    EXPECT_FALSE(fake->PendingException()) << "cleared";
    EXPECT_TRUE(console_->Contains(
        engine::LogType::Error,
        "java.lang.IllegalStateException: boom\n\tat AgeSignals.check(AgeSignals.java:7)"));
    auto text = fake->CallsTo("java.lang.IllegalStateException", "toString");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_TRUE(fake->IsReleased(text[0].object)) << "the throwable's reference is released";
}

TEST_F(AgeSignalsTest, OnTheAmazonStoreTheAmazonMethodWithItsPathAndAuthority) {
    testing_support::TempFolder assets("age-assets");
    assets.Write("tivraplatform.configuration.json",
                 R"({"bundle":"com.korvane.hexmerge","storeType":"AmazonStore"})");
    // The root is moved, loaded assets are dropped and the configuration store is reset, so that
    // the table is read anew from the temporary folder and storeType becomes AmazonStore.
    engine::Resources::SetRoot(assets.root());
    engine::Resources::UnloadUnusedAssets();
    TivraPlatform::ConfigurationTableStore::ResetForTests();
    auto fake = std::make_shared<FakeJavaSide>();
    engine::JavaBridge::Install(fake);
    Controllers::SetBackend(std::make_shared<Consent::AndroidAgeSignalsBackend>());
    Controllers::Init();
    Controllers::SetListener(listener_);
    Controllers::CheckAge(18);
    auto lookup = fake->CallsTo(Controllers::ageSignalsClass, "GetMethodID");
    ASSERT_EQ(lookup.size(), 1u);
    EXPECT_EQ(lookup[0].args, (engine::JavaArgs{"checkAgeSignalsAmazon", Controllers::amazonSignature}));
    auto check = fake->CallsTo(Controllers::ageSignalsClass, "checkAgeSignalsAmazon");
    ASSERT_EQ(check.size(), 1u);
    // The Amazon form takes two more arguments after the proxy, the path and the authority.
    EXPECT_EQ(check[0].args, (engine::JavaArgs{fake->LastProxy(Controllers::callbackInterface),
                                               "/getUserAgeData", "amzn_appstore"}));

    // The stand-in's Amazon form records the same.
    Controllers::ResetForTests();
    // The Amazon configuration is still in force, so only Controllers had to be reset to swap the
    // backend.
    Controllers::SetBackend(std::make_shared<Consent::StandInAgeSignalsBackend>());
    Controllers::Init();
    Controllers::SetListener(listener_);
    Controllers::CheckAge(18);
    auto checks = AgeSignals::StandIn::Checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].amazon);
    EXPECT_EQ(checks[0].path, "/getUserAgeData");
    EXPECT_EQ(checks[0].authority, "amzn_appstore");
    // Root, loaded assets and configuration store are shared by the whole process, so all three go
    // back to the shipped assets for later tests.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::Resources::UnloadUnusedAssets();
    TivraPlatform::ConfigurationTableStore::ResetForTests();
}

TEST_F(AgeSignalsTest, TheIOSMessageAsPlainInput) {
    Controllers::SetTargetLocales({"BR"});
    using Consent::AgeiOSListener;
    // AgeiOSListener has a listener of its own; until one is set, a message is dropped and not
    // even the completed flag changes.
    AgeiOSListener::ResponseAgeRange(R"({"lowerBound":"13"})");
    EXPECT_FALSE(Controllers::IsAgeCheckCompleted()) << "no callback: ignored";
    AgeiOSListener::SetListener(listener_);
    struct Case {
        const char* region;
        const char* message;
        std::string heard;
        bool supervised;
    };
    // A lower bound of 18 without an upper one is verified, while 13 to 15 is supervised in BR and
    // NotEligible in US. The Android status stays UNKNOWN in the supervised row, and a reason of
    // "Other" is heard as Unknown.
    for (const Case& c :
         {Case{"BR", R"({"error":"denied by parent"})", "OnError denied by parent", false},
          Case{"BR", R"({"lowerBound":"18"})", "OnVerified", false},
          Case{"BR", R"({"lowerBound":"13","upperBound":"15","ageRangeDeclaration":"guardiandeclared"})",
               "OnSupervised 13 15 UNKNOWN GuardianDeclared", true},
          Case{"US", R"({"lowerBound":"13","upperBound":"15"})", "OnUnknown NotEligible", false},
          Case{"BR", R"({"invalid":"NotEligible"})", "OnUnknown NotEligible", false},
          Case{"BR", R"({"invalid":"DeclinedSharing"})", "OnUnknown DeclinedSharing", false},
          Case{"BR", R"({"invalid":"Other"})", "OnUnknown Unknown", false}}) {
        SCOPED_TRACE(c.message);
        Region(c.region);
        listener_->heard.clear();
        AgeiOSListener::ResponseAgeRange(c.message);
        // No frame is pumped here: the iOS path calls the listener before ResponseAgeRange
        // returns.
        EXPECT_EQ(listener_->heard, std::vector<std::string>{c.heard});
        EXPECT_EQ(Controllers::IsSupervised(), c.supervised);
    }
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "AgeSignals invalid: Other"));
    listener_->heard.clear();
    AgeiOSListener::ResponseAgeRange("");
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Received empty message from iOS"));
    AgeiOSListener::ResponseAgeRange("{not json");
    // Neither the empty message nor the broken JSON reaches the listener; they leave only log
    // lines.
    EXPECT_TRUE(listener_->heard.empty());
    // At least two, for the unknown reason and the broken JSON; other rows are free to warn as
    // well.
    EXPECT_GE(console_->Count(engine::LogType::Warning), 2u);
}

}  // namespace
