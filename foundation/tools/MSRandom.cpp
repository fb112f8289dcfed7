/*
 * Produces repeatable pseudo-random numbers from one 64-bit seed. The Next overloads draw through
 * RandomTable, which moves the seed one step and yields 15 bits, and then reduce that output to
 * the wanted range. The position in the sequence depends on the number of draws, not on their
 * ranges.
 */
#include "foundation/tools/MSRandom.h"

#include <chrono>

#include "engine/core/Clock.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Korvane {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::GuardTiming;
using TivraModule::TivraConstants;
using TivraModule::Checks::Remainder;

namespace {

std::int32_t ToInt32(std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) throw TivraModule::OverflowException();
    return static_cast<std::int32_t>(value);
}

}  // namespace

MSRandom::MSRandom() {
    using namespace std::chrono;
    const engine::UtcTime now = engine::Clock::UtcNow();
    const seconds localNow =
        duration_cast<seconds>((now + engine::Clock::Current().LocalOffset(now)).time_since_epoch());
    // With an offset of one hour at the epoch and two hours now, the seed is the UTC seconds plus
    // 3600. Generators made within the same second start alike.
    const seconds localEpoch = engine::Clock::Current().LocalOffset(engine::UtcTime());
    seed = (localNow - localEpoch).count();
}

std::int64_t MSRandom::RandomTable() {
    return GuardTiming(GuardStyle::Utility, "RandomTable", [&] {
        // Wrapping in 64 bits; only bits 16..30 reach the output.
        seed = static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) * 214013u + 2531011u);
        // From seed 1 the state becomes 2745024, which shifted right by 16 gives 41.
        return (seed >> 16) & 0x7FFF;
    });
}

std::int32_t MSRandom::Next() {
    return GuardRun(GuardStyle::Utility, "Next", TivraConstants::Fail,
                    [&] { return static_cast<std::int32_t>(RandomTable()); });
}

std::int32_t MSRandom::Next(std::int32_t max) {
    return GuardRun(GuardStyle::Utility, "Next", TivraConstants::Fail, [&] {
        // The state steps before the division, so a max of 0 still uses up one output.
        const std::int64_t output = RandomTable();
        return ToInt32(Remainder<std::int64_t>(output, max));
    });
}

std::int32_t MSRandom::Next(std::int32_t min, std::int32_t max) {
    return GuardRun(GuardStyle::Utility, "Next", TivraConstants::Fail, [&] {
        const std::int64_t range = static_cast<std::int64_t>(max) - min;
        TivraModule::Debugger::Assert(range >= 0, "Korvane.MSRandom - Min can not be larget than the Max.");
        const std::int64_t output = RandomTable();
        // An output of 41 with min 10 and max 15 gives 10 + 41 % 5 = 11.
        return ToInt32(min + Remainder<std::int64_t>(output, range));
    });
}

}  // namespace Korvane
