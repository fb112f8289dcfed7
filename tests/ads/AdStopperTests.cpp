// The ad stopper over the fake Java side, the default screen lock and the promotion log.
#include <gtest/gtest.h>

#include <thread>

#include "ads/AdStopper.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Scheduler.h"
#include "tests/ads/AdTestWorld.h"

namespace {

using Ads::AdStopper;
using engine::FakeJavaSide;
using engine::JavaArgs;
using engine::JavaValue;

constexpr const char* kExt = AdStopper::ExtensionClass;

// Needs no destructor of its own, since AdTest::ResetAll removes the Java bridge and turns the
// Android flag off again.
class AdStopperTest : public ads_testing::AdTest {
  protected:
    AdStopperTest() {
        fake_ = std::make_shared<FakeJavaSide>();
        engine::JavaBridge::Install(fake_);
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    }
    // The extension's completion report, as the device sends it.
    void Report() {
        // The message only queues the report; the frame that follows delivers it on the main
        // thread.
        fake_->SendMessage("AdStopperCallbackReceiver", "OnStopAdsComplete", "");
        pump_.Frame();
    }
    std::shared_ptr<FakeJavaSide> fake_;
};

TEST_F(AdStopperTest, StopAdsPreparesThenStopsWithTheArgumentsOfTheTable) {
    const JavaValue activity(fake_->Activity());
    struct Case {
        int delay;
        bool callback;
        JavaArgs expected;
    };
    // A delay of 0 drops the delay argument altogether. Without a callback, a delayed request
    // passes two empty values in the places of receiver and method, while an immediate one passes
    // the activity alone.
    const Case cases[] = {
        {5, true, {activity, 5, "AdStopperCallbackReceiver", "OnStopAdsComplete"}},
        {5, false, {activity, 5, JavaValue(), JavaValue()}},
        {0, true, {activity, "AdStopperCallbackReceiver", "OnStopAdsComplete"}},
        {0, false, {activity}},
    };
    for (const Case& c : cases) {
        // The fake keeps its calls across the cases, so each case looks only at the two added
        // after this point.
        std::size_t before = fake_->Calls().size();
        std::function<void()> done;
        // Otherwise done stays an empty function, which is how a request without a callback is
        // made.
        if (c.callback) done = [] {};
        EXPECT_EQ(AdStopper::StopAds(c.delay, done), TivraModule::TivraConstants::Success);
        auto calls = fake_->Calls();
        ASSERT_EQ(calls.size(), before + 2) << c.delay << c.callback;
        EXPECT_EQ(calls[before].className, kExt);
        EXPECT_EQ(calls[before].method, "prepareForAdShow");
        EXPECT_EQ(calls[before].args, JavaArgs{activity});
        EXPECT_EQ(calls[before + 1].method, "stopAds");
        EXPECT_EQ(calls[before + 1].args, c.expected) << c.delay << c.callback;
    }
    AdStopper::StopAdsImmediately();
    // The same arguments as the table's last row, no delay and no callback.
    EXPECT_EQ(fake_->Calls().back().args, JavaArgs{activity});
}

TEST_F(AdStopperTest, OnlyTheLastCallbackRunsAndOnlyOnce) {
    std::vector<std::string> ran;
    AdStopper::StopAds(60, [&] { ran.push_back("first"); });
    // Replaces the pending callback instead of queueing behind it. Of the two reports below, the
    // first runs "second" and the second finds nothing left.
    AdStopper::StopAds(60, [&] { ran.push_back("second"); });
    EXPECT_NE(engine::GameObject::Find("AdStopperCallbackReceiver"), nullptr);
    EXPECT_TRUE(ran.empty());
    Report();
    Report();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    // A request without a callback keeps nothing to run.
    AdStopper::StopAds(60, nullptr);
    Report();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(AdStopperTest, TheReportArrivesOnTheMainThreadFromAnyThread) {
    int ran = 0;
    // A plain int is enough: the callback runs inside the frame on this thread, and join has
    // already ended the sending thread.
    AdStopper::StopAds(60, [&] { ++ran; });
    std::thread device([&] { fake_->SendMessage("AdStopperCallbackReceiver", "OnStopAdsComplete", ""); });
    device.join();
    EXPECT_EQ(ran, 0) << "not on the device's thread";
    pump_.Frame();
    EXPECT_EQ(ran, 1);
}

TEST_F(AdStopperTest, WithoutAnActivityNothingHappens) {
    int ran = 0;
    // With an empty activity the request stops early: no Java call, no receiver object, and a
    // report sent anyway finds no callback to run.
    fake_->SetActivity({});
    AdStopper::StopAds(60, [&] { ++ran; });
    EXPECT_TRUE(fake_->Calls().empty());
    EXPECT_EQ(engine::GameObject::Find("AdStopperCallbackReceiver"), nullptr);
    Report();
    EXPECT_EQ(ran, 0);

    // Away from Android there is no activity either.
    fake_->SetActivity(fake_->NewObject(FakeJavaSide::kActivityClass));
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    AdStopper::StopAds(60, [&] { ++ran; });
    EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(AdStopperTest, AJavaFailureIsWrittenToTheConsoleAndGoesNoFurther) {
    // Both calls are made to fail, which shows that a failed preparation does not keep stopAds
    // from being tried. The caller still gets Success, so the console is where the failures
    // appear.
    fake_->ScriptThrow(kExt, "prepareForAdShow", "no such class");
    fake_->ScriptThrow(kExt, "stopAds", "no such method");
    EXPECT_EQ(AdStopper::StopAds(60, [] {}), TivraModule::TivraConstants::Success);
    // Both lines share the same leading text, so only the Java message tells them apart.
    EXPECT_EQ(Count("안드로이드 클래스를 찾을 수 없습니다: no such class"), 1u);
    EXPECT_EQ(Count("안드로이드 클래스를 찾을 수 없습니다: no such method"), 1u);
}

TEST_F(AdStopperTest, TheDefaultScreenLockIsTheAppsScreenLock) {
    Ads::DefaultScreenLock lock;
    lock.Lock("Hex Merge");
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    lock.Unlock();
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(AdStopperTest, PromotionLogCallsItsHooksAndWritesErrorsAsWarnings) {
    std::vector<std::string> hooked;
    // The hooks hold a reference to the local vector; ResetAll clears them in the AdTest
    // destructor, with no logging here in between.
    Ads::PromotionLog::LogErrorAction = [&](const std::string& m) { hooked.push_back("error " + m); };
    Ads::PromotionLog::LogWarningAction = [&](const std::string& m) { hooked.push_back("warning " + m); };
    Ads::PromotionLog::LogVerboseAction = [&](const std::string& m) { hooked.push_back("verbose " + m); };
    Ads::PromotionLog::Error("network lost");
    Ads::PromotionLog::Warning("slow fill");
    Ads::PromotionLog::Verbose("loaded");
    EXPECT_EQ(hooked,
              (std::vector<std::string>{"error network lost", "warning slow fill", "verbose loaded"}));
    // An error goes to the error hook but is written under the warning tag, so the next check
    // makes sure that no error line exists.
    EXPECT_TRUE(Logged("[WARNING]_network lost"));
    EXPECT_FALSE(Logged("[ERROR]_network lost"));
    // A failed assertion returns Fail and logs its message, without throwing.
    EXPECT_EQ(Ads::PromotionLog::Assert(false, "no unit"), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(Logged("no unit"));
}

}  // namespace
