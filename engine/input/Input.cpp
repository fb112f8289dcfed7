/*
 * Sources append raw events to a queue, and BeginFrame takes the whole queue, clears the one-frame
 * flags and applies the events in order. Applying an event updates the state that getters poll
 * and, for mouse and touch, appends the pointer changes. Held state lasts across frames, while
 * down, up, typed text and changes last for one. Only the queue is guarded by the mutex, so the
 * getters and BeginFrame belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

enum class RawKind { MouseMove, MouseButton, Touch, Key, Text };

struct RawEvent {
    RawKind kind = RawKind::MouseMove;
    int id = 0;  // button, finger or key
    bool down = false;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    std::string text = {};
};

constexpr int kButtons = 3;
// Key codes index the key arrays directly, so Count must stay above every real key.
constexpr int kKeys = static_cast<int>(KeyCode::Count);

struct State {
    std::mutex queueMutex;  // sources may queue from other threads
    std::vector<RawEvent> queue;

    std::array<bool, kButtons> held{};
    std::array<bool, kButtons> down{};
    std::array<bool, kButtons> up{};
    Vector2 mouse;
    bool simulateMouse = true;

    std::vector<Touch> touches;
    bool multiTouch = true;
    // -1000 means that no finger drives it.
    int simulatedFinger = -1000;  // the finger driving mouse button 0

    std::array<bool, kKeys> keyHeld{};
    std::array<bool, kKeys> keyDown{};
    std::array<bool, kKeys> keyUp{};

    std::vector<PointerChange> changes;
    std::string typed;
    bool textInput = false;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Input", &Input::ResetForTests);
    static State* state = new State();  // outlives static destruction order
    return *state;
}

// Gives the array index for codes 1 to kKeys - 1, and -1 for zero or anything outside, which
// callers treat as not pressed.
int KeyIndex(KeyCode key) {
    int k = static_cast<int>(key);
    return k > 0 && k < kKeys ? k : -1;
}

// Button 0 becomes -1, 1 becomes -2 and 2 becomes -3, which keeps mouse ids apart from
// non-negative finger ids.
int MouseId(int button) {
    return -1 - button;
}

// Skips finished touches, because a finger can lift and land again within one frame and then has
// two entries. The pointer is invalid once touches grows.
Touch* FindTouch(State& s, int fingerId) {
    for (Touch& t : s.touches) {
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            return &t;
    }
    return nullptr;
}

void ApplyTouch(State& s, const RawEvent& e) {
    Touch* t = FindTouch(s, e.id);
    switch (e.phase) {
        case TouchPhase::Began: {
            if (t != nullptr) return;  // a repeated begin of a live finger
            if (!s.multiTouch) {
                // Finished touches stay listed until the next frame and must not block a new
                // finger.
                bool anyLive = std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& x) {
                    return x.phase != TouchPhase::Ended && x.phase != TouchPhase::Canceled;
                });
                if (anyLive) return;
            }
            s.touches.push_back({e.id, e.position, {}, TouchPhase::Began, 1});
            s.changes.push_back({e.id, PointerAction::Down, e.position});
            // Simulation changes only the polled mouse state. No mouse pointer change is added, so
            // the event system sees one press, from the touch. Later fingers leave the mouse alone
            // until the driving one lifts.
            if (s.simulateMouse && s.simulatedFinger == -1000) {
                s.simulatedFinger = e.id;
                s.mouse = e.position;
                // No new down edge when a real mouse already holds the button.
                if (!s.held[0]) s.down[0] = true;
                s.held[0] = true;
            }
            return;
        }
        case TouchPhase::Moved: {
            if (t == nullptr) return;
            // Adds up all moves of the frame: from x 10 to 14 to 20 gives 4 + 6 = 10.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // A touch that began this frame stays Began even if it also moved, so readers do not
            // miss its start.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            s.changes.push_back({e.id, PointerAction::Move, e.position});
            if (s.simulatedFinger == e.id) s.mouse = e.position;
            return;
        }
        case TouchPhase::Ended:
        case TouchPhase::Canceled: {
            if (t == nullptr) return;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // The entry is kept with its final phase until the next BeginFrame, so readers get one
            // frame to see the end.
            t->phase = e.phase;
            s.changes.push_back(
                {e.id, e.phase == TouchPhase::Ended ? PointerAction::Up : PointerAction::Cancel, e.position});
            if (s.simulatedFinger == e.id) {
                s.simulatedFinger = -1000;
                s.mouse = e.position;
                // A real mouse release may have cleared the button already, and then there is no
                // second up edge.
                if (s.held[0]) s.up[0] = true;
                s.held[0] = false;
            }
            return;
        }
        case TouchPhase::Stationary:
            return;
    }
}

void Apply(State& s, const RawEvent& e) {
    switch (e.kind) {
        case RawKind::MouseMove:
            s.mouse = e.position;
            s.changes.push_back({Input::kMouseLeftId, PointerAction::Move, e.position});
            return;
        case RawKind::MouseButton: {
            // Other buttons have no slot in the arrays and are dropped before they can move the
            // mouse.
            if (e.id < 0 || e.id >= kButtons) return;
            // The position counts even when the button state turns out to be unchanged.
            s.mouse = e.position;
            auto b = static_cast<std::size_t>(e.id);
            if (e.down == s.held[b]) return;  // no change
            // A press and release queued for the same frame set both the down and up flags and
            // leave held false, so a quick click is still seen.
            s.held[b] = e.down;
            (e.down ? s.down : s.up)[b] = true;
            s.changes.push_back(
                {MouseId(e.id), e.down ? PointerAction::Down : PointerAction::Up, e.position});
            return;
        }
        case RawKind::Touch:
            ApplyTouch(s, e);
            return;
        case RawKind::Key: {
            int k = KeyIndex(static_cast<KeyCode>(e.id));
            if (k < 0) return;
            auto i = static_cast<std::size_t>(k);
            if (e.down == s.keyHeld[i]) return;  // key repeat
            s.keyHeld[i] = e.down;
            (e.down ? s.keyDown : s.keyUp)[i] = true;
            return;
        }
        case RawKind::Text:
            return;  // BeginFrame collects it
    }
}

// The one place where events enter the queue; callable from other threads because it touches
// nothing but the locked queue.
void Queue(RawEvent e) {
    State& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(std::move(e));
}

}  // namespace

bool Input::GetMouseButton(int button) {
    return button >= 0 && button < kButtons && S().held[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kButtons && S().down[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kButtons && S().up[static_cast<std::size_t>(button)];
}
Vector3 Input::mousePosition() {
    return {S().mouse.x, S().mouse.y, 0};
}
bool Input::simulateMouseWithTouches() {
    return S().simulateMouse;
}
void Input::SetSimulateMouseWithTouches(bool value) {
    S().simulateMouse = value;
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& touches = S().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Console::LogWarning("Input.GetTouch: index out of range");
        return {};
    }
    // Returns a copy, which stays as it is when the next frame begins.
    return touches[static_cast<std::size_t>(index)];
}
const std::vector<Touch>& Input::touches() {
    return S().touches;
}
bool Input::multiTouchEnabled() {
    return S().multiTouch;
}
void Input::SetMultiTouchEnabled(bool value) {
    S().multiTouch = value;
}

bool Input::GetKey(KeyCode key) {
    int k = KeyIndex(key);
    return k >= 0 && S().keyHeld[static_cast<std::size_t>(k)];
}
bool Input::GetKeyDown(KeyCode key) {
    int k = KeyIndex(key);
    return k >= 0 && S().keyDown[static_cast<std::size_t>(k)];
}
bool Input::GetKeyUp(KeyCode key) {
    int k = KeyIndex(key);
    return k >= 0 && S().keyUp[static_cast<std::size_t>(k)];
}
// Mouse buttons count as keys here, and so does a touch that simulates button 0.
bool Input::anyKey() {
    const State& s = S();
    return std::any_of(s.keyHeld.begin(), s.keyHeld.end(), [](bool b) { return b; }) ||
           std::any_of(s.held.begin(), s.held.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    const State& s = S();
    return std::any_of(s.keyDown.begin(), s.keyDown.end(), [](bool b) { return b; }) ||
           std::any_of(s.down.begin(), s.down.end(), [](bool b) { return b; });
}

// The referenced list is cleared by the next BeginFrame, so copy it to keep it longer.
const std::vector<PointerChange>& Input::pointerChanges() {
    return S().changes;
}

void Input::QueueMouseMove(Vector2 position) {
    Queue({RawKind::MouseMove, 0, false, TouchPhase::Began, position, {}});
}
void Input::QueueMouseButton(int button, bool down, Vector2 position) {
    Queue({RawKind::MouseButton, button, down, TouchPhase::Began, position, {}});
}
void Input::QueueTouch(int fingerId, TouchPhase phase, Vector2 position) {
    Queue({RawKind::Touch, fingerId, false, phase, position, {}});
}
void Input::QueueKey(KeyCode key, bool down) {
    Queue({RawKind::Key, static_cast<int>(key), down, TouchPhase::Began, {}, {}});
}

void Input::QueueText(std::string utf8) {
    RawEvent e;
    e.kind = RawKind::Text;
    e.text = std::move(utf8);
    Queue(std::move(e));
}

const std::string& Input::inputString() {
    return S().typed;
}
bool Input::textInputActive() {
    return S().textInput;
}
void Input::SetTextInputActive(bool active) {
    S().textInput = active;
}

void Input::BeginFrame() {
    State& s = S();
    std::vector<RawEvent> events;
    {
        std::lock_guard lock(s.queueMutex);
        // Swapping keeps the lock short. Anything queued after this point waits for the next
        // frame.
        events.swap(s.queue);
    }
    // The edge flags must be cleared before the events are applied, or this frame's presses would
    // be lost.
    s.down.fill(false);
    s.up.fill(false);
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.changes.clear();
    s.typed.clear();
    // Removes touches that ended last frame, after they were visible for that frame.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : s.touches) {
        // Surviving touches count as still until a move arrives, and their delta starts again from
        // zero.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (const RawEvent& e : events) {
        if (e.kind == RawKind::Text) {
            // Pieces are joined in the order they were queued: "ab" then "c" reads as "abc".
            s.typed += e.text;
            continue;
        }
        Apply(s, e);
    }
}

// Resets the fields one by one, since the mutex makes State impossible to assign. A new field in
// State needs a line here too.
void Input::ResetForTests() {
    State& s = S();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
    }
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.mouse = {};
    s.simulateMouse = true;
    s.touches.clear();
    s.multiTouch = true;
    s.simulatedFinger = -1000;
    s.keyHeld.fill(false);
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.changes.clear();
    s.typed.clear();
    s.textInput = false;
}

}  // namespace engine
