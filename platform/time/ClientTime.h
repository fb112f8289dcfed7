#pragma once
// Server time plus a developer time jump kept on this device ("ClientTime_JumpSec"), applied
// only in developer mode. Main thread.
#include <cstdint>

#include "foundation/time/DateTime.h"

namespace TivraModule::TimeUtility {

class ClientTime {
  public:
    static constexpr const char* JumpSecKey = "ClientTime_JumpSec";

    // ServerTime's time (without its source's jump when asked), plus JumpSec seconds when
    // the clock's developer flag is on.
    static DateTime GetClientTime(bool ignoreServerJumpSec);
    // Read from the preference store once (0 when missing), then cached.
    static std::int32_t JumpSec();
    // Cached and written to the store, which saves it at its next save.
    static void SetJumpSec(std::int32_t seconds);

    static void ResetForTests();
};

}  // namespace TivraModule::TimeUtility
