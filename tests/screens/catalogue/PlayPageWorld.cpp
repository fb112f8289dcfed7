/*
 * Brings the process-wide services the play page reads to a known starting state, so that a row
 * depends as little as possible on what ran before it. The one function resets or installs each
 * service in turn, then publishes a new save record, fills the wallet, writes the player prefs and
 * seeds the random source. It shows no page itself. Callers show theirs afterwards, and must also
 * change the record, wallet or prefs afterwards, because this call overwrites them.
 */
#include "tests/screens/catalogue/PlayPageWorld.h"

#include <cstdlib>
#include <memory>

#include "ads/AdManager.h"
#include "analytics/hub/AnalyticsStandardEvents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/RandomBoxManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "store/Wallet.h"

namespace screen_catalogue {

void PreparePlayPageWorld(std::int64_t coins, std::uint32_t seed) {
    using Screens::PlaySceneHandler;
    // Set before the audio system starts, because SDL picks its driver from this variable when
    // audio opens. The final 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    TivraModule::ConfigurationSystem::Configuration::ResetForTests();
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    TivraModule::KVSound::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
    Navlor::ScreenLock::ResetForTests();
    engine::InputModule::Install();
    Screens::PlayModule::Install();
    // The kit's string-table setting (the page's faces have no materials), in the language
    // the row is rendered in.
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    // The language was read before this reset and is put back after Initialize, so the row's
    // choice survives both calls.
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    // The pool the game scene holds, so cells and blocks find it.
    if (engine::FindObjectsOfType<TivraModule::PoolManager>(true).empty())
        engine::GameObject::Create("PoolManager")->AddComponent<TivraModule::PoolManager>();
    Flow::MessageManager::ResetForTests();
    // A row's game is never ended: the next row opens its stage afresh.
    Analytics::AnalyticsStandardEvents::ResetForTests();
    Puzzle::View::Zentra::ClearEvents();
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    // The root gets its game record and key before it becomes the shared instance, so no reader
    // finds it half filled.
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();
    Ads::AdManager::Install(std::make_shared<Ads::ScriptedAdManager>());
    Flow::RandomBoxManager::ResetForTests();
    Store::Wallet::ResetForTests();
    // Must follow the wallet's reset, or the coins would be lost. A zero or negative amount adds
    // nothing.
    if (coins > 0) Store::Wallet::Gain(Store::Wallet::Coin, coins, "catalogue");
    engine::PlayerPrefs::SetInt(PlaySceneHandler::IsFirstTutorialKey, 1);
    engine::PlayerPrefs::SetInt(PlaySceneHandler::FIRST_BOMBROTATION, 1);
    engine::PlayerPrefs::SetString(PlaySceneHandler::RewardStartKey, "12/01/2026 10:00:00");
    // Seeded last, so random draws made by the set-up above cannot shift the sequence the page's
    // deal takes.
    engine::Random::Seed(seed);
}

}  // namespace screen_catalogue
