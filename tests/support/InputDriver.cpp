/*
 * Turns taps, drags and the back key into queued raw input and runs pump frames to have it
 * handled. Calls that take a control name resolve it through the pump's scope, convert it to a
 * screen point and pass that to TapAt or DragAt, which are built from Down, Move and Up. The mouse
 * flag and finger id are read at each step, so they must stay the same between a Down and its Up.
 */
#include "tests/support/InputDriver.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace testing_support {

using engine::Vector2;

bool InputDriver::ScreenPointOf(std::string_view path, Vector2& point) {
    return ScreenPointOf(engine::GameObject::Find(path), point);
}

bool InputDriver::ScreenPointOf(const engine::GameObject* go, Vector2& point) {
    if (go == nullptr) return false;
    if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) {
        auto corners = rt->GetWorldCorners();
        // Corners 0 and 2 are diagonal, so their average is the centre wherever the pivot lies:
        // (100, 200) and (300, 260) give (200, 230).
        engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        const engine::Camera* camera = nullptr;
        if (auto* canvas = go->GetComponentInParent<engine::Canvas>(true))
            camera = canvas->rootCanvas()->eventCamera();
        point = engine::RectTransformUtility::WorldToScreenPoint(camera, centre);
        return true;
    }
    // Without a RectTransform the main camera is required; when there is none the result is false
    // and the point stays untouched.
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return false;
    engine::Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    point = {s.x, s.y};
    return true;
}

// Projects the transform's position, which for a rectangle is its pivot and not necessarily its
// centre. Null gives (-1, -1).
Vector2 InputDriver::ScreenPositionOf(const engine::Transform* transform) {
    if (transform == nullptr) return {-1, -1};
    const engine::Camera* camera = nullptr;
    if (auto* canvas = transform->gameObject()->GetComponentInParent<engine::Canvas>(true))
        camera = canvas->rootCanvas()->eventCamera();
    return engine::RectTransformUtility::WorldToScreenPoint(camera, transform->position());
}

void InputDriver::Down(Vector2 point) {
    if (mouse_) {
        engine::Input::QueueMouseMove(point);
        engine::Input::QueueMouseButton(0, true, point);
    } else {
        engine::Input::QueueTouch(finger_, engine::TouchPhase::Began, point);
    }
    pump_.Frame();
}

void InputDriver::Move(Vector2 point) {
    if (mouse_) {
        engine::Input::QueueMouseMove(point);
    } else {
        engine::Input::QueueTouch(finger_, engine::TouchPhase::Moved, point);
    }
    pump_.Frame();
}

void InputDriver::Up(Vector2 point) {
    if (mouse_) {
        engine::Input::QueueMouseButton(0, false, point);
    } else {
        engine::Input::QueueTouch(finger_, engine::TouchPhase::Ended, point);
    }
    pump_.Frame();
}

void InputDriver::TapAt(Vector2 point) {
    Down(point);
    Up(point);
}

bool InputDriver::Tap(std::string_view path) {
    Vector2 point;
    if (!ScreenPointOf(pump_.FindControl(path), point)) return false;
    TapAt(point);
    return true;
}

void InputDriver::DragAt(Vector2 from, Vector2 to, int steps) {
    // Keeps the division below valid for zero or negative counts. Since i starts at 1, five steps
    // from x 0 to 100 move to 20, 40, 60, 80 and 100, so the pointer is already at the target
    // before Up; press and release bring it to seven frames.
    if (steps < 1) steps = 1;
    Down(from);
    for (int i = 1; i <= steps; ++i)
        Move(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    Up(to);
}

bool InputDriver::Drag(std::string_view path, Vector2 delta, int steps) {
    Vector2 point;
    if (!ScreenPointOf(pump_.FindControl(path), point)) return false;
    DragAt(point, point + delta, steps);
    return true;
}

bool InputDriver::DragTo(std::string_view from, std::string_view to, int steps) {
    Vector2 a, b;
    // Both ends are resolved before any input is queued, so a missing target never leaves a
    // pointer pressed.
    if (!ScreenPointOf(pump_.FindControl(from), a) || !ScreenPointOf(pump_.FindControl(to), b)) return false;
    DragAt(a, b, steps);
    return true;
}

void InputDriver::PressBack() {
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    pump_.Frame();
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
    pump_.Frame();
}

}  // namespace testing_support
