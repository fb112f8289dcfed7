#pragma once
// The one application-wide reachability checker: its last reported state, and a change
// event that a late subscriber also hears (at once, with the last state). Replacing the
// checker keeps the last state; the new one reports its first finding anyway. Main thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "foundation/network/CheckRoutine.h"

namespace TivraModule::Network {

class GlobalNetworkChecker {
  public:
    using Handler = std::function<void(bool isReachable)>;
    // The global checker's key: a marker only, never looked up.
    static constexpr std::int32_t Key = -1;

    static void SetCheckerWithHttpHead(std::string targetUrl, std::uint8_t maxTryCount, float tryInterval,
                                       float reachableInterval);
    static void SetCheckerWithEngineDefault(std::uint8_t maxTryCount, float tryInterval,
                                            float reachableInterval);

    static bool IsReachable();
    // Subscribes; called at once with IsReachable when a state was reported already.
    static engine::EventToken AddOnNetworkStateChanged(Handler handler);
    static void RemoveOnNetworkStateChanged(engine::EventToken token);

    static const std::shared_ptr<CheckRoutine>& Routine();
    // Stops the checker and forgets the state and the subscribers (also at a frame-loop reset).
    static void ResetForTests();

  private:
    static void NetworkStateChanged(bool isReachable);
    static void Replace(std::shared_ptr<CheckRoutine> routine);
};

}  // namespace TivraModule::Network
