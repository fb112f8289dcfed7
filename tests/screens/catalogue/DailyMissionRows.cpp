// Catalogue rows of the daily mission popup: after a game with the bars half-way, after it
// with a gold complete row and claim-all popped in, claimed rows with the coins in flight,
// and from the main menu on a "Stage3A" day with "GO" buttons and the seven help button.
// The real daily missions run over the fixture's preferences on the fake clock.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/FlowFacades.h"
#include "flow/progression/DailyMissionService.h"
#include "flow/progression/ProgressionModule.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/Recycler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "screens/missions/MissionsModule.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Flow::DAILY_MISSION;
using K = DAILY_MISSION;
using Screens::DailyMissionPopupHandler;
using testing_support::ScreenFixture;
using Counts = std::array<std::int32_t, 14>;

// Local (zero offset) date and time of the fake clock, as seconds since the epoch.
void SetLocal(ScreenFixture& f, int year, int month, int day, int hour, int minute, int second) {
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    f.pump().clock().SetLocalOffset(std::chrono::seconds(0));
    f.pump().clock().SetUtcNow(
        engine::UtcTime(std::chrono::seconds(days * 86400 + hour * 3600 + minute * 60 + second)));
}

void Prepare(ScreenFixture& f, int day, std::int64_t coins) {
    // The string tables as the game sets them up for the kit's screens, in the row's language.
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    Screens::Kit::ScreenKit::Register();
    Screens::Missions::MissionsModule::Install();
    TivraModule::Recycler::EnsureRegistered();
    // The pool the coins come from; the claim's press sound goes to the silent driver.
    if (engine::FindObjectsOfType<TivraModule::PoolManager>().empty())
        engine::GameObject::Create("PoolManager")->AddComponent<TivraModule::PoolManager>();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Flow::ResetFacadesForTests();
    Flow::ProgressionModule::InstallNow();
    Store::Wallet::ResetForTests();
    Store::Wallet::Gain("coin", coins, "catalogue");
    SetLocal(f, 2024, 3, day, 15, 42, 10);
    // The coin of the flight, as the effects will pool it.
    engine::TemplateRegistry::RegisterTemplate("PopCoin", R"({
        "name": "PopCoin",
        "transform": {"type": "RectTransform", "sizeDelta": [60, 60]},
        "components": [{"type": "Image", "properties": {"sprite": "Kit/Coin", "raycastTarget": false}},
                       {"type": "Recycler"}]})");
}

void SetRecord(K kind, std::int32_t progress, bool claimed) {
    const std::string today = TivraModule::DateTime::Now().ToString("yyyy-MM-dd");
    engine::PlayerPrefs::SetString(Flow::DailyMissionService::RecordKey(kind),
                                   today + "|" + std::to_string(progress) + "|" + (claimed ? "1" : "0"));
}

DailyMissionPopupHandler* Popup() {
    auto found = engine::FindObjectsOfType<DailyMissionPopupHandler>();
    return found.empty() ? nullptr : found.front();
}

// Opens the popup and runs until it has entered, then `seconds` more in quarter-second
// frames (few frames to draw; the animations land on the same states).
void Open(ScreenFixture& f, const Counts& param, double seconds) {
    Navlor::PopupManager::Queue(DailyMissionPopupHandler::Name, std::any(param), {});
    f.pump().Until([] { return Popup() != nullptr && !Popup()->referrer.empty(); }, 600);
    if (seconds > 0) f.pump().Seconds(seconds, 0.25);
}

Counts AfterGame(std::int32_t zentra, std::int32_t combos, std::int32_t score77, std::int32_t coins) {
    Counts c{};
    c[static_cast<std::size_t>(K::ZENTRA1TIME)] = zentra;
    c[static_cast<std::size_t>(K::ZENTRATIME)] = zentra;
    c[static_cast<std::size_t>(K::MAKE1COMBO3TIME)] = combos;
    c[static_cast<std::size_t>(K::SCOREOVER77)] = score77;
    c[13] = coins;
    return c;
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"DailyMissionPopup", "afterGameMidway", [](ScreenFixture& f) {
                        Prepare(f, 14, 1290);
                        SetRecord(K::MAKE1COMBO3TIME, 1, false);
                        Open(f, AfterGame(1, 1, 0, 40), 1.05);
                    }});
    rows.push_back({"DailyMissionPopup", "afterGameClaimable", [](ScreenFixture& f) {
                        Prepare(f, 14, 1290);
                        SetRecord(K::MAKE1COMBO3TIME, 1, false);
                        Open(f, AfterGame(1, 1, 0, 40), 2.0);
                    }});
    rows.push_back({"DailyMissionPopup", "claimedCoinsFlying", [](ScreenFixture& f) {
                        Prepare(f, 14, 1290);
                        SetRecord(K::ZENTRA1TIME, 1, true);
                        SetRecord(K::SCOREOVER77, 1, false);
                        Open(f, Counts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}, 0.2);
                        // A claim is a tap: it comes once the popup has slid in.
                        EXPECT_TRUE(f.WaitPopupOpen(DailyMissionPopupHandler::Name));
                        if (auto* popup = Popup()) popup->OnClickMissionClaim(3);
                        f.pump().Seconds(0.6, 0.2);
                    }});
    rows.push_back({"DailyMissionPopup", "mainMenuStage3A", [](ScreenFixture& f) {
                        Prepare(f, 16, 12480);
                        engine::PlayerPrefs::SetInt(Flow::DailyMissionService::EasyCompleteKey, 1);
                        engine::PlayerPrefs::SetInt(Flow::DailyMissionService::NormalCompleteKey, 1);
                        SetRecord(K::ZENTRATIME, 4, false);
                        SetRecord(K::MAKE3COMBO1TIME, 1, false);
                        Open(f, Counts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}, 0.2);
                    }});
    return true;
}();

// The missions family: "DailyMissionPopup" from the main menu sliding in, then out.
TEST(ScreenCatalogueTestStrip, DailyMissionPopupOpening) {
    ScreenFixture f;
    Prepare(f, 14, 1290);
    SetRecord(K::ZENTRATIME, 4, false);
    Counts fromMenu{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
    for (const auto& failure : PopupOpeningStrip(f, DailyMissionPopupHandler::Name, std::any(fromMenu),
                                                 "DailyMissionPopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
