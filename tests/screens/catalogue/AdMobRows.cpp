// Catalogue rows of the AdMob stand-in's ads in the game window: the adaptive banner at the
// bottom of the main menu, an interstitial panel counting down, a rewarded video mid-timer.
#include <any>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/time/DateTime.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "sdk/admob/AdMobStandIn.h"
#include "sdk/admob/AdPanel.h"
#include "sdk/admob/MobileAds.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// A phone of 360 dp at 1080 pixels; a tablet of 768 dp at 1536.
void DeviceDensity() {
    engine::Screen::SetDpi(engine::Screen::width() >= 1500 ? 320.0f : 480.0f);
}

void ShowPanel(ScreenFixture& f, AdMob::PanelKind kind, double seconds) {
    AdMob::StandIn::ResetForTests();
    AdMob::StandIn::Configure([](AdMob::StandInSettings& s) {
        s.interstitialCloseSeconds = 5;
        s.rewardSeconds = 15;
        s.rewardedEarlyCloseSeconds = 2;
        s.loopSound.clear();
    });
    small_popups_test::ShowBackdrop(f);
    AdMob::AdPanel::Present(kind, {});
    // While it is up, nothing under it can be reached.
    SetReachableScope(engine::GameObject::Find(AdMob::AdPanel::RootName));
    f.pump().Seconds(seconds, 0.1);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"AdMobBanner", "menu", [](ScreenFixture& f) {
                        AdMob::StandIn::ResetForTests();
                        AdMob::StandIn::Configure([](AdMob::StandInSettings& s) {
                            s.loadDelayMs = 0;
                            s.fillRate = 1;
                            s.networkFailureRate = 0;
                            s.bannerRefreshSeconds = 0;
                            for (auto& source : s.sources) source.fillRate = 1;
                        });
                        DeviceDensity();
                        PreparePlayPageWorld(1250, 44);
                        Screens::MainModule::Install();
                        // The day's attendance collected: no popup over the menu.
                        const std::string now = TivraModule::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss");
                        engine::PlayerPrefs::SetString("REWARD_START", now);
                        engine::PlayerPrefs::SetString("REWARD_TIME", now);
                        f.ShowPage(Screens::MainSceneHandler::Name);
                        // Kept until the next row of its own; the fixture takes the strip.
                        static auto* banner = new std::unique_ptr<AdMob::BannerView>();
                        *banner = std::make_unique<AdMob::BannerView>(
                            "ca-app-pub-3940256099942544/6300978111", AdMob::AdSize::AnchoredAdaptiveBanner(),
                            AdMob::AdPosition::Bottom);
                        (*banner)->LoadAd({});
                        (*banner)->Show();
                        AdMob::StandIn::WaitForCallbacks();
                        f.pump().Seconds(1.5, 0.1);
                    }});
    rows.push_back({"AdMobInterstitial", "countdown",
                    [](ScreenFixture& f) { ShowPanel(f, AdMob::PanelKind::Interstitial, 1.5); }});
    rows.push_back({"AdMobRewarded", "midtimer",
                    [](ScreenFixture& f) { ShowPanel(f, AdMob::PanelKind::Rewarded, 6.2); }});
    return true;
}();

}  // namespace
