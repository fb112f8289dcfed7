#pragma once
// Drives the engine frame by frame for tests, with a fake clock that moves with it.
#include <functional>
#include <string_view>

#include "engine/core/Clock.h"

namespace engine {
class GameObject;
}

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

    // Where controls are looked up by name (the current page or the top popup of a screen
    // fixture); none set means every scene.
    void SetControlScope(std::function<engine::GameObject*()> scope) { scope_ = std::move(scope); }
    engine::GameObject* ControlScope() const { return scope_ ? scope_() : nullptr; }
    // An active object under the scope by path ("Panel/OK") or by name at any depth (the
    // first in hierarchy order); outside a scope, GameObject::Find. Null when none.
    engine::GameObject* FindControl(std::string_view nameOrPath) const;

  private:
    std::function<engine::GameObject*()> scope_;
    engine::ScopedFakeClock clock_;
};

}  // namespace testing_support
