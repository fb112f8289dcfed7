#pragma once
// Drives the engine frame by frame for tests, with a fake clock that moves with it.
#include <functional>

#include "engine/core/Clock.h"

namespace testing_support {

class FramePump {
  public:
    // Resets the frame loop, time and application state, installs a fake clock.
    FramePump();
    ~FramePump();
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    void Frame(double delta = 1.0 / 60.0);
    void Frames(int count, double delta = 1.0 / 60.0);
    // Runs frames of the given delta until at least `seconds` of unscaled time passed.
    void Seconds(double seconds, double delta = 1.0 / 60.0);
    // Runs frames until the predicate holds or the frame budget is spent; true when it held.
    bool Until(const std::function<bool()>& predicate, int maxFrames = 10000, double delta = 1.0 / 60.0);

    engine::FakeClock& clock() { return *clock_; }

  private:
    engine::ScopedFakeClock clock_;
};

}  // namespace testing_support
