/*
 * Turns pairs of uniform draws from one shared generator into normal samples, then shifts and
 * scales them by mean and deviation. Each sampler goes through the same helper, so all of them
 * advance one sequence, and a generator installed for tests affects them all.
 */
#include "foundation/util/GaussianRandom.h"

#include <cmath>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::Utility {
namespace {

std::shared_ptr<IRandomGenerator>& Shared() {
    static std::shared_ptr<IRandomGenerator> rand = std::make_shared<EngineRandomGenerator>();
    return rand;
}

double Sample() {
    // Two separate statements fix the order: u1 takes the sequence's next number, u2 the one
    // after.
    double u1 = GaussianRandom::Rand().NextDouble();
    double u2 = GaussianRandom::Rand().NextDouble();
    // 1 - u keeps the logarithm's argument in (0, 1].
    return std::sqrt(-2.0 * std::log(1.0 - u1)) * std::sin(6.283185307179586 * (1.0 - u2));
}

}  // namespace

IRandomGenerator& GaussianRandom::Rand() {
    return *Shared();
}

void GaussianRandom::SetRandForTests(std::shared_ptr<IRandomGenerator> generator) {
    Shared() = generator ? std::move(generator) : std::make_shared<EngineRandomGenerator>();
}

double GaussianRandom::NextNormal() {
    return GuardRun(GuardStyle::Utility, "NextNormal", TivraConstants::FailDouble, [] { return Sample(); });
}

double GaussianRandom::Next(double mean, double deviation) {
    return GuardRun(GuardStyle::Utility, "Next", TivraConstants::FailDouble,
                    [&] { return mean + Sample() * deviation; });
}

double GaussianRandom::NextClamped(double mean, double deviation, double minimum, double maximum) {
    return GuardRun(GuardStyle::Utility, "NextClamped", TivraConstants::FailDouble, [&] {
        // Both bounds are exclusive, so with minimum == maximum all 500 tries miss and the mean
        // comes back, even if it lies outside the bounds.
        for (std::int32_t i = 0; i < RandomTryCount; ++i) {
            double v = mean + Sample() * deviation;
            if (v > minimum && v < maximum) return v;
        }
        return mean;
    });
}

}  // namespace TivraModule::Utility
