#pragma once
// Headless input for tests: taps and drags on a node by path or at a screen point, with
// a finger (the default) or the mouse, and the back key. Each step queues raw input and
// runs a frame, so the event system sees it as a player's would.
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "tests/support/FramePump.h"

namespace testing_support {

class InputDriver {
  public:
    explicit InputDriver(FramePump& pump) : pump_(pump) {}

    // Fingers (id 0) unless switched to the left mouse button.
    void UseMouse(bool mouse) { mouse_ = mouse; }
    void SetFingerId(int id) { finger_ = id; }

    // The screen centre of an active object found by name or path ("Canvas/Panel/OK"):
    // its rectangle's centre through its canvas, else its position through the main
    // camera. False when there is no such object.
    static bool ScreenPointOf(std::string_view path, engine::Vector2& point);
    static bool ScreenPointOf(const engine::GameObject* go, engine::Vector2& point);
    // A node's own position on the screen, through the camera its canvas is drawn with
    // (the world as it is for an overlay canvas).
    static engine::Vector2 ScreenPositionOf(const engine::Transform* transform);

    // Controls are found through the pump's control scope (the current page or the top
    // popup of a screen fixture), by path or by name at any depth.
    // Press and release on the control (two frames); false when it is missing.
    bool Tap(std::string_view path);
    void TapAt(engine::Vector2 point);
    // Press at the control, move by `delta` in `steps` frames, release; false when missing.
    bool Drag(std::string_view path, engine::Vector2 delta, int steps = 5);
    // From one control's centre to another's; false when either is missing.
    bool DragTo(std::string_view from, std::string_view to, int steps = 5);
    void DragAt(engine::Vector2 from, engine::Vector2 to, int steps = 5);

    // The single steps, each followed by one frame.
    void Down(engine::Vector2 point);
    void Move(engine::Vector2 point);
    void Up(engine::Vector2 point);

    // Escape pressed in one frame and released in the next.
    void PressBack();

  private:
    FramePump& pump_;
    bool mouse_ = false;
    int finger_ = 0;
};

}  // namespace testing_support
