/*
 * Builds a world in which the play page runs with its audio, native, random box and popup
 * surroundings replaced by doubles, and with economy entries and number animations recorded in
 * vectors. After construction a test may set preferences and coins, then calls Enter, which shows
 * the page and pumps frames through Settle until nothing is moving. The readers find the page
 * through PageManager at each call, so they hold no pointer that a page change could leave stale.
 * The destructor stops tweens first, then removes pools and resets process-wide settings that
 * would otherwise reach the next test.
 */
#include "tests/screens/play/PlayPageFixture.h"

#include <fmt/format.h>

#include <cstdlib>

#include "analytics/AnalyticsHelper.h"
#include "analytics/CofferoLogger.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/UIUX.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/core/PlatformContext.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/native/NativeInterface.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "screens/ScreensModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "store/Wallet.h"

namespace play_test {

namespace {

const char* const kTestPopups[] = {
    "TutorialPopup",  "BombTutorialPopup", "DailyRewardPopup",  "StorePopup",     "WastebasketHelpPopup",
    "UndoHelpPopup",  "HammerHelpPopup",   "CommonPopup",       "BoardSizePopup", "RandomBoxSelectionPopup",
    "RandomBoxPopup", "ClearPopup",        "DailyMissionPopup", "RatePopup",      "SendFeedbackPopup",
    "ResumePopup",    "OutOfMovesPopup",   "BombHelpPopup",     "SevenHelpPopup"};

// Searches depth first, starting with the given transform itself. When several objects share the
// name, the first one in hierarchy order is returned.
engine::GameObject* FindUnder(engine::Transform* t, const std::string& name) {
    if (t->gameObject()->GetName() == name) return t->gameObject();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* found = FindUnder(t->GetChild(i), name)) return found;
    return nullptr;
}

}  // namespace

PlayPage::PlayPage(int width, int height) : fixture(width, height) {
    // SDL reads this variable when audio is opened, so it must be set before AudioSystem is
    // initialized. The dummy driver lets tests run on a machine without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    sandbox.InstallDoubles();
    sandbox.RecordMainThread();
    TivraModule::TivraLogger::SetEnableLocalLog(true);
    TivraModule::Debugger::SetEnableLocalLog(true);
    // Every pooled cell logs a line; its stack trace would cost more than the cell.
    engine::Console::SetStackTraceProvider([](bool, int) { return std::string(); });
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    engine::InputModule::Install();
    Screens::PlayModule::Install();
    // The kit's setting: captions follow the language, font materials stay.
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    // The events are static and outlive a single world, so listeners are dropped both here and in
    // the destructor.
    Puzzle::View::Zentra::ClearEvents();

    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    // A fresh root with new game data replaces the static instance, so data held by an earlier
    // root does not carry over.
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);

    box = std::make_shared<RecordingRandomBox>();
    Flow::RandomBoxManager::Install(box);
    ads = std::make_shared<ads_testing::StandInAds>();
    memory = std::make_shared<ScriptedMemory>();
    TivraPlatform::NativeInterface::SetImplementation(memory);
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Flow::EconomyLog::SetPort([this](Flow::LOG_FROM from, const std::string& item, std::int32_t quantity) {
        economy.push_back(fmt::format("{} {} {}", Flow::ToString(from), item, quantity));
    });
    Flow::CofferoCustomLogger::SetLogEnable(true);
    Flow::DailyMissionHandler::SetPort([] { return true; });
    // Stands in for the running number: the request is recorded with its duration, but the label
    // gets its final value at once. Tests can read the text without waiting out those seconds.
    PlaySceneHandler::SetCountPort([this](engine::Text& label, std::int32_t target, float seconds) {
        counts.push_back({label.gameObject()->GetName(), target, seconds});
        label.SetText(std::to_string(target));
    });
    for (const char* name : kTestPopups) testing_support::RegisterTestPopup(name);
    testing_support::RegisterTestPage("LeftPage", "[]");
}

PlayPage::~PlayPage() {
    // Tweens go before the pool managers, so none is left running on an object destroyed below.
    engine::Tweens::KillAll();
    Puzzle::View::Zentra::ClearEvents();
    for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
        engine::DestroyImmediate(manager->gameObject());
    TivraModule::PoolManager::SetSettingOverride(nullptr);
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
    // The installed function captures this and must not outlive the object.
    PlaySceneHandler::SetCountPort({});
    PlaySceneHandler::SetScreenshotSource({});
    TivraPlatform::ContextPool::Reset();
    engine::Random::ClearScript();
    engine::Console::SetStackTraceProvider({});
}

void PlayPage::MarkAllSeen() {
    engine::PlayerPrefs::SetInt(PlaySceneHandler::IsFirstTutorialKey, 1);
    engine::PlayerPrefs::SetInt(PlaySceneHandler::FIRST_BOMBROTATION, 1);
    engine::PlayerPrefs::SetString(PlaySceneHandler::RewardStartKey, "12/01/2026 10:00:00");
    // Without a save record only the preferences are written. Call this before Enter if the page
    // is to find the marks while it opens.
    if (auto record = Record()) {
        record->isSawWastebasketHelpPopup = true;
        record->isSawUndoHelpPopup = true;
        record->isSawHammerHelpPopup = true;
    }
}

bool PlayPage::Enter(GAME_MODE mode) {
    // The explicit std::any selects the other overload; passing mode as it is would call this one
    // again without end.
    return Enter(std::any(mode));
}

bool PlayPage::Enter(const std::any& param) {
    bool shown = fixture.ShowPage(PlaySceneHandler::Name, param);
    // Settle stands on the left so that frames run even when the page failed to show. The other
    // order would skip them.
    return Settle() && shown;
}

bool PlayPage::Leave() {
    return fixture.ShowPage("LeftPage");
}

PlaySceneHandler* PlayPage::page() const {
    // The cast gives null when another page is current, for instance after Leave, and the readers
    // below rely on that.
    return dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
}

Puzzle::View::Zentra* PlayPage::zentra() const {
    auto* p = page();
    return p != nullptr ? p->zentra.Get() : nullptr;
}

engine::GameObject* PlayPage::Find(const std::string& path) const {
    auto* p = page();
    if (p == nullptr) return nullptr;
    // A bare name is searched at any depth, while a path with a slash is resolved from the page's
    // root. "Label" may thus sit anywhere, but "Top/Label" must start at a child named Top.
    if (path.find('/') == std::string::npos) return FindUnder(p->transform(), path);
    engine::Transform* t = p->transform()->Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
}

std::string PlayPage::TextOf(const std::string& path) const {
    engine::GameObject* go = Find(path);
    auto* text = go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->text() : std::string("<none>");
}

bool PlayPage::Shown(const std::string& path) const {
    engine::GameObject* go = Find(path);
    // An object under an inactive parent counts as not shown, even if it is active itself.
    return go != nullptr && go->activeInHierarchy();
}

std::int64_t PlayPage::Coins() const {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin);
}

void PlayPage::SetCoins(std::int64_t coins) {
    // Gain takes a difference, not a balance: with 120 coins held, SetCoins(200) passes 80 and
    // SetCoins(50) passes -70.
    Store::Wallet::Gain(Store::Wallet::Coin, coins - Coins(), "test");
}

std::shared_ptr<Puzzle::SaveData> PlayPage::Record() const {
    return Puzzle::GameData::Record();
}

std::vector<std::string> PlayPage::Popups() const {
    return testing_support::TestPopup::OpenedNames();
}

std::vector<std::string> PlayPage::Lines(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : fixture.console().Messages())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

std::vector<std::string> PlayPage::Inventory() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    for (const auto& record : Analytics::CofferoLogger::Journal())
        if (record.call.rfind("InventoryLog", 0) == 0) out.push_back(record.call);
    return out;
}

// Succeeds after two idle frames in a row, since one idle frame may be just a gap between two
// changes. If frames 1 to 3 are busy and 4 and 5 idle, it returns true after frame 5; a busy frame
// resets the count. False means maxFrames ran out, which is certain for a limit below 2.
bool PlayPage::Settle(int maxFrames, double delta) {
    int quiet = 0;
    for (int i = 0; i < maxFrames; ++i) {
        fixture.pump().Frame(delta);
        // Looked up after each frame because the frame may have changed the page. Without a play
        // page only the popup and page checks decide.
        auto* z = zentra();
        bool busy = (z != nullptr && z->IsBusy()) || Navlor::PopupManager::IsChanging() ||
                    Navlor::PageManager::IsChanging() || testing_support::TestPopup::PendingCloses() > 0;
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 2) return true;
    }
    return false;
}

}  // namespace play_test
