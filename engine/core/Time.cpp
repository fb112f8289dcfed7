/*
 * Serves frame timing from one shared State that FrameLoop, a friend, can write directly; fixed
 * step and maximum delta are FrameLoop constants, and real time comes from Clock.
 */
#include "engine/core/Time.h"

#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"

namespace engine {

Time::State& Time::S() {
    // Runs once, on first access; it only stores the callback, so S() is not re-entered here.
    [[maybe_unused]] static const bool reset = engine::TestResets::Add("engine::Time", &Time::ResetForTests);
    static State state;
    return state;
}

int Time::frameCount() {
    return S().frameCount;
}
double Time::time() {
    return S().time;
}
double Time::deltaTime() {
    return S().inFixedTimeStep ? FrameLoop::kFixedStep : S().deltaTime;
}
double Time::unscaledTime() {
    return S().unscaledTime;
}
double Time::unscaledDeltaTime() {
    return S().unscaledDeltaTime;
}
double Time::fixedDeltaTime() {
    return FrameLoop::kFixedStep;
}
double Time::fixedTime() {
    return S().fixedTime;
}
double Time::realtimeSinceStartup() {
    return Clock::RealtimeSinceStartup();
}
double Time::timeScale() {
    return S().timeScale;
}
void Time::SetTimeScale(double scale) {
    // NaN fails this comparison too, so it is ignored like a negative, without a message.
    if (scale >= 0) S().timeScale = scale;
}
double Time::maximumDeltaTime() {
    return FrameLoop::kMaxDelta;
}
bool Time::inFixedTimeStep() {
    return S().inFixedTimeStep;
}
void Time::ResetForTests() {
    S() = State();
}

}  // namespace engine
