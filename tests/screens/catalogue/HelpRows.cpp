// Catalogue rows of the help popups: "HelpPopup" on each tab and mid-swipe, the four item
// help popups, and "SevenHelpPopup" at four moments of its loop. Each row restarts its demo
// and steps the clock to a fixed moment, so the render is the same every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/Screen.h"
#include "engine/input/PointerEventData.h"
#include "flow/help/HelpPage.h"
#include "navigation/core/PopupManager.h"
#include "screens/help/HelpPopups.h"
#include "screens/help/HelpPopupsModule.h"
#include "screens/help/SevenHelpPopupHandler.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

constexpr double kStep = 0.3;  // tween steps fire when passed; fewer drawn frames

void Backdrop(ScreenFixture& f) {
    Screens::Kit::ScreenKit::Register();
    Screens::HelpModule::Install();
    testing_support::RegisterTestPage(
        "HelpBackdrop",
        R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0],
                         "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "raycastTarget": false}}]}])");
    f.ShowPage("HelpBackdrop");
}

template <typename T>
T* Open(ScreenFixture& f, const std::string& name) {
    Backdrop(f);
    f.OpenPopup(name);
    for (auto* popup : Navlor::PopupManager::GetOpenedPopups())
        if (popup != nullptr && popup->GetName() == name)
            if (auto* component = dynamic_cast<engine::Component*>(popup))
                return component->gameObject()->GetComponent<T>();
    return nullptr;
}

// Steps the clock `seconds` on (the catalogue's own last frame adds one more sixtieth).
void Advance(ScreenFixture& f, double seconds) {
    double t = 0;
    while (t < seconds - 1e-9) {
        const double d = std::min(kStep, seconds - t);
        f.pump().Frame(d);
        t += d;
    }
}

void Restart(ScreenFixture& f, Flow::HelpPage* page, double at) {
    if (page == nullptr) return;
    page->StopAnimation();
    page->StartAnimation();
    Advance(f, at);
}

Screens::HelpPopupTab* TabAt(Screens::HelpPopupHandler* popup, int index) {
    if (popup == nullptr || !popup->tabSwiper) return nullptr;
    for (const auto& info : popup->tabSwiper->TabInfos())
        if (info->index == index) return dynamic_cast<Screens::HelpPopupTab*>(info->tab.Get());
    return nullptr;
}

// A mid-demo moment of each page: the block on its arc, the hammer aimed, the curtain
// down, the block merged beside the bombs.
constexpr double kMoments[] = {0.7, 0.9, 0.9, 1.1};
const char* const kTabs[] = {"wastebasket", "hammer", "undo", "bomb"};
const char* const kItemPopups[] = {"WastebasketHelpPopup", "HammerHelpPopup", "UndoHelpPopup",
                                   "BombHelpPopup"};

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    for (int i = 0; i < 4; ++i) {
        rows.push_back({"HelpPopup", std::string("tab_") + kTabs[i], [i](ScreenFixture& f) {
                            auto* popup = Open<Screens::HelpPopupHandler>(f, "HelpPopup");
                            if (popup == nullptr || !popup->tabSwiper) return;
                            popup->tabSwiper->GoToTab(i, false);
                            Screens::HelpPopupTab* tab = TabAt(popup, i);
                            Restart(f, tab != nullptr ? tab->helpPage.Get() : nullptr, kMoments[i]);
                        }});
    }
    rows.push_back(
        {"HelpPopup", "mid_swipe", [](ScreenFixture& f) {
             auto* popup = Open<Screens::HelpPopupHandler>(f, "HelpPopup");
             if (popup == nullptr || !popup->tabSwiper) return;
             Screens::HelpPopupTab* first = TabAt(popup, 0);
             Restart(f, first != nullptr ? first->helpPage.Get() : nullptr, 0.7);
             // A finger 40 % of the way to the hammer tab.
             engine::PointerEventData drag;
             drag.pointerId = 0;
             const float width = static_cast<float>(engine::Screen::width());
             drag.pressPosition = {0.7f * width, 0.5f * static_cast<float>(engine::Screen::height())};
             drag.position = {drag.pressPosition.x - 0.4f * width, drag.pressPosition.y};
             popup->tabSwiper->OnBeginDrag(drag);
             popup->tabSwiper->OnDrag(drag);
             Advance(f, 0.5);
         }});
    for (int i = 0; i < 4; ++i) {
        rows.push_back({kItemPopups[i], "mid_demo", [i](ScreenFixture& f) {
                            auto* popup = Open<Screens::ItemHelpPopupHandler>(f, kItemPopups[i]);
                            Restart(f, popup != nullptr ? popup->Page() : nullptr, kMoments[i]);
                        }});
    }
    for (const auto& [state, at] : std::initializer_list<std::pair<const char*, double>>{
             {"at_0_30", 0.3}, {"at_0_52", 0.52}, {"at_1_02", 1.02}, {"at_1_22", 1.22}}) {
        const double moment = at;
        rows.push_back({"SevenHelpPopup", state, [moment](ScreenFixture& f) {
                            auto* popup = Open<Screens::SevenHelpPopupHandler>(f, "SevenHelpPopup");
                            if (popup == nullptr) return;
                            popup->CancelInvoke();
                            popup->AnimateExplode();
                            Advance(f, moment);
                        }});
    }
    return true;
}();

// The help family: "HelpPopup" sliding in with its first tab, then out.
TEST(ScreenCatalogueTestStrip, HelpPopupOpening) {
    ScreenFixture f;
    Backdrop(f);
    for (const auto& failure : PopupOpeningStrip(f, "HelpPopup", {}, "HelpPopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
