#pragma once
// Reachability checkers owned by key: any number at once, each with its own callback.
// Keys are 1, 2, 3 ... in order of addition. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/network/CheckRoutine.h"

namespace TivraModule::Network {

class NetworkChecker {
  public:
    using Callback = CheckRoutine::Callback;

    // Each starts a checker and answers its new key; 0 (no checker) without a callback.
    static std::int32_t AddCheckerWithPing(std::string targetDomain, std::uint8_t maxTryCount,
                                           float tryInterval, float reachableInterval, Callback callback);
    static std::int32_t AddCheckerWithHttpHead(std::string targetUrl, std::uint8_t maxTryCount,
                                               float tryInterval, float reachableInterval, Callback callback);
    static std::int32_t AddCheckerWithEngineDefault(std::uint8_t maxTryCount, float tryInterval,
                                                    float reachableInterval, Callback callback);
    // Stops and removes the checker with the key; nothing for an unknown key.
    static void RemoveChecker(std::int32_t key);

    static const std::vector<std::shared_ptr<CheckRoutine>>& Routines();
    // Stops every checker and starts the keys at 1 again (also run at a frame-loop reset).
    static void ResetForTests();

  private:
    static std::int32_t Add(std::shared_ptr<CheckRoutine> routine, std::int32_t key);
};

}  // namespace TivraModule::Network
