/*
 * Offers random numbers, a shuffled walk over an index range and a per-device index. Rand has two
 * sources: the engine's generator, or a repeatable sequence once a seed is set. In the seeded case
 * each draw moves the shared state on, so Seed() gives the current state and not the value first
 * set, and the results depend on the order of calls.
 */
#include "foundation/tools/KVTool.h"

#include <vector>

#include "engine/core/Random.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tools/DeviceBucket.h"

namespace KVCommon::KVTool {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

struct StreamState {
    std::int32_t seed = 0;
    bool useSeed = false;
};

StreamState& State() {
    static StreamState state;
    return state;
}

}  // namespace

bool UseSeed() {
    return State().useSeed;
}
void SetUseSeed(bool useSeed) {
    State().useSeed = useSeed;
}
std::int32_t Seed() {
    return State().seed;
}

// Also switches Rand to the seeded sequence; SetUseSeed(false) goes back to the engine's generator
// and keeps the seed.
void SetSeed(std::int32_t seed) {
    State().seed = seed;
    State().useSeed = true;
}

// Advances the caller's seed in place and returns 15 of its upper bits, 0 to 32767. From seed 0
// the state becomes 2531011 and the result is 38.
std::int32_t MS_Rand(std::int32_t& _seed) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "MS_Rand", [&] {
        // Wrapping in 32 bits.
        const std::uint32_t next = static_cast<std::uint32_t>(_seed) * 214013u + 2531011u;
        _seed = static_cast<std::int32_t>(next);
        return static_cast<std::int32_t>((next >> 16) & 0x7FFF);
    });
}

std::int32_t Rand(std::int32_t min, std::int32_t max) {
    return GuardRun(GuardStyle::Utility, "Rand", TivraConstants::Fail, [&] {
        if (!State().useSeed) return engine::Random::Range(min, max);
        TivraModule::Debugger::Assert(max >= min, "KVTool.Rand - Min can not be larger than the Max.");
        // An empty range would make the remainder below divide by zero.
        if (max == min) return min;
        const std::int64_t range = static_cast<std::int64_t>(max) - min;
        // The upper bound is exclusive: for min 10 and max 15 a draw of 38 gives 10 + 38 % 5 = 13.
        const std::int64_t value = min + static_cast<std::int64_t>(MS_Rand(State().seed)) % range;
        if (value < INT32_MIN || value > INT32_MAX) throw TivraModule::OverflowException();
        return static_cast<std::int32_t>(value);
    });
}

std::int32_t ExecuteForEachRandomIndex(std::int32_t beginIndex, std::int32_t endIndex,
                                       const std::function<bool(std::int32_t)>& action) {
    return GuardRun(GuardStyle::Utility, "ExecuteForEachRandomIndex", TivraConstants::Fail, [&] {
        TivraModule::Debugger::Assert(
            beginIndex >= 0 && endIndex >= beginIndex,
            "ExecuteOfEachRandomIndex - Index bigger than zero. Begin index bigger than end index.");
        TivraModule::Checks::ArgumentNotNull(action, "action");
        std::vector<std::int32_t> indices;
        // endIndex is included. The 64-bit counter lets the loop end even when endIndex is the
        // largest 32-bit value.
        for (std::int64_t i = beginIndex; i <= endIndex; ++i) indices.push_back(static_cast<std::int32_t>(i));
        while (!indices.empty()) {
            const int picked = engine::Random::Range(0, static_cast<int>(indices.size()));
            // A negative pick becomes a huge unsigned number, so this one test catches both ends
            // and falls back to the first index.
            const std::size_t at =
                static_cast<std::size_t>(picked) < indices.size() ? static_cast<std::size_t>(picked) : 0;
            const std::int32_t index = indices[at];
            // Removed before the action runs, so no index is handed out twice.
            indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(at));
            // Stopping early by returning false still counts as Success.
            if (!action(index)) break;
        }
        return TivraConstants::Success;
    });
}

std::int32_t GetUniqueIndex(std::int32_t max) {
    return GuardRun(GuardStyle::Utility, "GetUniqueIndex", TivraConstants::Fail,
                    [&] { return DeviceBucket(TivraModule::PlatformServices::VID(), max); });
}

}  // namespace KVCommon::KVTool
