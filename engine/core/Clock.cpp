/*
 * Answers time queries through one replaceable clock, and measures time since startup and the
 * analytics session as differences between stopwatch readings. MarkStartup has to run after a
 * clock is installed, because the stored start readings only mean something against the clock that
 * produced them.
 */
#include "engine/core/Clock.h"

#include <time.h>

namespace engine {
namespace {
IClock* installed = nullptr;
double startup = 0;
double sessionStart = 0;
}  // namespace

double SystemClock::MonotonicSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

UtcTime SystemClock::UtcNow() const {
    return std::chrono::system_clock::now();
}

std::chrono::seconds SystemClock::LocalOffset(UtcTime at) const {
    time_t t = std::chrono::system_clock::to_time_t(at);
    struct tm local {};
    // When the conversion fails the zone counts as UTC, so local time equals UTC time.
    if (localtime_r(&t, &local) == nullptr) return std::chrono::seconds(0);
    return std::chrono::seconds(local.tm_gmtoff);
}

FakeClock::FakeClock(UtcTime start, std::chrono::seconds offset) : now_(start), offset_(offset) {}

void FakeClock::Advance(double seconds) {
    // Stopwatch and wall time move by the same amount here, whereas SetUtcNow shifts the wall time
    // alone.
    monotonic_ += seconds;
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
}

void Clock::Install(IClock* clock) {
    installed = clock;
}

IClock& Clock::Current() {
    static SystemClock system;
    return installed != nullptr ? *installed : system;
}

double Clock::RealtimeSinceStartup() {
    return MonotonicSeconds() - startup;
}
void Clock::MarkStartup() {
    startup = MonotonicSeconds();
    sessionStart = startup;
}

std::int64_t Clock::AnalyticsSessionMilliseconds() {
    const double elapsed = MonotonicSeconds() - sessionStart;
    // Fractions of a millisecond are cut off, so 0.0019 s gives 1; a stopwatch behind the session
    // start gives 0.
    return elapsed > 0 ? static_cast<std::int64_t>(elapsed * 1000.0) : 0;
}

void Clock::StartAnalyticsSession() {
    sessionStart = MonotonicSeconds();
}

}  // namespace engine
