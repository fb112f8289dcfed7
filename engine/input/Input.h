#pragma once
// The frame's input state: mouse buttons and position, touches, keys, and the ordered
// pointer changes the event system turns into pointer events. Sources (the SDL event
// pump, tests) queue raw changes at any time; they take effect at the start of the next
// frame's Input phase, so every reader of one frame sees the same state.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels from the bottom-left
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class PointerAction { Down, Move, Up, Cancel };

// One change of one pointer: the mouse's buttons use ids -1 (left), -2 (right) and
// -3 (middle), a hovering mouse -1 with Move; touches use their finger id.
struct PointerChange {
    int pointerId = -1;
    PointerAction action = PointerAction::Move;
    Vector2 position;
};

class Input {
  public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    // Buttons 0 (left), 1 (right), 2 (middle); others read false. With touch simulation
    // on (the default) the first touch also drives button 0 and the mouse position.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool value);

    static int touchCount();
    // A default touch (with a warning) out of range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // Off: only the first finger down counts until it lifts; the others are ignored.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool value);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();
    // The device's back key: Escape released this frame (once per press).
    static bool BackKeyReleased() { return GetKeyUp(KeyCode::Escape); }

    // The text typed this frame (UTF-8, in order); empty when none.
    static const std::string& inputString();
    // Whether a text field wants typed text (the SDL pump starts and stops text input on it).
    static bool textInputActive();
    static void SetTextInputActive(bool active);

    // This frame's pointer changes in the order they happened.
    static const std::vector<PointerChange>& pointerChanges();

    // --- sources ---
    static void QueueMouseMove(Vector2 position);
    static void QueueMouseButton(int button, bool down, Vector2 position);
    // Began, Moved, Ended or Canceled (Stationary is ignored).
    static void QueueTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void QueueKey(KeyCode key, bool down);
    static void QueueText(std::string utf8);

    // Applies the queued changes: the frame loop's Input phase calls it.
    static void BeginFrame();
    static void ResetForTests();
};

}  // namespace engine
