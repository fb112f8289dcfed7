// Reference sheets of the help popups at 540 x 960: "HelpPopup" on each tab at a mid-demo
// moment and mid-swipe, each item help popup at a mid-demo moment, and "SevenHelpPopup" at
// 0.3, 0.52, 1.02 and 1.22 s. Each demo is restarted and stepped to a fixed moment, so the
// sheets are the same every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/PointerEventData.h"
#include "navigation/core/PopupManager.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/help/HelpPopupWorld.h"

namespace {

class HelpPopupSheetTest : public help_popup_test::HelpPopupWorld {
  protected:
    HelpPopupSheetTest() : HelpPopupWorld(540, 960) {}

    // Tween steps fire when passed, so a few long frames reach the moment.
    void Advance(double seconds) {
        double t = 0;
        while (t < seconds - 1e-9) {
            const double d = std::min(0.3, seconds - t);
            fixture.pump().Frame(d);
            t += d;
        }
    }
    void Restart(Flow::HelpPage* page, double at) {
        ASSERT_NE(page, nullptr);
        page->StopAnimation();
        page->StartAnimation();
        Advance(at);
    }
    void Shot() {
        fixture.pump().Frame(1.0 / 60.0);
        auto shot = fixture.screen().Capture();
        ASSERT_NE(shot, nullptr);
        frames.push_back(shot);
    }
    void Close(const std::string& name) {
        Navlor::PopupManager::CloseByName(name, {}, true);
        fixture.Settle();
        fixture.pump().Frame(0.02);
    }
    void Compare(const std::string& name) {
        const std::string path = screen_catalogue::OutputDirectory() + "/" + name + ".png";
        ASSERT_TRUE(screen_catalogue::SaveStrip(frames, path, 480, static_cast<int>(frames.size())));
        auto sheet = screen_catalogue::LoadPng(path);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(screen_catalogue::CompareWithReference(*sheet, name), "");
    }
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
};

// Mid-demo moments: the block on its arc, the hammer aimed, the curtain down, the block
// merged beside the bombs.
constexpr double kMoments[] = {0.7, 0.9, 0.9, 1.1};

TEST_F(HelpPopupSheetTest, TheHelpPopupOnEachTabAndMidSwipe) {
    ASSERT_TRUE(Open("HelpPopup"));
    auto* popup = Handler<Screens::HelpPopupHandler>("HelpPopup");
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < 4; ++i) {
        popup->tabSwiper->GoToTab(i, false);
        auto* tab = dynamic_cast<Screens::HelpPopupTab*>(popup->tabSwiper->CurrentTab());
        ASSERT_NE(tab, nullptr);
        Restart(tab->helpPage.Get(), kMoments[i]);
        Shot();
    }
    popup->tabSwiper->GoToTab(0, false);
    auto* first = dynamic_cast<Screens::HelpPopupTab*>(popup->tabSwiper->CurrentTab());
    Restart(first->helpPage.Get(), 0.7);
    // A finger 40 % of the way to the hammer tab.
    engine::PointerEventData drag;
    drag.pointerId = 0;
    const float width = static_cast<float>(engine::Screen::width());
    drag.pressPosition = {0.7f * width, 0.5f * static_cast<float>(engine::Screen::height())};
    drag.position = {drag.pressPosition.x - 0.4f * width, drag.pressPosition.y};
    popup->tabSwiper->OnBeginDrag(drag);
    popup->tabSwiper->OnDrag(drag);
    Advance(0.5);
    Shot();
    Compare("HelpPopup_tabs_sheet");
}

TEST_F(HelpPopupSheetTest, TheItemHelpPopupsMidDemo) {
    const char* popups[] = {"WastebasketHelpPopup", "HammerHelpPopup", "UndoHelpPopup", "BombHelpPopup"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Open(popups[i]));
        auto* popup = Handler<Screens::ItemHelpPopupHandler>(popups[i]);
        ASSERT_NE(popup, nullptr);
        Restart(popup->Page(), kMoments[i]);
        Shot();
        Close(popups[i]);
    }
    Compare("ItemHelpPopups_sheet");
}

TEST_F(HelpPopupSheetTest, TheSevenHelpPopupAtFourMoments) {
    ASSERT_TRUE(Open("SevenHelpPopup"));
    auto* popup = Handler<Screens::SevenHelpPopupHandler>("SevenHelpPopup");
    ASSERT_NE(popup, nullptr);
    popup->CancelInvoke();
    for (double at : {0.3, 0.52, 1.02, 1.22}) {
        popup->AnimateExplode();
        Advance(at);
        Shot();
    }
    Compare("SevenHelpPopup_moments_sheet");
}

}  // namespace
