/*
 * Supplies random numbers from two sources: the engine's shared random functions, or a Mersenne
 * Twister held by the object and fixed by its seed. In the seeded class the integer draws share
 * one rejection loop, so a call may consume more than one raw value.
 */
#include "foundation/collections/RandomGenerator.h"

#include <climits>

#include "engine/core/Random.h"

namespace TivraModule::Utility {

std::int32_t EngineRandomGenerator::Next() {
    return engine::Random::Range(0, INT_MAX);
}

std::int32_t EngineRandomGenerator::Next(std::int32_t minValue, std::int32_t maxValue) {
    return engine::Random::Range(minValue, maxValue);
}

double EngineRandomGenerator::NextDouble() {
    return static_cast<double>(engine::Random::Range(0, INT_MAX)) / static_cast<double>(INT_MAX);
}

// Going through uint32_t zero-extends a negative seed: -1 becomes 4294967295.
SeededRandomGenerator::SeededRandomGenerator(std::int32_t seed)
    : engine_(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed))) {}

std::int32_t SeededRandomGenerator::Next() {
    return Next(0, INT_MAX);
}

std::int32_t SeededRandomGenerator::Next(std::int32_t minValue, std::int32_t maxValue) {
    // Also keeps span above zero for the modulo below.
    if (maxValue <= minValue) return minValue;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxValue) - minValue);
    // Rejection keeps the draw uniform; the span is at most 2^32, so few draws are refused.
    std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // Values from limit up are redrawn; for span 10 those are the top six, as UINT64_MAX % 10 is
    // 5.
    std::uint64_t draw = engine_();
    while (draw >= limit) draw = engine_();
    return static_cast<std::int32_t>(static_cast<std::int64_t>(minValue) +
                                     static_cast<std::int64_t>(draw % span));
}

double SeededRandomGenerator::NextDouble() {
    // 53 random bits: exactly representable, never 1.
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace TivraModule::Utility
