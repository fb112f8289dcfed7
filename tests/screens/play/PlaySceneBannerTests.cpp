// The AdMob banner in the play page: started by the interstitial trigger's Run(257), shown
// at the bottom over the AdMob stand-in, with the board laid out above the reserved height.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "ads/AdManager.h"
#include "ads/StandInNetwork.h"
#include "ads/admob/AdMobBannerImpl.h"
#include "ads/admob/AdMobMediationHelper.h"
#include "backend/WendoRemoteConfig.h"
#include "engine/ui/Canvas.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "platform/core/PlatformContext.h"
#include "puzzle/board/Board.h"
#include "puzzle/game/Zentra.h"
#include "sdk/admob/AdMobStandIn.h"
#include "sdk/admob/MobileAds.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace play_test {
namespace {

// The lowest screen pixel row the object's rect covers.
float BottomOf(const engine::GameObject* go) {
    // The largest float is the neutral start for std::min. It is also what comes back for a null
    // object or one whose transform is no RectTransform, so such a result never lowers a minimum
    // taken over several objects.
    float bottom = std::numeric_limits<float>::max();
    auto* rect = go != nullptr ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    if (rect == nullptr) return bottom;
    const engine::Camera* camera = nullptr;
    // The camera is the one of the root canvas, even when the nearest canvas up the tree is a
    // nested one. Without a canvas it stays null.
    if (auto* canvas = go->GetComponentInParent<engine::Canvas>(true)) camera = canvas->rootCanvas()->eventCamera();
    // The minimum over the corners does not depend on which corner comes first, so a rotated or
    // flipped rect is measured correctly too.
    for (const auto& corner : rect->GetWorldCorners())
        bottom = std::min(bottom, engine::RectTransformUtility::WorldToScreenPoint(camera, corner).y);
    return bottom;
}

// The lowest screen pixel row any board cell covers.
float BoardBottom(const Puzzle::View::Board& board) {
    float bottom = std::numeric_limits<float>::max();
    // Empty tile slots are skipped; a board without a single tile yields the largest float.
    for (const auto& tile : board.Tiles())
        if (tile) bottom = std::min(bottom, BottomOf(tile->gameObject()));
    return bottom;
}

// The game's ad manager over AdMob's helper and banner (the videos stay local play's).
class AdMobAds {
  public:
    AdMobAds() {
        // The resets come before Configure, so leftovers of an earlier test are gone when the
        // settings below are applied.
        AdMob::StandIn::ResetForTests();
        AdMob::MobileAds::ResetForTests();
        AdMob::StandIn::Configure([](AdMob::StandInSettings& s) {
            // No delays, full fill rates and no network failures take chance out of the load, so a
            // banner that does not appear is a real failure.
            s.initDelayMs = 0;
            s.loadDelayMs = 0;
            s.fillRate = 1;
            s.networkFailureRate = 0;
            s.bannerRefreshSeconds = 0;
            for (auto& source : s.sources) source.fillRate = 1;
        });
        Ads::AdMobMediationHelper::Install();
        Ads::StandInNetwork::Install();
        Ads::AdMobBannerImpl::Register();
        // The promotion value is pinned before the manager starts, so the outcome does not hang on
        // remote data.
        Backend::WendoRemoteConfig::GetInstance().SetRemoteValueForTests(Ads::AdManager::RemotePromotionKey, "{}");
        // A context is made only when none exists. Otherwise context_ stays null, which tells the
        // destructor that the global one is not its to reset.
        if (TivraPlatform::PlatformContext::Instance() == nullptr) {
            context_ = std::make_unique<TivraPlatform::PlatformContext>();
            context_->Initialize();
        }
        manager_ = std::make_unique<Ads::AdManager>();
        manager_->Initialize();
    }
    ~AdMobAds() {
        manager_.reset();
        if (context_) TivraPlatform::PlatformContext::ResetForTests();
        AdMob::StandIn::WaitForCallbacks();
        AdMob::StandIn::ResetForTests();
        AdMob::MobileAds::ResetForTests();
        Ads::AdMobBannerImpl::ResetForTests();
        Ads::AdMobMediationHelper::ResetForTests();
        Ads::StandInNetwork::ResetForTests();
    }
    Ads::AdManager& Manager() { return *manager_; }

  private:
    std::unique_ptr<TivraPlatform::PlatformContext> context_;
    std::unique_ptr<Ads::AdManager> manager_;
};

// The condition is tested before each frame and once more after the last, so a banner that appears
// in the final frame still counts. The default budget is 300 frames of 0.05 s, or 15 s of game
// time.
bool RunUntil(PlayPage& play, const std::function<bool()>& done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        AdMob::StandIn::WaitForCallbacks(200);
        play.fixture.pump().Frame(0.05);
    }
    return done();
}

TEST(PlaySceneBannerTest, AfterRunTheBannerShowsAtTheBottomAndTheBoardLeavesRoomForIt) {
    float bottomWithout = 0.0f;
    {
        // The baseline page has its own scope, so it is gone before the second page is built. Both
        // pages are 1080 by 1920, which makes their pixel rows comparable.
        PlayPage play(1080, 1920);
        play.MarkAllSeen();
        ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
        bottomWithout = BoardBottom(*play.zentra()->board);
        EXPECT_LT(BottomOf(play.Find("NormalModeUI/Bar")), 54.0f) << "without a banner the bar sits lower";
    }

    PlayPage play(1080, 1920);
    play.MarkAllSeen();
    // The fixture's stand-in manager goes; AdMob's takes its place.
    play.ads.reset();
    Ads::AdManager::ResetForTests();
    // Declared after the page, so it is destroyed before it.
    AdMobAds ads;
    ASSERT_EQ(ads.Manager().Run(257), TivraModule::TivraConstants::Success);
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    ASSERT_TRUE(RunUntil(play, [] { return Ads::AdManager::HasVisibleBanner(); }));

    auto* banner = dynamic_cast<Ads::AdMobBannerImpl*>(ads.Manager().BannerInst());
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(banner->View(), nullptr);
    EXPECT_TRUE(banner->View()->visible());
    EXPECT_EQ(banner->View()->position(), AdMob::AdPosition::Bottom);
    const int drawn = banner->View()->size().HeightPixels();
    const int reserved = Ads::AdManager::GetBannerHeightInPixel();
    EXPECT_GE(reserved, drawn) << "the reserved height covers the drawn strip";

    const float bottom = BoardBottom(*play.zentra()->board);
    EXPECT_GE(bottom, static_cast<float>(reserved)) << "no cell under the banner";
    EXPECT_GT(bottom, bottomWithout) << "the board moved up for the banner";
    // The bar and the free coin button are held only to the drawn height, while the cells above
    // are held to the reserved height, which may be larger.
    for (const char* path : {"NormalModeUI/Bar", "FreeCoin"})
        EXPECT_GE(BottomOf(play.Find(path)), static_cast<float>(drawn)) << path << " clear of the strip";
}

}  // namespace
}  // namespace play_test
