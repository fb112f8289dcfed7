// The settings popup where the main menu opens it, with the real menu, tutorial, help and
// game-service popups, the mouse and the back key: the menu's entering after the close, the
// tutorial and help round trips, an account deletion up to the next start's first page, and
// a sign-out that leaves every mode's saved game fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/AccountDeletionHelper.h"
#include "backend/VarnokHelper.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/core/Startup.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/Director.h"
#include "flow/progression/ProgressionModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/StoreType.h"
#include "platform/core/PlatformContext.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/PlaySceneHandler.h"
#include "screens/help/HelpPopups.h"
#include "screens/help/HelpPopupsModule.h"
#include "screens/settings/GameServicePopupHandlers.h"
#include "screens/settings/SettingPopupHandler.h"
#include "screens/tutorial/TutorialPopups.h"
#include "screens/tutorial/TutorialPopupsModule.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"
#include "tests/screens/main/MainMenuFixture.h"
#include "tests/screens/settings/SettingsTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using Navlor::PopupManager;
using Screens::GooglePlayGamePopupHandler;
using Screens::SettingPopupHandler;
using testing_support::TestPopup;
using TivraModule::KVSoundHelper;

std::string Top() {
    auto* top = PopupManager::CurrentPopup();
    return top != nullptr ? top->GetName() : std::string();
}

int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The store type the configuration table holds for the process, read from a folder of its own.
void HoldStoreType(TivraPlatform::StoreType storeType) {
    testing_support::TempFolder folder("settings-flow-store");
    folder.Write("tivraplatform.configuration.json",
                 "{\"storeType\":" + std::to_string(static_cast<int>(storeType)) + "}");
    const std::filesystem::path assets = engine::Resources::root();
    TivraPlatform::ConfigurationTableStore::ResetForTests();
    engine::Resources::SetRoot(folder.root());
    TivraPlatform::ConfigurationTableStore::Get();
    engine::Resources::SetRoot(assets);
}

class SettingsMenuFlow : public ::testing::Test {
  protected:
    SettingsMenuFlow() : menu(360, 640), fixture(menu.fixture) {
        device = settings_test::Prepare();
        main_test::MainMenu::UsePackaged(SettingPopupHandler::Name);
        main_test::MainMenu::UsePackaged(GooglePlayGamePopupHandler::Name);
        main_test::MainMenu::UsePackaged(Screens::WarningLogOutPopupHandler::Name);
        Screens::TutorialPopupsModule::Install();
        main_test::MainMenu::UsePackaged(Screens::TutorialPopupHandler::Name);
        Screens::HelpModule::Install();
        main_test::MainMenu::UsePackaged("HelpPopup");
        TestPopup::SetDefault("DailyRewardPopup", std::any());
        TestPopup::SetDefault("StoreUpdatePopup", std::any());
        fixture.UseMouse(true);
    }
    ~SettingsMenuFlow() override {
        KVSoundHelper::StopAll();
        settings_test::Release();
    }

    bool WaitFor(const std::string& popup) {
        fixture.pump().Until([&] { return Top() == popup && !PopupManager::IsChanging(); }, 300);
        fixture.Settle();
        return Top() == popup;
    }
    bool OpenSettings() { return fixture.Tap("SettingButton") && WaitFor(SettingPopupHandler::Name); }
    template <typename T>
    static T* TopHandler() {
        return dynamic_cast<T*>(PopupManager::CurrentPopup());
    }

    main_test::MainMenu menu;
    testing_support::ScreenFixture& fixture;
    std::shared_ptr<settings_test::Device> device;
};

// Music off in the settings, then the close button: the menu enters again (the store update
// still due is offered again) and the music it starts on entering stays off.
TEST_F(SettingsMenuFlow, MusicTurnedOffStaysOffWhenTheMenuEntersAgainAfterTheClose) {
    Store::StoreUpdateChecker::SetNeedUpdate(true);
    ASSERT_TRUE(menu.Enter());
    ASSERT_TRUE(KVSoundHelper::IsPlaying("bgm"));
    ASSERT_EQ(Count(menu.Popups(), "StoreUpdatePopup"), 1);

    ASSERT_TRUE(OpenSettings());
    ASSERT_TRUE(TopHandler<SettingPopupHandler>()->bgmToggleButton->isOn());
    ASSERT_TRUE(fixture.Tap("Frame/Panel/Body/MusicRow/Toggle"));
    EXPECT_FALSE(KVSoundHelper::EnableBGM());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound.enableBGM", -1), 0);
    fixture.pump().Seconds(2.0, 0.1);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm")) << "faded out";

    ASSERT_TRUE(fixture.Tap("CloseButton"));
    ASSERT_TRUE(menu.Settle());
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(fixture.CurrentPage(), Screens::MainSceneHandler::Name);
    EXPECT_EQ(Count(menu.Popups(), "StoreUpdatePopup"), 2) << "the entering ran again";
    EXPECT_TRUE(fixture.OpenPopups().empty());
    fixture.pump().Seconds(1.0, 0.1);
    EXPECT_FALSE(KVSoundHelper::EnableBGM());
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm")) << "the menu's entering leaves the music off";
}

// Tutorial: the settings give way to the real tutorial popup, the back key closes it and the
// settings are back. Help: the help popup opens over the settings and its close returns.
TEST_F(SettingsMenuFlow, TheTutorialAndHelpReturnToTheSettings) {
    ASSERT_TRUE(menu.Enter());
    ASSERT_TRUE(OpenSettings());

    ASSERT_TRUE(fixture.Tap("TutorialButton"));
    ASSERT_TRUE(WaitFor(Screens::TutorialPopupHandler::Name));
    EXPECT_NE(TopHandler<Screens::TutorialPopupHandler>(), nullptr) << "the real tutorial popup";
    EXPECT_EQ(fixture.OpenPopups(), std::vector<std::string>{Screens::TutorialPopupHandler::Name});
    fixture.Back();
    ASSERT_TRUE(WaitFor(SettingPopupHandler::Name));
    EXPECT_EQ(fixture.OpenPopups(), std::vector<std::string>{SettingPopupHandler::Name});

    ASSERT_TRUE(fixture.Tap("HelpButton"));
    ASSERT_TRUE(WaitFor("HelpPopup"));
    EXPECT_NE(TopHandler<Screens::HelpPopupHandler>(), nullptr);
    EXPECT_EQ(fixture.OpenPopups(), (std::vector<std::string>{SettingPopupHandler::Name, "HelpPopup"}));
    ASSERT_TRUE(fixture.Tap("CloseButton"));
    ASSERT_TRUE(WaitFor(SettingPopupHandler::Name));
    EXPECT_EQ(fixture.OpenPopups(), std::vector<std::string>{SettingPopupHandler::Name});

    fixture.Back();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_EQ(fixture.CurrentPage(), Screens::MainSceneHandler::Name);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

// A player past the tutorial, with coins and every switch off, deletes the account: the
// complete popup, the run ends. The next start (the store kept, the process's memory new)
// finds nothing before the first scene and begins on the play page with the tutorial.
TEST_F(SettingsMenuFlow, ADeletedAccountEndsTheRunAndTheNextStartBeginsWithTheTutorial) {
    menu.play.MarkAllSeen();
    menu.play.SetCoins(4200);
    KVSoundHelper::SetEnableBGM(false);
    KVSoundHelper::SetEnableSFX(false);
    menu.play.Record()->isReceiveNotification = false;
    Puzzle::Root::Data()->gameData->SaveContext();
    engine::PlayerPrefs::Save();
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Backend::AccountDeletionHelper::ScriptShow(true);
    Backend::VarnokHelper::SetIsReady(true);
    Backend::VarnokHelper::ScriptDeleteUser({true, ""});

    ASSERT_TRUE(menu.Enter());
    ASSERT_TRUE(OpenSettings());
    ASSERT_TRUE(fixture.Tap("DeleteAccountButton"));
    fixture.pump().Until([] { return engine::Application::HasQuit(); }, 30);
    EXPECT_EQ(Backend::AccountDeletionHelper::Calls(),
              (std::vector<std::string>{"Show", "ShowCompleteAndQuitPopup"}));
    ASSERT_TRUE(engine::Application::HasQuit()) << "the run ends";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    ASSERT_EQ(engine::PlayerPrefs::GetInt(SettingPopupHandler::AccountDeletedKey, 0), 1);

    // The next start: the preference store is what survives; the memory of the run does not.
    const std::vector<const char*> kept = {SettingPopupHandler::AccountDeletedKey,
                                           KVSoundHelper::EnableBGMKey,
                                           KVSoundHelper::EnableSFXKey,
                                           Screens::PlaySceneHandler::IsFirstTutorialKey,
                                           Screens::PlaySceneHandler::RewardStartKey,
                                           "SaveData"};
    for (const char* key : kept) ASSERT_TRUE(engine::PlayerPrefs::HasKey(key)) << key << " before";
    PopupManager::CloseAllImmediate({}, true);
    menu.Settle();
    engine::Application::ResetForTests();
    Store::Wallet::ResetForTests();
    KVSoundHelper::ResetForTests();
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();

    engine::Startup::RunPhase(engine::LoadPhase::SubsystemRegistration);
    for (const char* key : kept) EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key << " after";
    EXPECT_TRUE(KVSoundHelper::EnableBGM());
    EXPECT_TRUE(KVSoundHelper::EnableSFX());
    EXPECT_EQ(Store::Wallet::GetItemCount(Store::Wallet::Coin), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Screens::PlaySceneHandler::IsFirstTutorialKey, 0), 0);
    ASSERT_NE(Puzzle::GameData::Record(), nullptr);
    EXPECT_TRUE(Puzzle::GameData::Record()->isReceiveNotification) << "a fresh record";

    // The director's first page after the start-up.
    Puzzle::GameData::LoadAllBlockMode();
    Flow::Director::AfterStart();
    fixture.pump().Until(
        [&] { return fixture.CurrentPage() == "PlayScene" && Top() == Screens::TutorialPopupHandler::Name; },
        600);
    fixture.Settle();
    EXPECT_EQ(fixture.CurrentPage(), "PlayScene");
    EXPECT_NE(TopHandler<Screens::TutorialPopupHandler>(), nullptr) << "the real tutorial popup";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Screens::PlaySceneHandler::IsFirstTutorialKey, 0), 1);
}

// With the store type of a Google build, the hidden game-service entry opens its popup; a
// confirmed sign-out leaves the saved game of every mode fresh, in memory and saved.
TEST_F(SettingsMenuFlow, ASignOutFromTheGameServicePopupLeavesEveryModesSavedGameFresh) {
    HoldStoreType(TivraPlatform::StoreType::GoogleStore);
    ASSERT_EQ(TivraPlatform::PlatformContext::storeType(), TivraPlatform::StoreType::GoogleStore);
    Flow::ProgressionModule::InstallNow();
    using Puzzle::GAME_MODE;
    using Puzzle::GameData;
    int n = 1;
    for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
        GameData::SetGameMode(mode);
        GameData::saveData->bestScore = 1000 * n;
        GameData::saveData->currentScore = 10 * n;
        GameData::saveData->playCount = n;
        GameData::saveData->savedBoard = std::vector<std::int32_t>(19, n);
        GameData::SaveBlock();
        ++n;
    }
    GameData::SetGameMode(GAME_MODE::NORMAL);
    menu.play.Record()->rated = true;
    Puzzle::Root::Data()->gameData->SaveContext();

    ASSERT_TRUE(menu.Enter());
    ASSERT_TRUE(OpenSettings());
    EXPECT_FALSE(menu.play.fixture.Visible("GameServiceButton")) << "the entry stays hidden";
    TopHandler<SettingPopupHandler>()->OnClickGameService();
    ASSERT_TRUE(WaitFor(GooglePlayGamePopupHandler::Name));
    ASSERT_TRUE(fixture.Tap("SignInOutButton"));
    ASSERT_TRUE(WaitFor(Screens::WarningLogOutPopupHandler::Name));
    ASSERT_TRUE(fixture.Tap("OkayButton"));
    ASSERT_TRUE(WaitFor(GooglePlayGamePopupHandler::Name));

    const std::string fresh = GameData::ToJsonText(GameData::BlockData{});
    for (const auto& mode : {GameData::blockNormalMode, GameData::block3Mode, GameData::blockBombMode}) {
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(GameData::ToJsonText(*mode), fresh);
    }
    EXPECT_EQ(GameData::gameMode, GAME_MODE::NORMAL);
    // What a new holder reads back from the store.
    auto reloaded = std::make_shared<Data::Root>();
    reloaded->gameData = std::make_shared<Data::GameData>();
    reloaded->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(reloaded);
    auto saved = GameData::Record();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->rated);
    EXPECT_EQ(saved->BlockNormalMode, fresh);
    EXPECT_EQ(saved->Block3Mode, fresh);
    EXPECT_EQ(saved->BlockBombMode, fresh);

    ASSERT_TRUE(fixture.Tap("CloseButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_EQ(fixture.CurrentPage(), Screens::MainSceneHandler::Name);
}

}  // namespace
