// Catalogue rows of the store and the random gift box popups over the game-look backdrop:
// the complete store on a first visit, with the two items owned, without a video; the
// box pick; the box wobbling, opened on its coin, paid and filling the bar, and the fifth
// box's bonus.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "navigation/core/PopupManager.h"
#include "screens/store/RandomBoxPopups.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/store/StoreWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Screens::RandomBoxPopupHandler;
using testing_support::ScreenFixture;

// The world lives on with the row's frame; the next row replaces it. Never destroyed at
// exit, where the statics it resets may already be gone.
store_test::StoreWorld& World(ScreenFixture& f) {
    static store_test::StoreWorld* world = nullptr;
    delete world;
    world = new store_test::StoreWorld(f);
    // The world outlives the row: its test common popup must not stand in for the packaged
    // one in the rows and strips after it.
    engine::TemplateRegistry::UnregisterTemplate("CommonPopup");
    testing_support::RegisterTestPage("StoreBackdrop", R"json([
        {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                              "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "color": "Text",
                                                         "raycastTarget": false}}]},
        {"name": "Logo", "transform": {"type": "RectTransform", "anchoredPosition": [0, 260], "sizeDelta": [420, 420]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Logo", "color": "Text",
                                                         "raycastTarget": false, "preserveAspect": true}}]}])json");
    f.ShowPage("StoreBackdrop");
    return *world;
}

// Long frames reach a moment as the short ones would: waits and tweens end on time.
void Advance(ScreenFixture& f, double seconds) {
    f.pump().Seconds(seconds, 0.05);
}

void OpenStore(ScreenFixture& f, std::int64_t coins, bool video, bool owned) {
    auto& world = World(f);
    world.SetCoins(coins);
    world.ads->videoReady = video;
    if (owned) {
        Store::Wallet::Gain("adfree", 1, "test");
        Store::Wallet::Gain(Store::Wallet::Coin2x, 1, "test");
    }
    world.Open("StorePopup");
    Advance(f, 0.3);  // the price labels' first refresh
}

void OpenBox(ScreenFixture& f, int opened, int draw, double seconds, bool watch, double afterWatch = 0) {
    auto& world = World(f);
    engine::PlayerPrefs::SetInt(RandomBoxPopupHandler::OpenedKey, opened);
    engine::Random::ScriptInts({draw});
    world.Open("RandomBoxPopup", std::any(std::int32_t{1}));
    Advance(f, seconds);
    if (!watch) return;
    for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
        if (auto* box = dynamic_cast<RandomBoxPopupHandler*>(handler)) box->OnClickOK();
    Advance(f, afterWatch);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"StorePopup", "complete", [](ScreenFixture& f) { OpenStore(f, 1234, true, false); }});
    rows.push_back({"StorePopup", "owned", [](ScreenFixture& f) { OpenStore(f, 0, true, true); }});
    rows.push_back(
        {"StorePopup", "novideo", [](ScreenFixture& f) { OpenStore(f, 10'000'000, false, false); }});
    rows.push_back({"RandomBoxSelectionPopup", "default", [](ScreenFixture& f) {
                        World(f).Open("RandomBoxSelectionPopup");
                        Advance(f, 0.25);
                    }});
    rows.push_back({"RandomBoxPopup", "wobble", [](ScreenFixture& f) { OpenBox(f, 0, 1, 0.65, false); }});
    rows.push_back({"RandomBoxPopup", "opened", [](ScreenFixture& f) { OpenBox(f, 1, 7, 1.8, false); }});
    rows.push_back({"RandomBoxPopup", "paid", [](ScreenFixture& f) { OpenBox(f, 2, 7, 1.8, true, 1.0); }});
    rows.push_back({"RandomBoxPopup", "bonus", [](ScreenFixture& f) { OpenBox(f, 4, 10, 1.8, true, 2.5); }});
    return true;
}();

// The store family: "StorePopup" sliding in over the backdrop, then out.
TEST(ScreenCatalogueTestStrip, StorePopupOpening) {
    ScreenFixture f;
    auto& world = World(f);
    world.SetCoins(1234);
    world.ads->videoReady = true;
    for (const auto& failure : PopupOpeningStrip(f, "StorePopup", {}, "StorePopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
