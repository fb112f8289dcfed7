// Interstitials on popup and page changes: the global popup animation and the page
// transition over a scripted ad manager, a recording inner transition and the random source.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdNavigation.h"
#include "engine/core/Random.h"
#include "navigation/core/ScreenLock.h"
#include "store/Coffero.h"
#include "tests/ads/AdTestWorld.h"

namespace {

using Ads::AdAnimation;
using Ads::AdTransition;
using TivraModule::TivraConstants;

// Only the name counts: the zone tests expect it in entries such as "HammerPage:OUT". The page
// events do nothing.
class NamedPage final : public Navlor::IPageHandler {
  public:
    explicit NamedPage(std::string name) : name_(std::move(name)) {}
    void OnWillEnter(const std::any&) override {}
    void OnDidEnter(const std::any&) override {}
    void OnWillLeave() override {}
    void OnDidLeave() override {}
    void OnEscape() override {}
    std::int32_t Show() override { return TivraConstants::Success; }
    std::int32_t Hide() override { return TivraConstants::Success; }
    std::string GetName() override { return name_; }

  private:
    std::string name_;
};

// Stands in for the fade that AdTransition wraps. An entry in calls means the wrapped half ran; a
// missing one means an ad or the test lock took its place. Neither half awaits anything.
class RecordingTransition final : public Navlor::IPageTransition {
  public:
    engine::Task<std::int32_t> TransitionIn(Navlor::IPageHandler* page) override {
        calls.push_back("in " + page->GetName());
        co_return TivraConstants::Success;
    }
    engine::Task<std::int32_t> TransitionOut(Navlor::IPageHandler* page) override {
        calls.push_back("out " + page->GetName());
        co_return TivraConstants::Success;
    }
    std::vector<std::string> calls;
};

class AdNavigationTest : public ads_testing::AdTest {
  protected:
    AdNavigationTest() {
        ads = std::make_shared<Ads::ScriptedAdManager>();
        Ads::AdManager::Install(ads);
        // The lambda reads rich on each call, so a test can turn the user into a payer at any
        // point. It captures this, which is why the destructor resets the port.
        Store::Coffero::SetPort([this] { return rich; });
        // Drops draws scripted earlier, which would otherwise feed the first random choice of this
        // test.
        engine::Random::ClearScript();
    }
    ~AdNavigationTest() override {
        engine::Random::ClearScript();
        Store::Coffero::ResetForTests();
    }
    // Runs the task to its end on frames; the number of frames it took.
    int Finish(engine::Task<std::int32_t>& task, int maxFrames = 400) {
        int frames = 0;
        while (!task.IsCompleted() && frames < maxFrames) {
            pump_.Frame();
            ++frames;
        }
        EXPECT_TRUE(task.IsCompleted());
        return frames;
    }
    std::shared_ptr<Ads::ScriptedAdManager> ads;
    bool rich = false;
};

TEST_F(AdNavigationTest, APopupWhoseZoneAllowsAnAdOpensAndClosesWithTheAdInPlaceOfItsAnimation) {
    AdAnimation animation;
    EXPECT_FALSE(animation.CanAnimateIn("SettingPopup")) << "not allowed: the popup's own animation";
    EXPECT_EQ(AdAnimation::LastPopupName(), "SettingPopup");
    // Until now the scripted manager refused the ad, yet the popup's name was stored; from here on
    // it allows one.
    ads->interstitialPossible = true;
    ASSERT_TRUE(animation.CanAnimateIn("ClearPopup"));
    EXPECT_EQ(AdAnimation::LastPopupName(), "ClearPopup");
    // AnimationIn takes no popup name, so CanAnimateIn has to be asked first: that is the call
    // that learns which popup is opening.
    engine::Task<std::int32_t> in = animation.AnimationIn();
    EXPECT_FALSE(in.IsCompleted()) << "waits for the ad's close";
    Finish(in);
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    ASSERT_TRUE(animation.CanAnimateOut("ClearPopup"));
    engine::Task<std::int32_t> out = animation.AnimationOut();
    Finish(out);
    EXPECT_EQ(ads->interstitialZones, (std::vector<std::string>{"ClearPopup:IN", "ClearPopup:OUT"}));
    // The lock must be free once both halves are over, or the app would stay blocked after the ad.
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(AdNavigationTest, APayingUserNeverGetsAnInterstitialFromTheHooks) {
    // The ad is possible and the user is a payer, so the refusals below can only come from paying.
    ads->interstitialPossible = true;
    rich = true;
    AdAnimation animation;
    EXPECT_FALSE(animation.CanAnimateIn("ClearPopup"));
    EXPECT_EQ(AdAnimation::LastPopupName(), "ClearPopup") << "the name is kept for payers too";
    EXPECT_FALSE(animation.CanAnimateOut("ClearPopup"));

    auto inner = std::make_shared<RecordingTransition>();
    AdTransition transition(inner);
    // Declared before the tasks that receive its address, so it is destroyed after them.
    NamedPage page("HammerPage");
    engine::Task<std::int32_t> out = transition.TransitionOut(&page);
    Finish(out);
    engine::Task<std::int32_t> in = transition.TransitionIn(&page);
    Finish(in);
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"out HammerPage", "in HammerPage"}));
    EXPECT_TRUE(ads->interstitialZones.empty());
}

TEST_F(AdNavigationTest, AnAllowedPageChangeReplacesThatHalfOfTheFade) {
    auto inner = std::make_shared<RecordingTransition>();
    AdTransition transition(inner);
    EXPECT_EQ(transition.InternalTransition(), inner.get());
    NamedPage leaving("HammerPage"), entering("PlayPage");
    // Three steps show that each half is decided on its own: leaving with an ad, entering without
    // one, then entering with one. The inner transition runs only in the middle step, and the zone
    // list holds only the other two.
    ads->interstitialPossible = true;
    engine::Task<std::int32_t> out = transition.TransitionOut(&leaving);
    EXPECT_GE(Finish(out), 1) << "the ad answers on a later frame";
    ads->interstitialPossible = false;
    engine::Task<std::int32_t> in = transition.TransitionIn(&entering);
    Finish(in);
    EXPECT_EQ(inner->calls, std::vector<std::string>{"in PlayPage"});
    ads->interstitialPossible = true;
    engine::Task<std::int32_t> in2 = transition.TransitionIn(&entering);
    Finish(in2);
    // Still the single entry from the refused step, so the second entering did not reach the inner
    // transition.
    EXPECT_EQ(inner->calls, std::vector<std::string>{"in PlayPage"});
    EXPECT_EQ(ads->interstitialZones, (std::vector<std::string>{"HammerPage:OUT", "PlayPage:IN"}));
}

TEST_F(AdNavigationTest, TestModeFollowsPopupAdsWithTheLockAndSimulatesOneStepInFour) {
    AdAnimation animation;
    animation.ShowTestAd();
    // No real ad is possible yet, so the draws alone decide. Only 0.1 gives a yes; 0.3 just
    // misses, as one step in four requires with its limit at 0.25.
    engine::Random::ScriptFloats({0.9f, 0.1f, 0.6f, 0.3f});
    std::vector<bool> drawn;
    for (int i = 0; i < 4; ++i) drawn.push_back(animation.CanAnimateIn("AnyPopup"));
    EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, false}));

    // A real ad, then the 3-second "TEST AD" lock.
    ads->interstitialPossible = true;
    ASSERT_TRUE(animation.CanAnimateIn("ClearPopup"));
    engine::Task<std::int32_t> in = animation.AnimationIn();
    // Two frames are enough for the scripted ad to close and the test lock to follow it.
    pump_.Frames(2);
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    // 2.5 seconds fall short of the 3-second lock, so the animation must still be waiting; one
    // more second makes 3.5 and passes it.
    pump_.Seconds(2.5);
    EXPECT_FALSE(in.IsCompleted());
    pump_.Seconds(1.0);
    EXPECT_TRUE(in.IsCompleted());
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(AdNavigationTest, TestModeShowsAPayerTheLockOnlyOnLeavingAPage) {
    rich = true;
    auto inner = std::make_shared<RecordingTransition>();
    AdTransition transition(inner);
    transition.ShowTestAd();
    NamedPage page("MainPage");
    // Both draws are 0.1, the value that gave a simulated ad in the test above, so the plain entry
    // comes from the paying rule and not from chance.
    engine::Random::ScriptFloats({0.1f, 0.1f});
    engine::Task<std::int32_t> in = transition.TransitionIn(&page);
    Finish(in);
    EXPECT_EQ(inner->calls, std::vector<std::string>{"in MainPage"}) << "no test ad on entering";
    engine::Task<std::int32_t> out = transition.TransitionOut(&page);
    // The lock is checked after a single frame because Finish runs the task to its end, when the
    // lock is released again.
    pump_.Frame();
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    Finish(out);
    EXPECT_EQ(inner->calls, std::vector<std::string>{"in MainPage"}) << "the lock replaced the fade";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    AdAnimation animation;
    animation.ShowTestAd();
    // A fresh low draw, so that the popup's refusal cannot be put down to an unlucky number.
    engine::Random::ScriptFloats({0.1f});
    EXPECT_FALSE(animation.CanAnimateIn("ClearPopup")) << "never on a popup for a payer";
}

TEST_F(AdNavigationTest, WithoutAnAdManagerTheHooksKeepTheirOwnSteps) {
    // Takes away the scripted manager from the fixture; the hooks have to cope with there being
    // none at all.
    Ads::AdManager::Install(nullptr);
    AdAnimation animation;
    EXPECT_FALSE(animation.CanAnimateIn("ClearPopup"));
    auto inner = std::make_shared<RecordingTransition>();
    AdTransition transition(inner);
    NamedPage page("PlayPage");
    engine::Task<std::int32_t> out = transition.TransitionOut(&page);
    Finish(out);
    EXPECT_EQ(inner->calls, std::vector<std::string>{"out PlayPage"});
}

TEST_F(AdNavigationTest, AFailureInsideAHookIsAWarningAndAnswersNoOrFail) {
    // Throws at the question the hooks ask before any ad is shown, which reaches both the plain
    // hook and the one that runs as a task.
    class Broken final : public Ads::ScriptedAdManager {
      public:
        bool IsPossibleToShowInterstitial(const std::string&, bool) override {
            throw std::runtime_error("zones unreadable");
        }
    };
    Ads::AdManager::Install(std::make_shared<Broken>());
    AdAnimation animation;
    // The exception must not leave the hook: a yes-or-no hook turns it into false, while the task
    // below ends with Fail. Each warning names its hook, followed by the exception's text.
    EXPECT_FALSE(animation.CanAnimateIn("ClearPopup"));
    EXPECT_TRUE(Logged("NavlorPromotion.AdAnimation.CanShowAd: zones unreadable"));
    auto inner = std::make_shared<RecordingTransition>();
    AdTransition transition(inner);
    NamedPage page("PlayPage");
    engine::Task<std::int32_t> out = transition.TransitionOut(&page);
    Finish(out);
    EXPECT_EQ(out.Result(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("NavlorPromotion.AdTransition.TransitionOut: zones unreadable"));
}

}  // namespace
