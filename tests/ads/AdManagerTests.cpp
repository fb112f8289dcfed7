// The ad manager facade: no manager, no banner, no video and height 0 by default; an
// installed manager answers, and a banner counts only while ads run and it is visible.
#include <gtest/gtest.h>

#include <memory>

#include "ads/AdManager.h"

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
    EXPECT_EQ(manager->videoChecks, 2);
    manager->bannerHeight = -4;  // a broken network answer
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    manager->bannerHeight = 168;
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 168);

    AdManager::ResetForTests();
    EXPECT_EQ(AdManager::Instance(), nullptr);
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo());
}

TEST_F(AdManagerTest, ABannerTakesSpaceOnlyWhenRunningAndVisible) {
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
