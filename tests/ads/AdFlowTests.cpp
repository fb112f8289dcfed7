// Interstitials in the game's flow, headless on unpaced frames: the real ad manager over
// recording units that answer on their own, the popup manager's global animation and the
// page manager's ad-aware fade, as the start-up director installs them. Each ad is answered,
// the popup or page change finishes, and no screen lock is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdNavigation.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/TaskManager.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/FadeTransition.h"
#include "navigation/pages/PageManager.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "screens/PageUtility.h"
#include "tests/support/ScreenFixture.h"

namespace {

using TivraModule::TivraConstants;
using Result = Ads::Interstitial::Result;

// An interstitial that comes on screen and closes one frame after it was shown.
class AnsweringInterstitial final : public Ads::Interstitial {
  public:
    bool IsLoadedImpl(const std::string&) override { return true; }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override { return TivraConstants::Success; }
    std::int32_t Load(std::function<void(bool)>) override { return TivraConstants::Success; }
    std::int32_t Show(const std::string& zone, std::function<void()> onShown, ClosedCallback onClosed) override {
        shown.push_back(zone);
        lockedWhileShown.push_back(Navlor::ScreenLock::IsLock());
        TivraModule::TaskManager::DoNextFrame(
            [onShown, onClosed] {
                onShown();
                onClosed(Result::CLOSED);
            },
            1);
        return TivraConstants::Success;
    }
    std::int32_t Destroy() override { return TivraConstants::Success; }
    std::string GetNetworkAdapterName() override { return "Answering"; }

    std::vector<std::string> shown;
    std::vector<bool> lockedWhileShown;
};

class QuietHelper final : public Ads::IMediationHelper {
  public:
    std::int32_t Initialize() override { return TivraConstants::Success; }
    std::int32_t SetAdsMuted(bool) override { return TivraConstants::Success; }
    std::int32_t GetBannerHeightInPixel(Ads::AdSize) override { return 0; }
};

constexpr const char* kZones = R"([
  {"Name": "AdPopup", "When": "IN", "Interval": 0},
  {"Name": "AdPopup", "When": "OUT", "Interval": 0},
  {"Name": "AdPageA", "When": "OUT", "Interval": 0},
  {"Name": "AdPageC", "When": "IN", "Interval": 0}
])";

class AdFlowTest : public ::testing::Test {
  protected:
    AdFlowTest() {
        // The zones as the previous run of this version cached them.
        engine::PlayerPrefs::SetString("InterstitialZone", kZones);
        engine::PlayerPrefs::SetString("CurrentVersion",
                                       TivraPlatform::NativeInterface::GetBundleVersion().value_or(""));
        TivraPlatform::Profile::ResetForTests();
        Ads::AdManager::ResetForTests();
        Ads::Interstitial::CreateInstance().Add(
            [this](const std::string&, const std::string&, const std::vector<std::string>&) {
                unit = std::make_shared<AnsweringInterstitial>();
                return std::static_pointer_cast<Ads::Interstitial>(unit);
            });
        Ads::AdManager::SetMediationHelper(std::make_shared<QuietHelper>(), Ads::AdManager::MediationInitTiming::OnCreate);
        context.Initialize();
        manager = std::make_unique<Ads::AdManager>();
        manager->Initialize();
        EXPECT_EQ(manager->Run(Ads::AdManagerMode::Interstitial), TivraConstants::Success);

        Navlor::PageManager::SetTransition(
            std::make_shared<Ads::AdTransition>(std::make_shared<Navlor::FadeTransition>(1.0f)));
        Navlor::PopupManager::SetGlobalAnimation(&animation);
        testing_support::RegisterTestPopup("AdPopup");
        testing_support::RegisterTestPopup("PlainPopup");
        testing_support::RegisterTestPage("AdPageA", "[]");
        testing_support::RegisterTestPage("AdPageB", "[]");
        testing_support::RegisterTestPage("AdPageC", "[]");
    }
    ~AdFlowTest() override {
        Navlor::PopupManager::SetGlobalAnimation(nullptr);
        Navlor::PageManager::SetTransition(nullptr);
        manager.reset();
        Ads::Interstitial::CreateInstance().Clear();
        Ads::AdManager::ResetForTests();
        TivraPlatform::PlatformContext::ResetForTests();
    }
    // A change with the transition, run to its end.
    // The game's page change, with the transition.
    bool ChangeWithTransition(const std::string& name) { return fixture.ShowPage(name); }
    // A loaded page entered without the transition.
    bool ChangeWithout(const std::string& name) {
        engine::Task<bool> load = Screens::PageUtility::LoadOrCreatePage(name);
        if (!fixture.pump().Until([&] { return load.IsCompleted(); }, 300) || !load.Result()) return false;
        Navlor::PageManager::ChangeImmediate(name);
        return fixture.pump().Until(
                   [&] {
                       Navlor::IPageHandler* page = Navlor::PageManager::CurrentPage();
                       return !Navlor::PageManager::IsChanging() && page != nullptr && page->GetName() == name;
                   },
                   600) &&
               fixture.Settle();
    }

    testing_support::ScreenFixture fixture{108, 192};
    TivraPlatform::PlatformContext context;
    std::unique_ptr<Ads::AdManager> manager;
    std::shared_ptr<AnsweringInterstitial> unit;
    Ads::AdAnimation animation;
};

TEST_F(AdFlowTest, APopupNamedByAZoneOpensAndClosesAroundItsInterstitialsAndLeavesNoLock) {
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(fixture.OpenPopup("AdPopup"));
    ASSERT_TRUE(fixture.Settle());
    EXPECT_EQ(fixture.OpenPopups(), std::vector<std::string>{"AdPopup"}) << "it finished opening";
    EXPECT_EQ(unit->shown, std::vector<std::string>{"AdPopup"});
    EXPECT_EQ(unit->lockedWhileShown, std::vector<bool>{true});
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_EQ(manager->ImpressionCount(), 1);

    fixture.pump().Seconds(1.0);  // the OUT zone's interval (0) must be exceeded
    ASSERT_TRUE(fixture.Tap("OK"));
    ASSERT_TRUE(fixture.Settle());
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_EQ(unit->shown, (std::vector<std::string>{"AdPopup", "AdPopup"}));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    // A popup no zone names keeps its own animation.
    ASSERT_TRUE(fixture.OpenPopup("PlainPopup"));
    EXPECT_EQ(unit->shown.size(), 2u);
    EXPECT_EQ(Ads::AdAnimation::LastPopupName(), "PlainPopup");
}

TEST_F(AdFlowTest, APageChangeWithInterstitialsLeavesNoLock) {
    ASSERT_TRUE(ChangeWithTransition("AdPageA"));
    ASSERT_TRUE(unit->shown.empty());
    fixture.pump().Seconds(1.0);
    // Leaving A: the ad in place of the fade's leaving half.
    ASSERT_TRUE(ChangeWithTransition("AdPageB"));
    EXPECT_EQ(fixture.CurrentPage(), "AdPageB");
    EXPECT_EQ(unit->shown, std::vector<std::string>{"AdPageA"});
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // Entering C: the ad in place of the entering half.
    fixture.pump().Seconds(1.0);
    ASSERT_TRUE(ChangeWithTransition("AdPageC"));
    EXPECT_EQ(fixture.CurrentPage(), "AdPageC");
    EXPECT_EQ(unit->shown, (std::vector<std::string>{"AdPageA", "AdPageC"}));
    EXPECT_EQ(unit->lockedWhileShown, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    // A change without transition shows no ad.
    fixture.pump().Seconds(1.0);
    ASSERT_TRUE(ChangeWithout("AdPageA"));
    ASSERT_TRUE(ChangeWithout("AdPageC"));
    EXPECT_EQ(unit->shown.size(), 2u);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

}  // namespace
