#pragma once
// The loggers' start-up gate: lines are held back from the listeners (the crash reporter)
// while the device's country needs consent and the terms are not agreed.
#include <cstdint>

#include "foundation/diagnostics/DebuggerPorts.h"

namespace TivraPlatform {

class DebuggerInitializer final : public TivraModule::IDebuggerInitializer {
  public:
    // False after a caught failure. Answering reads consent and the locale, which may log,
    // and logging asks the gate: a nested ask answers blocked. Other threads get the last
    // answer the main thread computed (blocked until there is one), since the preference
    // store belongs to the main thread.
    bool IsDebuggerBlocked() override;
    // The device facts ("app_id", "app_ver", "device_model", "store_type") as JSON on the
    // engine console and to TraceListener.Init. No start-up step calls it.
    std::int32_t Initialize();

    static void ResetForTests();
};

}  // namespace TivraPlatform
