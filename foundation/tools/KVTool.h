#pragma once
// The random side of the tools module: an optional process-wide seeded stream behind
// Rand, visiting a range of indices in random order, and a stable per-device bucket.
// KVTool is a namespace so the module's other helpers can join it from their own headers.
#include <cstdint>
#include <functional>

namespace KVCommon::KVTool {

// When true, Rand draws from the seeded stream instead of the engine's random source.
bool UseSeed();
void SetUseSeed(bool useSeed);
std::int32_t Seed();
// Stores the stream's state and turns UseSeed on.
void SetSeed(std::int32_t seed);

// One step of the Microsoft C run-time generator on the referenced state: 0..32767.
std::int32_t MS_Rand(std::int32_t& _seed);
// [min, max): the engine's source, or with UseSeed min + MS_Rand % (max - min) (max == min
// answers min without stepping; max < min writes an assertion line).
std::int32_t Rand(std::int32_t min, std::int32_t max);
// Calls action with each of beginIndex..endIndex once, in an order drawn from the engine's
// source (never the seeded stream), until it returns false. Success.
std::int32_t ExecuteForEachRandomIndex(std::int32_t beginIndex, std::int32_t endIndex,
                                       const std::function<bool(std::int32_t)>& action);
// (sum of the bytes of the device's vendor id in ASCII) mod max; Fail for max 0.
std::int32_t GetUniqueIndex(std::int32_t max);

}  // namespace KVCommon::KVTool
