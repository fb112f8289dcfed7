// Catalogue rows of the screen kit: the sheet of shared widgets, the popup frame, the
// common popups and the busy indicator; and the strip of "CommonPopup" opening.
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

// "CommonPopup" opening as the popup manager opens it, a frame at a time from the page
// alone to the popup settled, in one PNG beside the catalogue, compared with its reference
// as a row is. The kit's popups carry no opening animation yet (only the daily reward popup
// slides in), so the popup comes up whole: the strip shows in which frame, and that the
// dimming and the panel arrive together. The last frame gets the checks.
TEST(ScreenCatalogueTestStrip, CommonPopupOpening) {
    ScreenFixture f;
    KitPage(f);
    f.pump().Frame();
    f.console().Clear();
    std::vector<std::shared_ptr<engine::Texture2D>> frames{f.screen().Capture()};
    std::vector<bool> open{false};
    Navlor::PopupManager::Show("CommonPopup", kit_test::CommonTextSets()[0].texts, Navlor::CloseCallback());
    for (int i = 0; i < 60 && frames.size() < 6; ++i) {
        f.pump().Frame();
        const bool shown = !f.OpenPopups().empty();
        // Frames alike are shown once: the first with the popup and the last while it changes.
        if (shown != open.back() || (shown && !Navlor::PopupManager::IsChanging())) {
            frames.push_back(f.screen().Capture());
            open.push_back(shown);
            if (shown && !Navlor::PopupManager::IsChanging()) break;
        }
    }
    ASSERT_TRUE(f.Settle());
    ASSERT_GE(frames.size(), 2u);
    for (const auto& frame : frames) ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(open.front());
    EXPECT_TRUE(open.back());
    EXPECT_EQ(f.OpenPopups(), std::vector<std::string>{"CommonPopup"});
    for (const auto& failure : CheckLayout(f, "CommonPopup_opening")) ADD_FAILURE() << failure;

    const fs::path out = fs::path(OutputDirectory()) / "catalogue";
    ASSERT_TRUE(SaveStrip(frames, (out / "CommonPopup_opening.png").string(), 480));
    auto strip = LoadPng((out / "CommonPopup_opening.png").string());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(CompareWithReference(*strip, "CommonPopup_opening"), "");
}

}  // namespace
