#pragma once
// The registry of action-event counters by key: other subsystems feed counters through it
// ("AEO_LEVEL" at the end of a game, ad and purchase counters), the remote boundary entries
// are attached through it, and before the first scene it starts every counter and the
// daily-reset timer. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEvents.h"

namespace Analytics {

class ActionEventManager {
  public:
    static constexpr const char* DefaultCoinInventoryId = "coin";

    // Registers the counter under its Key(); a second counter of a key already present is
    // refused (logged) and the first stays.
    static std::int32_t SetActionEvent(std::shared_ptr<ActionEventBase> actionEvent);
    // Calls the helper's Init, then attaches the entries of each fetch it completes.
    static std::int32_t SetActionEventConfigHelper(std::shared_ptr<ActionEventConfigHelper> helper);

    // Raises the counter by `value` and answers Success whatever the raise did; an
    // unknown key writes "not contains ActionEvent Key : " + key to the engine's error log
    // and answers Fail.
    static std::int32_t AddValue(const std::string& key, std::int32_t value);
    static std::int32_t SetValue(const std::string& key, std::int32_t value);
    // Null after the same error line.
    static std::shared_ptr<ActionEventBase> GetActionEvent(const std::string& key);
    template <typename T>
    static std::shared_ptr<T> GetActionEventAs(const std::string& key) {
        return std::dynamic_pointer_cast<T>(GetActionEvent(key));
    }

    // The wallet item whose gains and uses feed the coin-value counters ("coin").
    static std::string CoinInventoryId();
    static std::int32_t SetCoinInventoryId(const std::string& inventoryId);

    // Start() of every counter, in registration order.
    static std::int32_t Start();
    // Registration order.
    static std::vector<std::shared_ptr<ActionEventBase>> ActionEvents();
    // The helper handed over last (kept so its later fetches still arrive), or null.
    static std::shared_ptr<ActionEventConfigHelper> ConfigHelper();

    // Before the first scene: a daily reset per DAILY counter, every counter started, the
    // periodic timer started.
    // (AnalyticsModule registers it.)
    static void BeforeSceneLoad();

    // Empty registry, default coin id, no timer, no Skan (tests).
    static void ResetForTests();

  private:
    static void OnReadyActionEventConfig(ActionEventConfigHelper& helper);
};

}  // namespace Analytics
