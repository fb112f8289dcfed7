#pragma once
// A monotonic stopwatch over engine::Clock (so tests move it with the fake clock), read in
// whole milliseconds.
#include <cstdint>

namespace TivraModule::Utility {

class Stopwatch {
  public:
    // A stopped stopwatch at zero.
    Stopwatch() = default;
    static Stopwatch StartNew();

    void Start();
    // Readings freeze until the next Start.
    void Stop();
    // Zero and stopped.
    void Reset();
    // Zero and running.
    void Restart();
    bool IsRunning() const { return running_; }
    // Whole milliseconds, truncated.
    std::int64_t ElapsedMilliseconds() const;
    double ElapsedSeconds() const;

  private:
    double accumulated_ = 0;
    double startedAt_ = 0;
    bool running_ = false;
};

}  // namespace TivraModule::Utility
