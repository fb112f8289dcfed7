/*
 * Sums running time from the engine's monotonic clock: finished stretches sit in accumulated_,
 * while the one under way is measured from startedAt_ whenever a reading is taken.
 */
#include "foundation/time/Stopwatch.h"

#include <cmath>

#include "engine/core/Clock.h"

namespace TivraModule::Utility {

Stopwatch Stopwatch::StartNew() {
    Stopwatch watch;
    watch.Start();
    return watch;
}

void Stopwatch::Start() {
    // A repeated Start keeps the first start point, so the stretch under way is not lost.
    if (running_) return;
    startedAt_ = engine::Clock::MonotonicSeconds();
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    accumulated_ += engine::Clock::MonotonicSeconds() - startedAt_;
    running_ = false;
}

void Stopwatch::Reset() {
    accumulated_ = 0;
    running_ = false;
}

void Stopwatch::Restart() {
    accumulated_ = 0;
    startedAt_ = engine::Clock::MonotonicSeconds();
    running_ = true;
}

double Stopwatch::ElapsedSeconds() const {
    return running_ ? accumulated_ + (engine::Clock::MonotonicSeconds() - startedAt_) : accumulated_;
}

std::int64_t Stopwatch::ElapsedMilliseconds() const {
    // Through whole microseconds first, so sums of decimal seconds such as 0.012 + 0.005
    // do not read one millisecond short.
    const double micros = std::round(ElapsedSeconds() * 1e6);
    // Negated so that NaN also reads 0; casting NaN to an integer would be undefined.
    if (!(micros > 0)) return 0;
    if (micros >= 9.2e18) return INT64_MAX / 1000;
    return static_cast<std::int64_t>(micros) / 1000;
}

}  // namespace TivraModule::Utility
