#pragma once
// The gift inbox behind YulenHelper: the client's answers installed into its ports (asked
// only while the account is ready), and the packaged receive flow that announces the
// inbox in one alert, claims everything in one request and grants it.
#include <cstdint>

#include "engine/tasks/Task.h"
#include "store/YulenHelper.h"

namespace Store::Yulen {

class YulenModule {
  public:
    static constexpr std::int32_t TimeOutForPlatformInit = 15;

    // Installs the ports now.
    static void Install();
    // The section's environment follow-up and the ports, in the after-assemblies-load phase.
    static void RegisterStartupHooks();

    // Up to 15 one-second waits (scaled game time) for the platform's start-up.
    static engine::Task<bool> WaitUntilPlatformInit();
    // Holds the screen lock (when it was free) until it answers, on every path.
    static engine::Task<DefaultReceiveItemsResult> ShowDefaultReceiveItemsPopup();
};

}  // namespace Store::Yulen
