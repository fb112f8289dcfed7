// Catalogue rows of the screen kit: the sheet of shared widgets, the popup frame, the
// common popups and the busy indicator; and the strip of "CommonPopup" sliding in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/KitSheet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_catalogue;
using Screens::Kit::ScreenKit;
using testing_support::ScreenFixture;

constexpr const char* kBackdropPage = "KitBackdropPage";

// The kit's look, and a page in it for popups and the indicator to lie over.
void KitPage(ScreenFixture& f) {
    ScreenKit::Register();
    testing_support::RegisterTestPage(kBackdropPage, R"([
        {"name": "Backdrop", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                           "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "raycastTarget": false}}]},
        {"name": "Logo", "transform": {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                       "anchoredPosition": [0, -330], "sizeDelta": [420, 420]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Logo", "raycastTarget": false}}]}])");
    f.ShowPage(kBackdropPage);
}

// The sheet is an object of its own, not a page: one left by an earlier screen goes first.
void KitSheet(bool frame) {
    ScreenKit::Register();
    while (engine::GameObject* old = engine::GameObject::Find("KitSheet(Clone)"))
        engine::DestroyImmediate(old);
    kit_test::ShowKitSheet(frame);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"KitSheet", "widgets", [](ScreenFixture&) { KitSheet(false); }});
    rows.push_back({"KitPopupFrame", "icons", [](ScreenFixture&) { KitSheet(true); }});
    for (const auto& set : kit_test::CommonTextSets()) {
        const Screens::CommonPopupTexts texts = set.texts;
        rows.push_back({"CommonPopup", set.id, [texts](ScreenFixture& f) {
                            KitPage(f);
                            f.OpenPopup("CommonPopup", texts);
                        }});
    }
    rows.push_back({"EscapeAlertPopup", "open", [](ScreenFixture& f) {
                        KitPage(f);
                        f.OpenPopup("EscapeAlertPopup");
                    }});
    rows.push_back({"SharedNoticePopup", "open", [](ScreenFixture& f) {
                        KitPage(f);
                        f.OpenPopup("SharedNoticePopup");
                    }});
    // The screen lock's three looks: touches stopped with nothing shown, the message, the ring.
    rows.push_back({"IndicatorWithMessage", "clear", [](ScreenFixture& f) {
                        KitPage(f);
                        Navlor::ScreenLock::Lock();
                        f.pump().Frames(2);
                    }});
    rows.push_back({"IndicatorWithMessage", "loading", [](ScreenFixture& f) {
                        KitPage(f);
                        Navlor::ScreenLock::Lock(true);
                        f.pump().Frames(2);
                    }});
    rows.push_back({"IndicatorWithMessage", "spinner", [](ScreenFixture& f) {
                        KitPage(f);
                        Navlor::ScreenLock::Lock(false, "", true);
                        f.pump().Frames(20);
                    }});
    return true;
}();

// The kit's family: "CommonPopup" sliding in over the kit's page as the popup manager opens
// it, the dimming there from the first frame, then out.
TEST(ScreenCatalogueTestStrip, CommonPopupOpening) {
    ScreenFixture f;
    KitPage(f);
    for (const auto& failure :
         PopupOpeningStrip(f, "CommonPopup", kit_test::CommonTextSets()[0].texts, "CommonPopup_opening"))
        ADD_FAILURE() << failure;
}

}  // namespace
