// The ad manager facade: no manager, no banner, no video and height 0 by default; an
// installed manager answers, and a banner counts only while ads run and it is visible.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"

namespace {

using Ads::AdManager;

class AdManagerTest : public ::testing::Test {
  protected:
    void TearDown() override { AdManager::ResetForTests(); }
};

TEST_F(AdManagerTest, NothingInstalledMeansNoAdsAtAll) {
    EXPECT_EQ(AdManager::Instance(), nullptr);
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    EXPECT_FALSE(AdManager::HasVisibleBanner());
}

TEST_F(AdManagerTest, AnInstalledManagerAnswersUntilReset) {
    auto manager = std::make_shared<Ads::ScriptedAdManager>();
    AdManager::Install(manager);
    EXPECT_EQ(AdManager::Instance(), manager.get());
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
    manager->videoReady = true;
    EXPECT_TRUE(AdManager::IsPossibleToShowVideo());
    // Both questions above reached the manager, so the answer is not cached and a change of
    // videoReady shows at the next call.
    EXPECT_EQ(manager->videoChecks, 2);
    manager->bannerHeight = -4;  // a broken network answer
    // A negative height is raised to 0, while 168 passes through unchanged.
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    manager->bannerHeight = 168;
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 168);

    AdManager::ResetForTests();
    EXPECT_EQ(AdManager::Instance(), nullptr);
    // The test still holds the manager and its videoReady is still true, so this false comes from
    // the manager no longer being installed.
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
}

TEST_F(AdManagerTest, ABannerTakesSpaceOnlyWhenRunningAndVisible) {
    struct Case {
        bool running, hasBanner, visible, expected;
    };
    // The first three rows switch off one condition each and the last has all three on, so
    // dropping any one of the conditions would fail a row.
    const Case cases[] = {
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
        {true, true, true, true},
    };
    auto manager = std::make_shared<Ads::ScriptedAdManager>();
    AdManager::Install(manager);
    for (const Case& c : cases) {
        manager->running = c.running;
        manager->hasBanner = c.hasBanner;
        manager->bannerVisible = c.visible;
        EXPECT_EQ(AdManager::HasVisibleBanner(), c.expected)
            << c.running << " " << c.hasBanner << " " << c.visible;
    }
}

// The module context: constructing it installs its stand-in, which runs by mode once at a
// time; the trigger level and video instance count are its settings.
class AdManagerContextTest : public ::testing::Test {
  protected:
    void SetUp() override { store_ = platform_testing::InstallLoggersAndPrefs(sandbox_); }
    // Takes the preference store out again, so that a level stored by one test is not read by a
    // later one.
    void TearDown() override { engine::PlayerPrefs::Install(nullptr); }
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};

TEST_F(AdManagerContextTest, ConstructingItMakesItTheInstanceUntilItIsDestroyed) {
    {
        // The block ends the context's life, so the check after it sees what the destructor does
        // to the installed instance.
        AdManager context;
        EXPECT_EQ(AdManager::Instance(), &context.Manager());
        EXPECT_EQ(context.Initialize(), TivraModule::TivraConstants::Success);
        EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
        context.Manager().videoReady = true;
        EXPECT_TRUE(AdManager::IsPossibleToShowVideo());
        EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
        EXPECT_FALSE(AdManager::HasVisibleBanner());
    }
    EXPECT_EQ(AdManager::Instance(), nullptr);

    // A manager installed later stays when the context goes.
    auto context = std::make_unique<AdManager>();
    auto scripted = std::make_shared<Ads::ScriptedAdManager>();
    AdManager::Install(scripted);
    context.reset();
    EXPECT_EQ(AdManager::Instance(), scripted.get());
}

TEST_F(AdManagerContextTest, ASecondRunWhileRunningIsRefusedWithALogLine) {
    testing_support::CapturingConsole console;
    AdManager context;
    Ads::StandInAdManager& ads = context.Manager();
    // Banner and Video combine to 257, the mode expected below.
    ads.Run(Ads::AdManagerMode::Banner | Ads::AdManagerMode::Video);
    EXPECT_TRUE(ads.Running());
    // The refused call changes nothing: the mode stays 257 and the list of runs gets no second
    // entry.
    ads.Run(273);
    EXPECT_EQ(ads.Mode(), 257);
    EXPECT_EQ(ads.runs, std::vector<std::int32_t>{257});
    EXPECT_FALSE(platform_testing::LinesWith(console, "AdManager.Run(273) refused: already running").empty());
    // Stop clears the running flag, after which 273 is accepted and becomes the second recorded
    // run.
    ads.Stop();
    EXPECT_FALSE(ads.Running());
    ads.Run(273);
    EXPECT_EQ(ads.runs, (std::vector<std::int32_t>{257, 273}));
    EXPECT_EQ(ads.stops, 1);
}

TEST_F(AdManagerContextTest, SettingsHaveTheirDefaultsAndSkipIsLogged) {
    EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 10);
    // A stored level takes precedence over the default of 10.
    engine::PlayerPrefs::SetInt("admanager_interstitial_trigger_level", 4);
    EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 4);

    EXPECT_EQ(AdManager::VideoInstanceCount(), 3);
    // Zero is a valid count and is kept as it is; only the reset below brings back the default of
    // 3.
    AdManager::SetVideoInstanceCount(0);
    EXPECT_EQ(AdManager::VideoInstanceCount(), 0);
    AdManager::ResetForTests();
    EXPECT_EQ(AdManager::VideoInstanceCount(), 3);

    testing_support::CapturingConsole console;
    AdManager::SkipInterstitial(30.0f);
    EXPECT_FALSE(platform_testing::LinesWith(console, "SkipInterstitialForSeconds : 30").empty());
}

}  // namespace

// --- Rewarded videos ---------------------------------------------------------------------

namespace {

class AdVideoTest : public ::testing::Test {
  protected:
    // The members are constructed before this body runs, so the sandbox is ready to be passed on.
    AdVideoTest() { platform_testing::InstallLoggersAndPrefs(sandbox); }
    ~AdVideoTest() override { AdManager::ResetForTests(); }

    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    testing_support::FramePump pump;
};

// Each of the three calls lacks exactly one thing, in turn the zone, the callback and the manager,
// and each must leave one log line of its own.
TEST_F(AdVideoTest, AMissingZoneOrCallbackOrManagerCallsNothing) {
    auto manager = std::make_shared<Ads::StandInAdManager>();
    AdManager::Install(manager);
    int calls = 0;
    AdManager::ShowVideo("", [&](Ads::Video::Result) { ++calls; });
    AdManager::ShowVideo("rewardad", {});
    AdManager::Install(nullptr);
    AdManager::ShowVideo("rewardad", [&](Ads::Video::Result) { ++calls; });
    // Callbacks normally arrive on a later frame, so the frames are run before the count is
    // trusted to be 0.
    pump.Frames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(manager->shownZones.empty());
    EXPECT_EQ(platform_testing::LinesWith(console, "zone is null").size(), 1u);
    EXPECT_EQ(platform_testing::LinesWith(console, "onClose is null").size(), 1u);
    EXPECT_EQ(platform_testing::LinesWith(console, "Video instance is null").size(), 1u);
}

TEST_F(AdVideoTest, AShowPausesAndResumesTheAppOnTheNextFrameThenAnswersTheScriptedResult) {
    struct Case {
        bool script;
        Ads::Video::Result result;
    };
    for (const Case& c :
         {Case{false, Ads::Video::Result::NOT_POSSIBLE_TO_SHOW},
          Case{true, Ads::Video::Result::COMPLETE_SHOW}, Case{true, Ads::Video::Result::USER_CANCELED},
          Case{true, Ads::Video::Result::LOAD_TIMEOUT}}) {
        auto manager = std::make_shared<Ads::StandInAdManager>();
        if (c.script) manager->videoResult = c.result;
        AdManager::Install(manager);
        std::vector<std::string> journal;
        // Pause, resume and result go into the same journal, which lets one comparison check their
        // order as well.
        auto token = engine::Application::pauseChanged().Add(
            [&](bool paused) { journal.push_back(paused ? "pause" : "resume"); });
        AdManager::ShowVideo("rewardad",
                             [&](Ads::Video::Result result) { journal.push_back(Ads::ToString(result)); });
        EXPECT_TRUE(journal.empty()) << "nothing before the next frame";
        pump.Frames(3);
        // The handler refers to this pass's journal, so it has to go before the pass ends;
        // otherwise the next pass would write into a destroyed vector.
        engine::Application::pauseChanged().Remove(token);
        const std::vector<std::string> expected = {"pause", "resume", Ads::ToString(c.result)};
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(manager->shownZones, std::vector<std::string>{"rewardad"});
    }
}

TEST_F(AdVideoTest, ThePackagedSettingIsOffSoVideosAreNotPossible) {
    // Points the resources at the packaged assets before the context is created, so that their
    // setting decides the answer; the last line of the test puts the shared root back.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Ads::AdManager context;
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
    EXPECT_EQ(context.Manager().videoResult, Ads::Video::Result::NOT_POSSIBLE_TO_SHOW);
    engine::Resources::SetRoot({});
}

}  // namespace
