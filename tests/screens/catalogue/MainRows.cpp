// Catalogue rows of the main menu "MainScene" (the first entry with both "NEW" ribbons and
// locks, and later with the modes unlocked and best scores set), a strip of its title
// animation, the two mode-unlock popups and the board-size popup.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "flow/facades/Director.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Screens::MainSceneHandler;
using testing_support::ScreenFixture;

// The menu's world: a saved record, the attendance collected today (nothing queued), the
// given coins.
void Prepare(std::int64_t coins) {
    // SDL reads this variable when its audio starts, so it has to be set before the audio system
    // is initialised. The dummy driver needs no sound device, and the final 1 overwrites a value
    // already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    TivraModule::ConfigurationSystem::Configuration::ResetForTests();
    TivraModule::KVSound::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
    Navlor::ScreenLock::ResetForTests();
    engine::InputModule::Install();
    Screens::MainModule::Install();
    // The reset below would lose the current language, so it is read first and put back once the
    // localization is initialised again; the row then renders in the language the run had chosen.
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    // A new root with its own game data replaces the one an earlier row left behind. The key is
    // filled in before the root is installed, and GameData is reset only after that.
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();
    Store::StoreUpdateChecker::ResetForTests();
    Flow::Director::pushMessages.reset();
    Store::Wallet::ResetForTests();
    // The wallet has just been reset, so this gain sets the whole balance: 2450 gives 2450 coins,
    // and 0 skips the call and leaves the wallet as reset.
    if (coins > 0) Store::Wallet::Gain(Store::Wallet::Coin, coins, "catalogue");
    // One reading of the clock serves both keys, so the two stored times are equal to the second.
    const std::string now = TivraModule::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss");
    engine::PlayerPrefs::SetString("REWARD_START", now);
    engine::PlayerPrefs::SetString("REWARD_TIME", now);
}

void EnterMenu(ScreenFixture& f, bool later) {
    Prepare(0);
    // The record and the scores are changed after Prepare, which would otherwise wipe them, and
    // before the page is shown, so the menu is entered with them in place.
    if (later) {
        if (auto record = Puzzle::GameData::Record()) {
            record->isUnLock3Block = true;
            record->isUnLockBomb = true;
        }
        Puzzle::GameData::blockNormalMode->bestScore = 1234;
        Puzzle::GameData::block3Mode->bestScore = 567;
        Puzzle::GameData::blockBombMode->bestScore = 89;
        // First seen on an earlier day: the ribbons are gone.
        engine::PlayerPrefs::SetString(MainSceneHandler::BLOCK3_NEW_ICON_KEY, "2020/01/01");
        engine::PlayerPrefs::SetString(MainSceneHandler::BOMBROTATION_NEW_ICON_KEY, "2020/01/01");
    }
    f.ShowPage(MainSceneHandler::Name);
    // The title has settled.
    f.pump().Seconds(2.0, 0.1);
}

// The game's backdrop, as the other popups' rows show them.
void ShowPopupsBackdrop(ScreenFixture& f, std::int64_t coins) {
    // Prepare comes first because it resets the wallet and the shared state; the coins are
    // therefore in place before a popup opens over this page.
    Prepare(coins);
    testing_support::RegisterTestPage(
        "MainPopupsBackdrop",
        R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
             "sizeDelta": [0, 0]}, "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop",
             "color": "Text", "raycastTarget": false}}]}])");
    f.ShowPage("MainPopupsBackdrop");
}

// Settling after the popup opens makes the row show it at rest; the sliding itself is left to the
// strip test below.
void OpenOverBackdrop(ScreenFixture& f, const std::string& popup, std::int64_t coins) {
    ShowPopupsBackdrop(f, coins);
    f.OpenPopup(popup);
    f.Settle();
}

// Five moments of the title's drop, side by side on one sheet.
void TitleStrip(ScreenFixture& f) {
    // Works in two passes: the menu is played and captured at five moments, then a second page is
    // built with five image slots and the captures are put into them. The captures must come
    // first, since the second page takes the menu's place.
    Prepare(0);
    f.ShowPage(MainSceneHandler::Name);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    double at = 0;
    for (double t : {0.15, 0.4, 0.65, 0.9, 1.5}) {
        // The listed times count from when the page is shown, so each step is the difference from
        // the last one: 0.15, then 0.25 three times, then 0.6. The number of times must match the
        // 5 in the loops below, which index the captures.
        f.pump().Seconds(t - at, 1.0 / 60);
        at = t;
        frames.push_back(f.screen().Capture());
    }
    // The array is left open here so that the frame objects can be appended, each with its own
    // leading comma; the bracket is closed after the loop.
    std::string children =
        R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
             "sizeDelta": [0, 0]}, "components": [{"type": "Image", "properties": {"color": [0.1, 0.11, 0.16, 1],
             "raycastTarget": false}}]})";
    for (int i = 0; i < 5; ++i) {
        // Three frames to a row: i = 2 gives row 0, column 2, placed at (350, 320), and i = 4
        // gives row 1, column 1, placed at (0, -320).
        const int row = i / 3, col = i % 3;
        children +=
            R"(, {"name": "Frame)" + std::to_string(i) +
            R"(", "transform": {"type": "RectTransform", "sizeDelta": [340, 600], "anchoredPosition": [)" +
            std::to_string(-350 + 350 * col) + ", " + std::to_string(row == 0 ? 320 : -320) +
            R"(]}, "components": [{"type": "Image", "properties": {"raycastTarget": false, "preserveAspect": true}}]})";
    }
    children += "]";
    testing_support::RegisterTestPage("LogoAnimStrip", children);
    f.ShowPage("LogoAnimStrip");
    auto* page = dynamic_cast<engine::Component*>(Navlor::PageManager::CurrentPage());
    if (page == nullptr) return;
    for (int i = 0; i < 5; ++i) {
        // A moment with no capture keeps its empty slot, and the others stay in their places.
        if (!frames[static_cast<std::size_t>(i)]) continue;
        // The captures exist only in memory and cannot be named in the page's JSON, so their
        // sprites are set on the live objects, found by the same "Frame" plus index names.
        if (engine::Transform* shot = page->transform()->Find("Frame" + std::to_string(i)))
            if (auto* img = shot->gameObject()->GetComponent<engine::Image>())
                img->SetSprite(engine::Sprite::Create(frames[static_cast<std::size_t>(i)]));
    }
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"MainScene", "first", [](ScreenFixture& f) { EnterMenu(f, false); }});
    rows.push_back({"MainScene", "later", [](ScreenFixture& f) { EnterMenu(f, true); }});
    rows.push_back({"MainScene", "LogoAnim", TitleStrip});
    // This marks the last row added, so it must stay directly after the title strip's push_back; a
    // row put between them would take the flag instead.
    rows.back().drawsEveryFrame = true;  // the strip reads drawn frames
    // This row and the next differ only in coins, 2450 against 1999, so any difference between
    // their pictures comes from the wallet.
    rows.push_back({"Block3LockedPopup", "enough",
                    [](ScreenFixture& f) { OpenOverBackdrop(f, "Block3LockedPopup", 2450); }});
    rows.push_back({"Block3LockedPopup", "short",
                    [](ScreenFixture& f) { OpenOverBackdrop(f, "Block3LockedPopup", 1999); }});
    rows.push_back({"BombRotateLockedPopup", "default",
                    [](ScreenFixture& f) { OpenOverBackdrop(f, "BombRotateLockedPopup", 2450); }});
    // With 0 coins nothing is gained, so this popup opens over an empty wallet.
    rows.push_back(
        {"BoardSizePopup", "default", [](ScreenFixture& f) { OpenOverBackdrop(f, "BoardSizePopup", 0); }});
    return true;
}();

// The mode-unlock family: "BombRotateLockedPopup" sliding in over the backdrop, then out.
TEST(ScreenCatalogueTestStrip, BombRotateLockedPopupOpening) {
    ScreenFixture f;
    // The strip opens the popup itself, so only the backdrop and the coins are set up here, with
    // the same 2450 as the popup's catalogue row. Each failure returned is added without stopping
    // the test, so one run reports them all.
    ShowPopupsBackdrop(f, 2450);
    for (const auto& failure :
         PopupOpeningStrip(f, "BombRotateLockedPopup", {}, "BombRotateLockedPopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
