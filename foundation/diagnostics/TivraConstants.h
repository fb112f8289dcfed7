#pragma once
// Status codes of operations without a natural result, and the slow-call threshold.
#include <cstdint>

namespace TivraModule {

struct TivraConstants {
    static constexpr std::int32_t Success = 999999999;
    static constexpr std::int32_t Fail = -999999999;
    // Seconds; a guarded call taking longer than this is reported.
    static constexpr float ExecThreshold = 10.0f;
    // Fallbacks of guarded operations answering a double, and the floats the platform names.
    static constexpr double FailDouble = -999999999.0;
    static constexpr float FailFloat = -1.0e9f;
};

}  // namespace TivraModule
