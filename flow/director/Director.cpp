/*
 * Runs the game's start-up as one ordered chain of steps, then answers pause, quit, push messages
 * and wallet changes for the rest of the run. The play scene creates the component, Awake launches
 * StartUp, and its last step, AfterStart, subscribes to outside events and opens the first page.
 * Each step has its own guard, so a failed step is logged and the chain goes on. Progress, event
 * tokens and the test hook live in one shared RunState and not in the component, so a second
 * Director neither restarts the chain nor doubles a subscription.
 */
#include "flow/facades/Director.h"

#include <fmt/format.h>

#include <any>
#include <memory>
#include <utility>

#include "ads/AdManager.h"
#include "ads/AdNavigation.h"
#include "ads/RuntimeAdConfig.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/FirebaseInitializer.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/UIUX.h"
#include "flow/interstitial/InterstitialTriggerHelper.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/FadeTransition.h"
#include "navigation/pages/PageManager.h"
#include "platform/core/Platform.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/PageUtility.h"
#include "sdk/facebook/FacebookSdk.h"
#include "store/Coffero.h"
#include "store/Wallet.h"
#include "tools/LogFileUploader.h"

namespace Flow {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Declared ahead of its body because the two functions need each other: the slot registers
// ResetSetting, and ResetSetting clears the slot.
std::shared_ptr<TivraModule::IGlobalSetting>& LocalizationSettingSlot();

void ResetSetting() {
    LocalizationSettingSlot().reset();
}

// The reset is registered on the first use of the slot. An empty slot is a normal state: StartUp
// then calls Initialize without a setting.
std::shared_ptr<TivraModule::IGlobalSetting>& LocalizationSettingSlot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::Director setting", &ResetSetting);
    static std::shared_ptr<TivraModule::IGlobalSetting> setting;
    return setting;
}

// The state of the one start-up per process. Each has-flag says whether the token beside it is
// live, so a token's value, 0 included, is never used as a sign of "not subscribed".
struct RunState {
    bool started = false;
    bool finished = false;
    Director::StepHook hook;
    // The handlers this run added to outside events, removed on reset.
    engine::EventToken tokenReceiver = 0;
    engine::EventToken messageArrived = 0;
    engine::EventToken itemChanged = 0;
    bool hasTokenReceiver = false;
    bool hasMessageArrived = false;
    bool hasItemChanged = false;
    // The popup manager keeps a plain pointer to its global animation.
    std::shared_ptr<Ads::AdAnimation> animation;
};

// Built on first use, which also registers the test reset, so the state exists before anything can
// ask for it, whatever the order of static initialisation.
RunState& Run() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::Director start-up", &Director::ResetStartUpForTests);
    static RunState state;
    return state;
}

// Called inside the step's guard and ahead of its body, so a hook that throws fails that step and
// its body is skipped.
void Hook(std::string_view step) {
    if (Run().hook) Run().hook(step);
}

// One start-up step under its own guard: a failure is logged and the next step runs.
template <typename F>
void Step(const char* name, F body) {
    TivraModule::GuardRun(GuardStyle::Game, name, [&] {
        Hook(name);
        body();
    });
}

template <typename F>
engine::Task<void> AsyncStep(const char* name, F begin) {
    // The name and the body are captured by value because the work can resume after this function
    // has returned.
    return TivraModule::GuardAsync(GuardStyle::Game, name, [name, begin]() -> engine::Task<void> {
        Hook(name);
        co_await begin();
    });
}

// A step of AfterStart: a failure gives the critical line, and the later steps still run.
template <typename F>
bool AfterStartStep(const char* name, F body) {
    // The false is what the guard answers when the hook or the body throws; true is reached only
    // after the body has run to its end.
    bool ok = TivraModule::GuardRun(GuardStyle::Game, name, false, [&] {
        Hook(name);
        body();
        return true;
    });
    if (!ok) TivraModule::Debugger::Critical("play", "Director", "AfterStart", "AfterStart Fail");
    return ok;
}

// The reminders the player has not switched off.
void ScheduleDailyReminders() {
    auto record = Puzzle::GameData::Record();
    // A missing record does not stop the reminders: they are skipped only when a record exists and
    // its flag is off.
    if (record && !record->isReceiveNotification) return;
    ZTAlarm::RegisterDailyAlarm();
}

}  // namespace

// Counts only if it comes before StartUp's localization step, which reads the slot once. A later
// call changes the slot but not the running localization.
void Director::SetLocalizationSetting(std::shared_ptr<TivraModule::IGlobalSetting> setting) {
    LocalizationSettingSlot() = std::move(setting);
}

// Only stores the recipe: the object and its Director are made when the scene is built, and that
// in turn leads to Awake.
void Director::RegisterPlayScene() {
    engine::SceneManager::RegisterScene(kSceneName, [](engine::Scene&) {
        engine::GameObject* go = engine::GameObject::Create(kObjectName);
        if (go != nullptr) go->AddComponent<Director>();
    });
}

void Director::Awake() {
    // The profile broadcasts a version change by name during the platform's start-up.
    RegisterMessage("OnAppVersionChanged", [](const std::any& argument) {
        // The pointer form of any_cast gives null on a wrong type instead of throwing, so an
        // unexpected argument becomes an empty list and the version change is still handled.
        const auto* parms = std::any_cast<std::vector<std::string>>(&argument);
        OnAppVersionChanged(parms != nullptr ? *parms : std::vector<std::string>{});
    });
    // A later "Play" gives a duplicate: it only goes through the creation step, which ends it.
    if (Run().started) {
        OnCreate();
        return;
    }
    // Set before the launch, so a second Awake that comes while start-up is waiting at an await
    // already takes the duplicate's path.
    Run().started = true;
    // A Ref and not a bare pointer, because the object can be destroyed while the chain is
    // suspended. Nothing awaits the chain; StartUpFinished tells when it has ended.
    engine::Forget(StartUp(engine::Ref<Director>(this)));
}

engine::Task<void> Director::StartUp(engine::Ref<Director> self) {
    Step("Director.DataMigration", [] {
        auto record = Puzzle::GameData::Record();
        // DataMigration turns its own exceptions into a status, so the throw is needed to make
        // this step count as failed. A record already marked as migrated is passed over.
        if (record && !record->isDataMigration && DataMigration() != TivraConstants::Success)
            throw std::runtime_error("the data migration failed");
    });
    co_await AsyncStep("ResourcesCacheHelper.InitializeAsync", []() -> engine::Task<void> {
        co_await TivraModule::ResourcesCacheHelper::InitializeAsync(nullptr);
    });
    // After the cache fill, which replaces the sprite and material caches it reads.
    Step("LocalizationHelper.Initialize", [] {
        if (auto setting = LocalizationSettingSlot())
            TivraModule::LocalizationHelper::Initialize(setting);
        else
            TivraModule::LocalizationHelper::Initialize();
    });
    Step("GameData.LoadAllBlockMode", [] { Puzzle::GameData::LoadAllBlockMode(); });
    Step("Director.CreateTokenReceiver", [] { CreateTokenReceiver(); });
    Step("RuntimeAdConfig.EnableInterstitialVariantForCountry",
         [] { Ads::RuntimeAdConfig::EnableInterstitialVariantForCountry(""); });
    // Awaited, so the steps below begin only when the platform's task has ended, whether it
    // succeeded or failed.
    co_await AsyncStep("Platform.InitAsync",
                       []() -> engine::Task<void> { co_await TivraPlatform::Platform::InitAsync(nullptr); });
    // When the SDK still has to be initialised, activation is left to the callback. The step does
    // not wait for it, so it may happen after later steps have run.
    Step("FB.ActivateApp", [] {
        if (FacebookSdk::FB::IsInitialized())
            FacebookSdk::FB::ActivateApp();
        else
            FacebookSdk::FB::Init([] { FacebookSdk::FB::ActivateApp(); });
    });
    Step("MessageManager.Init", [] { MessageManager::Init(); });
    // Must come before AfterStart, which makes the first page change, or that page would open
    // without this transition.
    Step("PageManager.Transition", [] {
        Navlor::PageManager::SetTransition(
            std::make_shared<Ads::AdTransition>(std::make_shared<Navlor::FadeTransition>(kPageFadeSeconds)));
    });
    Step("PopupManager.GlobalAnimation", [] {
        auto animation = std::make_shared<Ads::AdAnimation>();
        Navlor::PopupManager::SetGlobalAnimation(animation.get());
        // Moving the shared pointer leaves the animation at the same address, so the plain pointer
        // just given to the manager stays valid. The get() has to come before the move, which
        // empties the local.
        Run().animation = std::move(animation);
    });
    Step("Input.multiTouchEnabled", [] { engine::Input::SetMultiTouchEnabled(false); });
    // The only step that needs the component itself. If it is gone, this step fails, but
    // AfterStart is static and still runs.
    Step("SingletonBehaviour.OnCreate", [self] {
        if (!self) throw std::runtime_error("the director's object is gone");
        self->OnCreate();
    });
    Step("Director.AfterStart", [] { AfterStart(); });
    // Marks the end of the chain and not its success: StartUpFinished also answers true when some
    // steps have failed.
    Run().finished = true;
}

void Director::Init() {
    // A repeated call must not add the handlers twice, since only the latest tokens are kept and
    // the earlier handlers could no longer be removed.
    if (hooked_) return;
    hooked_ = true;
    pauseToken_ = engine::Application::pauseChanged().Add([this](bool paused) { OnPause(paused); });
    quitToken_ = engine::Application::quitting().Add([this] { OnQuit(); });
}

// The two handlers hold a plain this, so they must be removed before the object goes. The
// subscriptions in RunState stay: their handlers are static and need no instance.
void Director::OnDestroy() {
    if (!hooked_) return;
    hooked_ = false;
    engine::Application::pauseChanged().Remove(pauseToken_);
    engine::Application::quitting().Remove(quitToken_);
}

// Copies the classic game's progress from the old single record into the block data of the NORMAL
// mode. A missing link on the way throws, and the guard turns that into Fail.
std::int32_t Director::DataMigration() {
    return TivraModule::GuardRun(GuardStyle::Game, "Director.DataMigration", TivraConstants::Fail, [] {
        auto root = Puzzle::Root::Data();
        auto holder = root ? root->gameData : nullptr;
        auto record = holder ? holder->record() : nullptr;
        if (!record) throw std::runtime_error("no saved record to migrate");
        // The classic mode as saved, so the fields not copied keep their saved values.
        Puzzle::GameData::LoadBlockNormalMode();
        // A lasting side effect: the mode that was current before is not put back at the end.
        Puzzle::GameData::SetGameMode(Puzzle::GAME_MODE::NORMAL);
        auto block = Puzzle::GameData::saveData;
        if (!block) throw std::runtime_error("no classic-mode block data");
        const Puzzle::SaveData& from = *record;
        Puzzle::GameData::BlockData& to = *block;
        to.bestScore = from.bestScore;
        to.currentScore = from.currentScore;
        to.prevScore = from.prevScore;
        to.currentUseWastebasketCount = from.currentUseWastebasketCount;
        to.currentUseUndoCount = from.currentUseUndoCount;
        to.currentUseHammerCount = from.currentUseHammerCount;
        to.maxUseNumber = from.maxUseNumber;
        to.tutorialCount = from.tutorialCount;
        to.playCount = from.playCount;
        to.explosion7Count = from.explosion7Count;
        to.lowerScoreCount = from.lowerScoreCount;
        to.upwardMediumScoreCount = from.upwardMediumScoreCount;
        to.downwardMediumScoreCount = from.downwardMediumScoreCount;
        to.higherScoreCount = from.higherScoreCount;
        to.currentDifficulty = from.currentDifficulty;
        to.maxUseNumberForUndo = from.maxUseNumberForUndo;
        to.scoreForUndo = from.scoreForUndo;
        to.currentBlock = from.currentBlock;
        to.savedBoard = from.savedBoard;
        to.makeCount = from.makeCount;
        to.prevBoard = from.prevBoard;
        to.prevBlock = from.prevBlock;
        // The block data is saved before the record is marked. If the save throws, the mark stays
        // off and the next start copies again, which writes the same fields from the same record;
        // the other order could lose the progress.
        Puzzle::GameData::SaveBlock();
        record->isDataMigration = true;
        holder->SaveContext();
        return TivraConstants::Success;
    });
}

std::int32_t Director::CreateTokenReceiver() {
    return TivraModule::GuardRun(GuardStyle::Game, "Director.CreateTokenReceiver", TivraConstants::Fail, [] {
        auto& run = Run();
        // Drops the handler of an earlier call first, so calling this again still leaves one
        // handler and not two.
        if (run.hasTokenReceiver) Analytics::FirebaseInitializer::OnTokenReceived().Remove(run.tokenReceiver);
        run.tokenReceiver =
            Analytics::FirebaseInitializer::OnTokenReceived().Add([](const void*, const std::string&) {
                // A guard of its own, because the handler runs when a token arrives, long after
                // the outer guard has finished.
                TivraModule::GuardRun(GuardStyle::Game, "Director.OnTokenReceived", [] {
                    // Only the key's presence is tested, not its value. The first token logs the
                    // event and writes the key; later tokens, in later runs too, stop here.
                    if (engine::PlayerPrefs::HasKey(FirstTokenReceivedKey)) return;
                    engine::Console::Log("AEO_EventS.AGREED_PUSH");
                    engine::PlayerPrefs::SetString(FirstTokenReceivedKey, "1");
                });
            });
        run.hasTokenReceiver = true;
        return TivraConstants::Success;
    });
}

// The last part of start-up. The &= always evaluates its right side, where && would stop at the
// first failure: if the log uploader is null, ok turns false at the third step, yet the first page
// still opens, the screen is still unlocked and the answer is Fail.
std::int32_t Director::AfterStart() {
    auto& run = Run();
    bool ok = true;
    ok &= AfterStartStep("Director.AfterStart.OnMessageArrived", [&run] {
        auto& arrived = Backend::ControlCenter::OnMessageArrived();
        // The flag guards the token from a previous call, so a repeated AfterStart replaces the
        // handler and each message is stored once.
        if (run.hasMessageArrived) arrived.Remove(run.messageArrived);
        run.messageArrived =
            arrived.Add([](const Backend::ControlCenter::Msg& msg) { OnPushMessageArrived(msg); });
        run.hasMessageArrived = true;
    });
    // Any change in the wallet leads to UpdateAdStatus, so a purchase that ends ads takes effect
    // without a restart.
    ok &= AfterStartStep("Director.AfterStart.itemChangedCallback", [&run] {
        auto& changed = Store::Wallet::itemChangedCallback();
        if (run.hasItemChanged) changed.Remove(run.itemChanged);
        run.itemChanged =
            changed.Add([](const std::string& item, std::int64_t change) { OnChangedItem(item, change); });
        run.hasItemChanged = true;
    });
    ok &= AfterStartStep("Director.AfterStart.LogFileUploader", [] {
        Tools::LogFileUploader* uploader = Tools::LogFileUploader::Instance();
        // Turns a null instance into a failed step, so it reaches the log and the final status.
        if (uploader == nullptr) throw std::runtime_error("no log uploader");
        uploader->Initialize();
    });
    ok &= AfterStartStep("Director.AfterStart.InterstitialTrigger",
                         [] { engine::Forget(InterstitialTriggerHelper::Run()); });
    ok &= AfterStartStep("Director.AfterStart.FirstPage", [] {
        // A missing key reads as 0, so a new player goes straight into a NORMAL game, while any
        // other value opens the main page.
        const bool returning = engine::PlayerPrefs::GetIntChecked(IsFirstTutorialKey, 0) != 0;
        // So a run's log shows where start-up ended.
        TivraLogger::Log(
            fmt::format("Director.AfterStart: first page {}", returning ? "MainScene" : "PlayScene"));
        if (returning)
            Screens::PageUtility::Change("MainScene");
        else
            Screens::PageUtility::Change("PlayScene", Puzzle::GAME_MODE::NORMAL);
    });
    // A step of its own after the page change, so a failure there does not leave the player behind
    // a locked screen.
    ok &= AfterStartStep("Director.AfterStart.Unlock", [] { Navlor::ScreenLock::Unlock(); });
    ok &= AfterStartStep("Director.AfterStart.LoadCompleteTime", [] {
        // fmt writes a decimal point whatever the culture.
        const std::string seconds = fmt::format("{}", engine::Time::realtimeSinceStartup());
        Analytics::AnalyticsHelper::LogEvent("LoadCompleteTime", std::vector<std::string>{seconds, "OUT"});
    });
    // It logs its own failure (no catalogue) and answers a status.
    ok &= AfterStartStep("Director.AfterStart.InitLogItemValues",
                         [] { CofferoCustomLogger::InitLogItemValues(); });
    TivraLogger::Log(ok ? "Director.AfterStart: done" : "Director.AfterStart: done with failed steps");
    return ok ? TivraConstants::Success : TivraConstants::Fail;
}

// The item and the amount are ignored, because the ad status is worked out afresh and not from the
// change.
void Director::OnChangedItem(const std::string&, std::int64_t) {
    TivraModule::GuardRun(GuardStyle::Game, "Director.OnChangedItem", [] { UpdateAdStatus(); });
}

void Director::UpdateAdStatus() {
    TivraModule::GuardRun(GuardStyle::Game, "Director.UpdateAdStatus", [] {
        Ads::IAdManager* manager = Ads::AdManager::Instance();
        // Works one way: it stops running ads once IsRich holds and does not start them again. The
        // Running test keeps later wallet changes from stopping them twice.
        if (manager != nullptr && Store::Coffero::IsRich() && manager->Running()) manager->Stop();
    });
}

void Director::OnPushMessageArrived(const Backend::ControlCenter::Msg& msg) {
    TivraModule::GuardRun(GuardStyle::Game, "Director.OnPushMessageArrived", [&] {
        // The list is made by the first message, so an empty optional means that none has arrived
        // yet. Later messages are added behind the earlier ones.
        if (!pushMessages) pushMessages.emplace();
        pushMessages->push_back(msg);
    });
}

void Director::OnAppVersionChanged(const std::vector<std::string>&) {
    TivraModule::GuardRun(GuardStyle::Game, "Director.OnAppVersionChanged", [] {
        // The key exists only while an old balance waits to be moved, so on an install without one
        // this does nothing.
        if (!engine::PlayerPrefs::HasKey(WalletBalanceKey)) return;
        Store::Wallet::MigrationFromBalanceToInventory(Store::Wallet::Coin);
        // Deleted after the move: if the migration throws, the key stays and the next version
        // change tries again. Deleting it first would lose the balance.
        engine::PlayerPrefs::DeleteKey(WalletBalanceKey);
    });
}

void Director::OnPause(bool paused) {
    TivraModule::GuardRun(GuardStyle::Game, paused ? "Director.OnPause" : "Director.OnResume", [paused] {
        if (paused) {
            // Done on each pause, since a mobile system may end a paused app without any quit
            // event.
            ScheduleDailyReminders();
            if (UIUX* uiux = UIUX::Instance()) uiux->SendLog();
            return;
        }
        // The resume path. Only the current popup is looked at, so a matching popup beneath
        // another one gets no message.
        Navlor::IPopupHandler* top = Navlor::PopupManager::CurrentPopup();
        if (top != nullptr && top->GetName() == GameServicePopupName)
            MessageManager::Send(MessageKey::SetButtonSignOut);
    });
}

void Director::OnQuit() {
    // Covers a quit that no pause came before, as can happen on desktop.
    TivraModule::GuardRun(GuardStyle::Game, "Director.OnQuit", [] { ScheduleDailyReminders(); });
}

void Director::SetStepHookForTests(StepHook hook) {
    Run().hook = std::move(hook);
}

bool Director::StartUpFinished() {
    return Run().finished;
}

// Puts everything back as before the first Awake, the hook included. The handlers go first,
// because overwriting the state loses their tokens. The manager's animation is cleared only if it
// is still this run's, so one set by others stays, and that happens before the last line lets go
// of the object.
void Director::ResetStartUpForTests() {
    auto& run = Run();
    if (run.hasTokenReceiver) Analytics::FirebaseInitializer::OnTokenReceived().Remove(run.tokenReceiver);
    if (run.hasMessageArrived) Backend::ControlCenter::OnMessageArrived().Remove(run.messageArrived);
    if (run.hasItemChanged) Store::Wallet::itemChangedCallback().Remove(run.itemChanged);
    if (run.animation && Navlor::PopupManager::GlobalAnimation() == run.animation.get())
        Navlor::PopupManager::SetGlobalAnimation(nullptr);
    run = RunState{};
}

}  // namespace Flow
