#pragma once
// Every reading of time in the process comes from here, so tests can fake it.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

using UtcTime = std::chrono::system_clock::time_point;

class IClock {
  public:
    virtual ~IClock() = default;
    // Seconds of a monotonic stopwatch (arbitrary origin).
    virtual double MonotonicSeconds() const = 0;
    virtual UtcTime UtcNow() const = 0;
    // The local zone's offset from UTC at the given instant.
    virtual std::chrono::seconds LocalOffset(UtcTime at) const = 0;
};

class SystemClock final : public IClock {
  public:
    double MonotonicSeconds() const override;
    UtcTime UtcNow() const override;
    std::chrono::seconds LocalOffset(UtcTime at) const override;
};

// A clock that moves only when told to.
class FakeClock final : public IClock {
  public:
    explicit FakeClock(UtcTime start = UtcTime(std::chrono::seconds(1767225600)),  // 2026-01-01 00:00:00 UTC
                       std::chrono::seconds offset = std::chrono::seconds(0));
    double MonotonicSeconds() const override { return monotonic_; }
    UtcTime UtcNow() const override { return now_; }
    std::chrono::seconds LocalOffset(UtcTime) const override { return offset_; }

    void Advance(double seconds);
    void SetUtcNow(UtcTime now) { now_ = now; }  // wall time may jump; the stopwatch does not
    void SetLocalOffset(std::chrono::seconds offset) { offset_ = offset; }

  private:
    double monotonic_ = 0;
    UtcTime now_;
    std::chrono::seconds offset_;
};

class Clock {
  public:
    // Installs a clock (not owned while installed; null puts the system clock back).
    static void Install(IClock* clock);
    static IClock& Current();

    static double MonotonicSeconds() { return Current().MonotonicSeconds(); }
    static UtcTime UtcNow() { return Current().UtcNow(); }
    static std::chrono::seconds LocalOffset() { return Current().LocalOffset(UtcNow()); }
    // Local wall time expressed as a time point (UTC instant shifted by the offset).
    static UtcTime LocalNow() { return UtcNow() + LocalOffset(); }
    // Seconds since the engine started (the stopwatch's reading minus its start).
    static double RealtimeSinceStartup();
    // Also starts the analytics session.
    static void MarkStartup();
    // Whole milliseconds of the stopwatch since the current analytics session began.
    static std::int64_t AnalyticsSessionMilliseconds();
    static void StartAnalyticsSession();
};

// Installs a fake clock for the scope of a test.
class ScopedFakeClock {
  public:
    explicit ScopedFakeClock(UtcTime start = UtcTime(std::chrono::seconds(1767225600)),
                             std::chrono::seconds offset = std::chrono::seconds(0))
        : clock_(start, offset) {
        Clock::Install(&clock_);
        Clock::MarkStartup();
    }
    ~ScopedFakeClock() { Clock::Install(nullptr); }
    FakeClock& operator*() { return clock_; }
    FakeClock* operator->() { return &clock_; }

  private:
    FakeClock clock_;
};

}  // namespace engine
