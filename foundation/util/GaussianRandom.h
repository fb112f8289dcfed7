#pragma once
// Normal-distribution samples from one shared generator (the engine's random source unless
// a test installs another): the sine form of Box-Muller.
#include <cstdint>
#include <memory>

#include "foundation/collections/RandomGenerator.h"

namespace TivraModule::Utility {

class GaussianRandom {
  public:
    static constexpr std::int32_t RandomTryCount = 500;

    static IRandomGenerator& Rand();
    // Null puts the engine's source back.
    static void SetRandForTests(std::shared_ptr<IRandomGenerator> generator);

    // Guarded; -999999999.0 after a caught failure.
    static double NextNormal();
    static double Next(double mean, double deviation);
    // A sample strictly between the bounds, or the mean itself after RandomTryCount misses.
    static double NextClamped(double mean, double deviation, double minimum, double maximum);
};

}  // namespace TivraModule::Utility
