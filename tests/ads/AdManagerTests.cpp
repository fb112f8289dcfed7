// The ad manager facade: no manager, no banner, no video and height 0 by default; an
// installed manager answers, and a banner counts only while ads run and it is visible. The
// screens' scripted video manager, and local play's stand-in network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/StandInNetwork.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"

namespace {

using Ads::AdManager;

class AdFacadeTest : public ::testing::Test {
  protected:
    void TearDown() override { AdManager::ResetForTests(); }
};

TEST_F(AdFacadeTest, NothingInstalledMeansNoAdsAtAll) {
    EXPECT_EQ(AdManager::Instance(), nullptr);
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    EXPECT_FALSE(AdManager::HasVisibleBanner());
}

TEST_F(AdFacadeTest, AnInstalledManagerAnswersUntilReset) {
    auto manager = std::make_shared<Ads::ScriptedAdManager>();
    AdManager::Install(manager);
    EXPECT_EQ(AdManager::Instance(), manager.get());
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
    manager->videoReady = true;
    EXPECT_TRUE(AdManager::IsPossibleToShowVideo());
    EXPECT_EQ(manager->videoChecks, 2);
    manager->bannerHeight = -4;  // a broken network answer
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    manager->bannerHeight = 168;
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 168);

    AdManager::ResetForTests();
    EXPECT_EQ(AdManager::Instance(), nullptr);
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
}

TEST_F(AdFacadeTest, ABannerTakesSpaceOnlyWhenRunningAndVisible) {
    struct Case {
        bool running, hasBanner, visible, expected;
    };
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

}  // namespace

// --- Rewarded videos ---------------------------------------------------------------------

namespace {

class AdVideoTest : public ::testing::Test {
  protected:
    AdVideoTest() { platform_testing::InstallLoggersAndPrefs(sandbox); }
    ~AdVideoTest() override { AdManager::ResetForTests(); }

    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    testing_support::FramePump pump;
};

TEST_F(AdVideoTest, AMissingZoneOrCallbackOrManagerCallsNothing) {
    auto manager = std::make_shared<Ads::ScriptedAdManager>();
    AdManager::Install(manager);
    int calls = 0;
    AdManager::ShowVideo("", [&](Ads::Video::Result) { ++calls; });
    AdManager::ShowVideo("rewardad", {});
    AdManager::Install(nullptr);
    AdManager::ShowVideo("rewardad", [&](Ads::Video::Result) { ++calls; });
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
        auto manager = std::make_shared<Ads::ScriptedAdManager>();
        if (c.script) manager->videoResult = c.result;
        manager->videoReady = c.script;
        AdManager::Install(manager);
        std::vector<std::string> journal;
        auto token = engine::Application::pauseChanged().Add(
            [&](bool paused) { journal.push_back(paused ? "pause" : "resume"); });
        AdManager::ShowVideo("rewardad",
                             [&](Ads::Video::Result result) { journal.push_back(Ads::ToString(result)); });
        EXPECT_TRUE(journal.empty()) << "nothing before the next frame";
        pump.Frames(3);
        engine::Application::pauseChanged().Remove(token);
        const std::vector<std::string> expected = {"pause", "resume", Ads::ToString(c.result)};
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(manager->shownZones, std::vector<std::string>{"rewardad"});
    }
}

TEST_F(AdVideoTest, ThePackagedStandInSettingKeepsLocalPlaysVideosOff) {
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Ads::StandInNetwork::Install();
    EXPECT_FALSE(Ads::StandInVideo::Settings().loads);
    std::shared_ptr<Ads::Video> unit = Ads::Video::Create("admob", "key", std::vector<std::string>{"v"});
    ASSERT_NE(std::dynamic_pointer_cast<Ads::StandInVideo>(unit), nullptr);
    unit->Load(nullptr);
    EXPECT_FALSE(unit->IsLoaded());
    Ads::StandInNetwork::ResetForTests();
    EXPECT_EQ(Ads::Video::CreateInstance().Count(), 0u);
    engine::Resources::SetRoot({});
}

}  // namespace
