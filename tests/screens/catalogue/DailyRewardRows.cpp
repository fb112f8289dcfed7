// Catalogue rows of the daily attendance popup: the first collection, a later day with
// collected and missed days, the seventh day, and the gift half-way open.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/time/DateTime.h"
#include "presentation/localization/LocalizationHelper.h"
#include "screens/RewardWindow.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Screens::RewardWindow;
using testing_support::ScreenFixture;
using TivraModule::DateTime;
using TivraModule::TimeSpan;

// The window's keys as `daysAgo` days into it, the given days already marked.
void Window(ScreenFixture& f, int daysAgo, const std::string& marks) {
    // 2026-03-10 10:00:00 local.
    f.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1773136800)));
    const DateTime start = DateTime::Now() - TimeSpan(daysAgo, 1, 0, 0);
    engine::PlayerPrefs::SetString(RewardWindow::StartKey, RewardWindow::Format(start));
    if (!marks.empty()) engine::PlayerPrefs::SetString(RewardWindow::TimeKey, RewardWindow::Format(start));
    // Marks: R collected, F missed, in day order.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        engine::PlayerPrefs::SetString(RewardWindow::DayKey(static_cast<std::int64_t>(i)),
                                       marks[i] == 'R' ? RewardWindow::Collected : RewardWindow::Missed);
    }
}

// The plain page the popup opens over.
void Backdrop(ScreenFixture& f) {
    Screens::Kit::ScreenKit::Register();
    Screens::AttendanceModule::Install();
    // As the game's start-up sets it: captions follow the language, font materials stay.
    if (auto setting = std::dynamic_pointer_cast<TivraModule::LocalizationGlobalSetting>(
            TivraModule::LocalizationHelper::GlobalSetting()))
        setting->SetEnableChangeMaterialByComponent(false);
    // The gift's sounds open the mixer: straight on the dummy driver, without the warning
    // of a machine that has no sound device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    testing_support::RegisterTestPage(
        "AttendanceBackdrop",
        R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0],
                         "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                        "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop",
                                        "color": "Text", "raycastTarget": false}}]}])");
    f.ShowPage("AttendanceBackdrop");
}

// Opens the popup over a plain page and lets the gift opening run for `seconds` more, in
// the largest frames the engine takes (the steps and fades end where they would anyway).
void Open(ScreenFixture& f, double seconds) {
    Backdrop(f);
    f.OpenPopup("DailyRewardPopup");
    if (seconds > 0) f.pump().Seconds(seconds, 1.0 / 3.0);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    // Opened again on the day it was collected: nothing due, the way out at once.
    rows.push_back({"DailyRewardPopup", "first", [](ScreenFixture& f) {
                        Window(f, 0, "R");
                        Open(f, 0);
                    }});
    // Day 3 after only day 0: two closed missed days, day 3's gift starting to open.
    rows.push_back({"DailyRewardPopup", "missed", [](ScreenFixture& f) {
                        Window(f, 3, "R");
                        Open(f, 1.2);
                    }});
    rows.push_back({"DailyRewardPopup", "day7", [](ScreenFixture& f) {
                        Window(f, 6, "RRRRRR");
                        Open(f, 2.8);  // the big gift open, its coins out
                    }});
    rows.push_back({"DailyRewardPopup", "opening", [](ScreenFixture& f) {
                        Window(f, 0, "");
                        Open(f, 2.4);
                    }});
    return true;
}();

// The attendance family: "DailyRewardPopup" sliding in, opened again on the day it was
// collected (nothing to open), then out.
TEST(ScreenCatalogueTestStrip, DailyRewardPopupOpening) {
    ScreenFixture f;
    Window(f, 0, "R");
    Backdrop(f);
    for (const auto& failure : PopupOpeningStrip(f, "DailyRewardPopup", {}, "DailyRewardPopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
