// The full-screen panels as a player meets them, through taps and the back key; the
// headless viewers; the scripted show courses.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/widgets/Button.h"
#include "sdk/admob/AdArt.h"
#include "tests/sdk/admob/AdMobWorld.h"

namespace {

using namespace admob_test;
using AdMob::AdPanel;
using AdMob::InterstitialAd;
using AdMob::RewardedAd;
using AdMob::StandIn;
using Lines = std::vector<std::string>;

class AdMobPanelTest : public AdMobWorld {
  protected:
    void SetUp() override {
        AdMobWorld::SetUp();
        // Events in a later frame, as the units ask for.
        AdMob::MobileAds::SetRaiseAdEventsOnMainThread(true);
    }
    // Returns after two frames, which give the opening events time to arrive. ASSERT cannot be
    // used in a function that returns a value, so a failed load is recorded and yields null. The
    // caller keeps the pointer so that the ad lives while the test drives the panel.
    std::shared_ptr<RewardedAd> ShowRewarded() {
        auto ad = Load<RewardedAd>(kRewarded);
        EXPECT_TRUE(ad);
        if (ad) ad->Show([this](const AdMob::Reward& r) { Log("reward " + r.type); });
        RunFrames(2);
        return ad;
    }
    std::shared_ptr<InterstitialAd> ShowInterstitial() {
        auto ad = Load<InterstitialAd>(kInterstitial);
        EXPECT_TRUE(ad);
        if (ad) ad->Show();
        RunFrames(2);
        return ad;
    }
};

TEST_F(AdMobPanelTest, InterstitialClosesOnlyAfterItsCountdownAndTheBackKeyWaitsToo) {
    auto ad = ShowInterstitial();
    ASSERT_TRUE(AdPanel::Visible());
    // The half-second countdown is shown in whole seconds rounded up, so with about 0.47 s left it
    // reads 1.
    EXPECT_EQ(AdPanel::TimerText(), "Close in 1");
    EXPECT_FALSE(input_.Tap(AdPanel::CloseName)) << "no close button during the countdown";
    input_.PressBack();
    RunFrames(2);
    EXPECT_TRUE(AdPanel::Visible()) << "the back key does nothing yet";
    // 37 frames, about 0.62 s, pass the 0.5 s countdown. The earlier back press was not kept: the
    // panel is still open, now with its close button.
    RunSeconds(0.6);
    ASSERT_TRUE(AdPanel::CloseShown());
    EXPECT_FALSE(LoggedLine("closed"));
    EXPECT_TRUE(input_.Tap(AdPanel::CloseName));
    RunFrames(3);
    EXPECT_FALSE(AdPanel::Visible());
    EXPECT_EQ(Logged(),
              (Lines{"app paused", "opened", "impression", "paid 4200 3 USD", "app resumed", "closed"}));
}

TEST_F(AdMobPanelTest, TheBackKeyClosesOnceTheCloseButtonShows) {
    auto ad = ShowInterstitial();
    RunSeconds(0.6);
    input_.PressBack();
    RunFrames(3);
    EXPECT_FALSE(AdPanel::Visible());
    EXPECT_TRUE(LoggedLine("closed"));
}

TEST_F(AdMobPanelTest, RewardedClosedEarlyGivesNoReward) {
    auto ad = ShowRewarded();
    EXPECT_FALSE(input_.Tap(AdPanel::SkipName)) << "the early close shows after its first seconds";
    // Pressed before the 0.2 s are up. The panel still being there 0.3 s later shows that the
    // press is dropped, not held until closing is allowed.
    input_.PressBack();
    RunSeconds(0.3);
    EXPECT_TRUE(AdPanel::Visible());
    ASSERT_TRUE(AdPanel::SkipShown());
    EXPECT_TRUE(input_.Tap(AdPanel::SkipName));
    // Runs past the one-second reward timer, so a reward that still fired after the early close
    // would be caught.
    RunSeconds(1.5);
    EXPECT_FALSE(AdPanel::Visible());
    EXPECT_TRUE(LoggedLine("closed"));
    EXPECT_FALSE(LoggedLine("reward Reward"));
}

TEST_F(AdMobPanelTest, RewardFiresAtTheTimerEndThenClosedAfterThePlayerCloses) {
    auto ad = ShowRewarded();
    EXPECT_EQ(AdPanel::TimerText(), "Reward in 1 s");
    // Two frames from ShowRewarded and 55 here make 57, or 0.95 s, just short of the one-second
    // timer; the 13 frames of the next step bring it to 70, about 1.17 s.
    RunSeconds(0.9);
    EXPECT_FALSE(LoggedLine("reward Reward"));
    RunSeconds(0.2);
    EXPECT_TRUE(LoggedLine("reward Reward"));
    EXPECT_EQ(AdPanel::TimerText(), "Reward granted");
    EXPECT_FALSE(AdPanel::SkipShown());
    RunSeconds(2);
    EXPECT_FALSE(LoggedLine("closed")) << "the player has not closed it";
    EXPECT_TRUE(input_.Tap(AdPanel::CloseName));
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"app paused", "opened", "impression", "paid 4200 3 USD", "reward Reward",
                               "app resumed", "closed"}));
}

TEST_F(AdMobPanelTest, ATapOnTheCreativeRaisesClickedAndNothingBehindIsReached) {
    // A button of the game right behind the ad's card.
    engine::GameObject* game = AdMob::Art::MakeCanvas("GameCanvas", 0);
    // Fills the whole 1080 x 1920 screen, so a tap that got through the ad anywhere would land on
    // it.
    auto* behind = AdMob::Art::MakeImage("Behind", game, {540, 960}, {1080, 1920}, engine::Color::white());
    bool gameTapped = false;
    behind->gameObject()->AddComponent<engine::Button>()->onClick.Add([&] { gameTapped = true; });
    auto ad = ShowInterstitial();
    EXPECT_TRUE(input_.Tap(AdPanel::CardName));
    // The backdrop must stop a tap just as the card does, and must not close the panel.
    EXPECT_TRUE(input_.Tap("Backdrop"));
    RunFrames(3);
    EXPECT_TRUE(LoggedLine("clicked"));
    EXPECT_TRUE(AdPanel::Visible());
    EXPECT_FALSE(gameTapped);
    // The button's handler refers to the local gameTapped, so the canvas is destroyed before the
    // test returns.
    engine::Destroy(game);
}

TEST_F(AdMobPanelTest, EachViewerAnswers) {
    struct Case {
        const char* viewer;
        bool rewarded;
        Lines after;  // what follows opened, impression and paid
    };
    // CloseEarliest leaves a rewarded ad before the one-second timer ends, hence no reward line.
    // NeverClose stops after the reward, so neither resume nor close follows.
    const std::vector<Case> cases = {
        {AdMob::Viewer::WatchToEnd, false, {"app resumed", "closed"}},
        {AdMob::Viewer::WatchToEnd, true, {"reward Reward", "app resumed", "closed"}},
        {AdMob::Viewer::CloseEarliest, false, {"app resumed", "closed"}},
        {AdMob::Viewer::CloseEarliest, true, {"app resumed", "closed"}},
        {AdMob::Viewer::ClickThenClose, false, {"clicked", "app resumed", "closed"}},
        {AdMob::Viewer::ClickThenClose, true, {"clicked", "reward Reward", "app resumed", "closed"}},
        {AdMob::Viewer::NeverClose, true, {"reward Reward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.viewer) + (c.rewarded ? " rewarded" : " interstitial"));
        StandIn::Configure([&](AdMob::StandInSettings& s) { s.viewer = c.viewer; });
        ClearLog();
        // A base-class pointer, since the two helpers return different types.
        std::shared_ptr<AdMob::FullScreenAd> ad;
        if (c.rewarded)
            ad = ShowRewarded();
        else
            ad = ShowInterstitial();
        RunSeconds(3);
        Lines expected = {"app paused", "opened", "impression", "paid 4200 3 USD"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Logged(), expected);
        EXPECT_EQ(AdPanel::Visible(), std::string(c.viewer) == AdMob::Viewer::NeverClose);
        // Takes down the panel that NeverClose leaves, which would make a later show fail as
        // already showing.
        AdPanel::CloseAll();
    }
}

TEST_F(AdMobPanelTest, ScriptedShowCourses) {
    StandIn::Configure([](AdMob::StandInSettings& s) { s.viewer = AdMob::Viewer::WatchToEnd; });
    struct Case {
        const char* name;
        AdMob::ShowScript script;
        Lines events;
    };
    // A lost close drops only the closed event; the app still resumes. In "paid after close", 1500
    // ms from opening falls after the one-second reward and the viewer's close, so paid comes
    // last, still within the 2.5 s run below.
    const std::vector<Case> cases = {
        {"fail to show", {.failToShow = true}, {"failed to show 0"}},
        {"lost close",
         {.lostClose = true},
         {"app paused", "opened", "impression", "paid 4200 3 USD", "reward Reward", "app resumed"}},
        {"reward after close",
         {.rewardAfterCloseMs = 50},
         {"app paused", "opened", "impression", "paid 4200 3 USD", "app resumed", "closed", "reward Reward"}},
        {"paid after close",
         {.paidAfterOpenMs = 1500},
         {"app paused", "opened", "impression", "reward Reward", "app resumed", "closed", "paid 4200 3 USD"}},
        {"no paid",
         {.noPaid = true},
         {"app paused", "opened", "impression", "reward Reward", "app resumed", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        StandIn::ScriptShow(kRewarded, c.script);
        auto ad = ShowRewarded();
        RunSeconds(2.5);
        EXPECT_EQ(Logged(), c.events);
        EXPECT_FALSE(AdPanel::Visible());
    }
    // Five shows, but the one that fails raises no pause; the lost close still resumes, so both
    // counts are 4.
    EXPECT_EQ(StandIn::PausesRaised(), 4);
    EXPECT_EQ(StandIn::ResumesRaised(), 4);
}

}  // namespace

namespace {

TEST_F(AdMobPanelTest, TheVideoSoundLoopsAtTheApplicationVolume) {
    // SDL reads the driver name when audio starts, so this comes before Initialize; the dummy
    // driver needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    StandIn::Configure([](AdMob::StandInSettings& s) { s.loopSound = "Sounds/bgm"; });
    AdMob::MobileAds::SetApplicationVolume(0.4f);
    auto ad = ShowRewarded();
    engine::GameObject* root = engine::GameObject::Find(AdPanel::RootName);
    ASSERT_NE(root, nullptr);
    auto* sound = root->GetComponent<engine::AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->loop());
    EXPECT_FLOAT_EQ(sound->volume(), 0.4f);
    AdMob::MobileAds::SetApplicationMuted(true);
    // A sound already playing takes the mute on the next frame.
    RunFrames(1);
    EXPECT_FLOAT_EQ(sound->volume(), 0.0f);
    // The panel, which carries the audio source, is closed while the audio system is still up.
    AdPanel::CloseAll();
    engine::AudioSystem::Shutdown();
}

}  // namespace
