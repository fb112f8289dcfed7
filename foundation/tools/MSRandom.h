#pragma once
// A generator whose sequence is the same on every device for the same seed: the linear
// congruential step of the Microsoft C run-time's rand (s = s * 214013 + 2531011, output
// bits 16..30). Seed 1 gives 41, 18467, 6334, ...
#include <cstdint>

namespace Korvane {

class MSRandom {
  public:
    // Seeded with the whole seconds since 1970-01-01 00:00 UTC (taken as local time) to now.
    MSRandom();
    explicit MSRandom(std::int64_t _seed) : seed(_seed) {}

    // 0..32767.
    std::int32_t Next();
    // 0..max-1; a max of 0 is a caught division by zero answering Fail.
    std::int32_t Next(std::int32_t max);
    // min..max-1; asserts max >= min; an empty range (max == min) answers Fail.
    std::int32_t Next(std::int32_t min, std::int32_t max);

    std::int64_t seed;

  private:
    std::int64_t RandomTable();
};

}  // namespace Korvane
