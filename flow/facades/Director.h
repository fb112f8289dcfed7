#pragma once
// The start-up director of the scene "Play": it brings the system up in a fixed order, opens
// the first page and unlocks the screen, then answers pause, resume and quit for the app run.
// Its state is static, so the game controller reads and writes the run's counters without a
// scene object (only those two inline fields are reached from outside the flow library).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/ControlCenter.h"
#include "backend/VarnokHelper.h"
#include "engine/core/Event.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Task.h"
#include "foundation/tasks/SingletonBehaviour.h"
#include "store/YulenHelper.h"

namespace TivraModule {
class IGlobalSetting;
}

namespace Flow {

class Director : public TivraModule::SingletonBehaviour<Director> {
  public:
    static constexpr const char* kSceneName = "Play";
    static constexpr const char* kObjectName = "Director";
    static constexpr const char* IsFirstTutorialKey = "IsFirstTutorial";
    static constexpr const char* FirstTokenReceivedKey = "first_token_received";
    static constexpr const char* WalletBalanceKey = "wallet_balance";
    static constexpr const char* GameServicePopupName = "GooglePlayGamePopup";
    static constexpr float kPageFadeSeconds = 1.0f;

    // Server messages waiting for the main page, which shows the last one first; absent until
    // the first arrival.
    static inline std::optional<std::vector<Backend::ControlCenter::Msg>> pushMessages;
    // Games started since the app was opened.
    static inline std::int32_t playCountByOneSession = 0;
    // The rate popup was queued in this app run.
    static inline bool isRatePopupSaw = false;
    // The data-set label the main page cycles.
    static inline std::optional<std::string> dataPostfix;

    // Registers the builder of "Play", which holds the director (the game and its tests).
    static void RegisterPlayScene();
    // The localization setting the start-up hands to `LocalizationHelper::Initialize` (the
    // screens' own, which ships no per-language font materials); none keeps the default.
    static void SetLocalizationSetting(std::shared_ptr<TivraModule::IGlobalSetting> setting);

    // One-time copy of the first format's single game state into classic mode.
    static std::int32_t DataMigration();
    static std::int32_t CreateTokenReceiver();
    // Hooks, the first page, the unlock and the end-of-loading log; Fail when a step failed
    // (the later steps still ran).
    static std::int32_t AfterStart();
    static void OnChangedItem(const std::string& item, std::int64_t change);
    static void UpdateAdStatus();
    static void OnPushMessageArrived(const Backend::ControlCenter::Msg& msg);
    static void OnAppVersionChanged(const std::vector<std::string>& parms);

    // --- store and gift inbox ---

    static constexpr const char* AdFreeBundle = "adfree";
    static constexpr const char* PurchaseReason = "iap";
    static constexpr const char* AgeRestrictionConfirmEvent = "ecaconfirm";
    static constexpr const char* GiftNoticeItemId = "notification";
    // Buys the catalogue shop item `bundleName` and pays its rewards; `OnAction` (when given)
    // receives whether it went through, on every path.
    static engine::Task<void> Purchase(std::string bundleName, std::function<void(bool)> OnAction);
    // Restores earlier purchases, then calls `OnAction` (not when offline). Success, or Fail
    // after a caught failure.
    static engine::Task<std::int32_t> Restore(std::function<void()> OnAction);
    // The after-assemblies-load hook: the utility logger at Verbose, and the gift-inbox step
    // on the end of the account start-up (once, however often it runs).
    static void SetVarnokCallback();
    // Registers SetVarnokCallback in its load phase; later calls do nothing.
    static void RegisterStartupHooks();
    // Waits for the platform's start-up, then runs the gift-inbox step; both arguments are
    // ignored.
    static engine::Task<void> OnCompleteInitVarnok(Backend::LoginResult result,
                                                   Backend::LoginBridge::TYPE type);
    // The server's notices one by one, then its gifts in one alert, claimed and only then paid.
    static engine::Task<Store::DefaultReceiveItemsResult> ShowCustomReceiveItemsPopup();

    // Called with each start-up step's name inside its guard, before the step: tests read the
    // order from it, and a hook that throws fails that step.
    using StepHook = std::function<void(std::string_view step)>;
    static void SetStepHookForTests(StepHook hook);
    // Whether this run's start-up sequence has finished (AfterStart included).
    static bool StartUpFinished();

    // The app run's values; the start-up's own state is reset by ResetStartUpForTests.
    static void ResetForTests() {
        pushMessages.reset();
        playCountByOneSession = 0;
        isRatePopupSaw = false;
        dataPostfix.reset();
    }
    // The fields are written directly: added to the test resets wherever this header is used.
    static inline const bool resetAdded = engine::TestResets::Add("Flow::Director", &Director::ResetForTests);
    // Start-up not run, no step hook, the handlers of this run's hooks removed.
    static void ResetStartUpForTests();

  protected:
    void Awake() override;
    void Init() override;
    void OnDestroy() override;

  private:
    static engine::Task<void> StartUp(engine::Ref<Director> self);
    void OnPause(bool paused);
    void OnQuit();

    bool hooked_ = false;
    engine::EventToken pauseToken_ = 0;
    engine::EventToken quitToken_ = 0;
};

}  // namespace Flow
