#pragma once
// Stand-in for the Facebook SDK as the game calls it: whether it is initialised, its
// initialisation with a completion callback (which ends on the next frame), and the app
// activation report. Nothing leaves the machine; activations are counted for whoever asks.
#include <cstdint>
#include <functional>

namespace FacebookSdk {

class FB {
  public:
    static bool IsInitialized();
    // Marks the SDK initialised on the next frame, then calls the completion (when given).
    static void Init(std::function<void()> onInitComplete);
    // Reports an app activation (recorded).
    static void ActivateApp();

    static std::int32_t InitCalls();
    static std::int32_t ActivateAppCalls();
    // Initialised at once, for tests that start with the SDK up.
    static void SetInitializedForTests(bool initialized);
    // Not initialised, nothing recorded.
    static void ResetForTests();
};

}  // namespace FacebookSdk
