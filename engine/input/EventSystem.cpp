/*
 * Process walks the frame's pointer changes in order and passes each to Handle, which updates that
 * pointer's stored data, raycasts at its position and then runs EnterExit, Press, Drag or Release.
 * The data lives in a map keyed by pointer id and carries hover, press and drag from one frame to
 * the next. Handlers run synchronously inside these steps and can change selection or remove
 * objects, so objects are held as Ref and looked up again where a handler may have run in between.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/ExecuteEvents.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

// Measured from press to press, not from release to press.
constexpr double kDoubleClickSeconds = 0.3;

struct PointerState {
    PointerEventData data;
    bool pressed = false;
    // Until this is set, Handle reports a zero delta, so a new pointer does not seem to jump from
    // the origin.
    bool known = false;  // has a position
};

struct State {
    bool enabled = true;
    float dragThreshold = 10.0f;
    std::map<int, PointerState> pointers;
    Ref<GameObject> selected;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::EventSystem", &EventSystem::ResetForTests);
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static auto* state = new State();
    return *state;
}

GameObject* ParentOf(GameObject* go) {
    Transform* p = go != nullptr ? go->transform()->parent() : nullptr;
    return p != nullptr ? p->gameObject() : nullptr;
}

// Finds the nearest object that is an ancestor of both, counting a and b themselves; nullptr when
// they belong to separate hierarchies.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    for (GameObject* x = a; x != nullptr; x = ParentOf(x)) {
        for (GameObject* y = b; y != nullptr; y = ParentOf(y)) {
            if (x == y) return x;
        }
    }
    return nullptr;
}

void RemoveHovered(PointerEventData& d, GameObject* go) {
    // Entries whose object is gone are dropped along the way.
    std::erase_if(d.hovered, [go](const Ref<GameObject>& r) { return r.Get() == go || r.Get() == nullptr; });
}

void ExitAll(PointerEventData& d) {
    // Iterates a copy, so a handler that alters the hovered list cannot break the loop. The real
    // list and pointerEnter are cleared only after the exit events.
    std::vector<Ref<GameObject>> hovered = d.hovered;
    for (const auto& ref : hovered) {
        ExecuteEvents::Execute<IPointerExitHandler>(ref.Get(),
                                                    [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    }
    d.hovered.clear();
    d.pointerEnter.Reset();
}

// Hover covers the target and its ancestors, so only the parts of the two chains below their
// common ancestor get events. With buttons A and B under one panel, moving from A to B exits A and
// enters B while the panel hears nothing; moving from A to the panel itself just exits A.
void EnterExit(PointerEventData& d, GameObject* target) {
    GameObject* old = d.pointerEnter.Get();
    // The old object may be null because it was destroyed while hovered. ExitAll then informs what
    // is left of the old chain, and since no common ancestor exists the whole new chain is
    // entered.
    if (target == nullptr || old == nullptr) {
        ExitAll(d);
        if (target == nullptr) return;
    }
    if (old == target) return;
    GameObject* common = CommonRoot(old, target);
    for (GameObject* t = old; t != nullptr && t != common; t = ParentOf(t)) {
        ExecuteEvents::Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
        RemoveHovered(d, t);
    }
    // Set before the enter events, so handlers already see the new target.
    d.pointerEnter = target;
    for (GameObject* t = target; t != nullptr && t != common; t = ParentOf(t)) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t,
                                                     [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
        d.hovered.emplace_back(t);
    }
}

void Press(PointerState& p, GameObject* target) {
    PointerEventData& d = p.data;
    p.pressed = true;
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    // The nearest ancestor that can be selected takes the selection; if there is none, including a
    // press on empty space, the current selection is cleared. This comes before OnPointerDown, so
    // a down handler can still choose another selection.
    EventSystem::SetSelectedGameObject(ExecuteEvents::GetEventHandler<ISelectHandler>(target));
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        target, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles clicks but not pointer down must still be recorded, or Release would
    // have nothing to click.
    if (pressed == nullptr) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(target);
    double now = Time::unscaledTime();
    // lastPress is written by Release, so a repeat needs an earlier completed press on the same
    // object. Since clickTime moves with each press, full clicks begun at 0.0, 0.2 and 0.4 seconds
    // count 1, 2 and 3, although the third is 0.4 after the first.
    if (pressed != nullptr && d.lastPress.Get() == pressed && now - d.clickTime < kDoubleClickSeconds) {
        ++d.clickCount;
    } else {
        d.clickCount = 1;
    }
    d.clickTime = now;
    d.pointerPress = pressed;
    d.rawPointerPress = target;
    d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(target);
    if (GameObject* drag = d.pointerDrag.Get()) {
        // Sent at press time, before any movement. useDragThreshold is already true here, so a
        // handler that turns it off lets the drag begin on the next move.
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }
}

void Drag(PointerState& p) {
    PointerEventData& d = p.data;
    GameObject* drag = d.pointerDrag.Get();
    if (drag == nullptr) return;
    if (!d.dragging) {
        float threshold = S().dragThreshold;
        // Compares squares to avoid a root, and the limit itself counts: with a threshold of 10, a
        // move of (6, 8) gives 36 + 64 = 100 and starts the drag. The distance is taken from the
        // press position, not from the last move.
        bool far = (d.position - d.pressPosition).sqrMagnitude() >= threshold * threshold;
        if (!d.useDragThreshold || far) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            // Set after the event, so OnBeginDrag still sees dragging as false.
            d.dragging = true;
        }
    }
    if (!d.dragging) return;
    // A drag takes the gesture away from a different pressed object: it is released
    // and gets no click.
    if (d.pointerPress.Get() != drag) {
        // On later moves pointerPress is null, so this branch runs again but Execute does nothing
        // for a null object.
        ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.Get(),
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress.Reset();
        d.rawPointerPress.Reset();
    }
    if (d.IsPointerMoving()) {
        // Looked up again because the begin-drag or pointer-up handler may have removed the
        // dragged object.
        if (GameObject* still = d.pointerDrag.Get()) {
            ExecuteEvents::Execute<IDragHandler>(still, [&](IDragHandler& h) { h.OnDrag(d); });
        }
    }
}

// Sends pointer up first, then either a click or a drop, then end-drag, and finally clears the
// gesture. A cancel skips the click and drop but still sends up and end-drag, so handlers can undo
// what they began.
void Release(PointerState& p, GameObject* target, bool cancelled) {
    PointerEventData& d = p.data;
    GameObject* pressed = d.pointerPress.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Resolved after OnPointerUp, so an object that deactivates itself there no longer matches and
    // gets no click.
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(target);
    // The release must resolve to the same click handler as the press. An object that is both
    // pressed and dragged keeps its eligibility, so releasing it over itself clicks it and sends
    // no drop.
    if (!cancelled && pressed != nullptr && pressed == clickHandler && d.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(pressed,
                                                     [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    } else if (!cancelled && d.dragging && d.pointerDrag.Get() != nullptr) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(target, [&](IDropHandler& h) { h.OnDrop(d); });
    }
    if (d.dragging) {
        ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.Get(),
                                                [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    // Left alone when a drag took over the press, because pointerPress is already empty then.
    if (pressed != nullptr) d.lastPress = pressed;
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
    d.pointerDrag.Reset();
    d.dragging = false;
    p.pressed = false;
}

void Handle(const PointerChange& change) {
    State& s = S();
    // Every mouse button shares the hover of the left one's data.
    bool mouse = change.pointerId < 0;
    PointerState& p = s.pointers[change.pointerId];
    PointerEventData& d = p.data;
    d.pointerId = change.pointerId;
    // Maps mouse ids back to button numbers: -1 gives 0, -2 gives 1 and -3 gives 2. Touches count
    // as the left button.
    d.button = mouse ? static_cast<InputButton>(-1 - change.pointerId) : InputButton::Left;
    d.delta = p.known ? change.position - d.position : Vector2{};
    d.position = change.position;
    p.known = true;
    d.used = false;
    // Raycasts anew for each change, so a handler that moved or hid something affects the next
    // change in the same frame.
    std::vector<RaycastResult> hits = EventSystem::RaycastAll(change.position);
    d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* target = d.pointerCurrentRaycast.gameObject.Get();
    bool hovers = !mouse || change.pointerId == Input::kMouseLeftId;

    switch (change.action) {
        case PointerAction::Down:
            // Enter comes before press, so a touch enters the object it lands on before
            // OnPointerDown.
            if (hovers) EnterExit(d, target);
            Press(p, target);
            break;
        case PointerAction::Move:
            if (hovers) EnterExit(d, target);
            if (p.pressed) Drag(p);
            // The other mouse buttons follow the mouse while held.
            if (change.pointerId == Input::kMouseLeftId) {
                for (int other : {Input::kMouseRightId, Input::kMouseMiddleId}) {
                    auto it = s.pointers.find(other);
                    // A button has an entry only once it has had a change of its own.
                    if (it == s.pointers.end() || !it->second.pressed) continue;
                    PointerEventData& od = it->second.data;
                    od.delta = change.position - od.position;
                    od.position = change.position;
                    // Reuses the left pointer's hit, since the position is the same.
                    od.pointerCurrentRaycast = d.pointerCurrentRaycast;
                    Drag(it->second);
                }
            }
            break;
        case PointerAction::Up:
        case PointerAction::Cancel:
            // A release whose press was never handled, for example because events were disabled at
            // the time, is ignored.
            if (p.pressed) Release(p, target, change.action == PointerAction::Cancel);
            if (!mouse) {
                ExitAll(d);
                // A lifted finger has no hover, so its data goes and PointerData returns nullptr
                // for it. p and d dangle from here on.
                s.pointers.erase(change.pointerId);
            } else if (hovers) {
                EnterExit(d, target);
            }
            break;
    }
}

float ScreenDepthOf(const BaseRaycaster* raycaster) {
    const Camera* camera = raycaster != nullptr ? raycaster->eventCamera() : nullptr;
    return camera != nullptr ? camera->depth() : 0.0f;
}

}  // namespace

bool EventSystem::enabled() {
    return S().enabled;
}
void EventSystem::SetEnabled(bool value) {
    S().enabled = value;
}
float EventSystem::pixelDragThreshold() {
    return S().dragThreshold;
}
void EventSystem::SetPixelDragThreshold(float pixels) {
    // Negative values and NaN both become 0, which starts a drag on the first move.
    S().dragThreshold = pixels > 0 ? pixels : 0;
}

// Compares from coarse to fine: the raycasters first (overlay above camera, then sort priority or
// camera depth), then sorting layer and order, depth, distance with the nearer on top, and lastly
// index.
bool EventSystem::IsAbove(const RaycastResult& a, const RaycastResult& b) {
    const BaseRaycaster* ma = a.module.Get();
    const BaseRaycaster* mb = b.module.Get();
    if (ma != mb && ma != nullptr && mb != nullptr) {
        if (ma->isOverlay() != mb->isOverlay()) return ma->isOverlay();
        if (ma->isOverlay()) {
            if (ma->sortOrderPriority() != mb->sortOrderPriority())
                return ma->sortOrderPriority() > mb->sortOrderPriority();
        } else if (ma->eventCamera() != nullptr && mb->eventCamera() != nullptr) {
            float da = ScreenDepthOf(ma), db = ScreenDepthOf(mb);
            if (da != db) return da > db;
        }
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depth is compared only between hits of one raycaster; across raycasters the next criteria
    // decide.
    if (ma == mb && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
    std::vector<RaycastResult> results;
    for (BaseRaycaster* raycaster : BaseRaycaster::All()) {
        std::size_t before = results.size();
        raycaster->Raycast(screenPoint, results);
        for (std::size_t i = before; i < results.size(); ++i) {
            results[i].module = raycaster;
            results[i].screenPosition = screenPoint;
        }
    }
    // Numbered before sorting, so full ties keep the order in which the raycasters reported them.
    for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
    std::stable_sort(results.begin(), results.end(), &EventSystem::IsAbove);
    return results;
}

std::vector<std::string> EventSystem::NamesUnderPoint(Vector2 screenPoint) {
    std::vector<std::string> names;
    for (const RaycastResult& r : RaycastAll(screenPoint)) {
        if (GameObject* go = r.gameObject.Get()) names.push_back(go->GetName());
    }
    return names;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    auto& pointers = S().pointers;
    auto it = pointers.find(pointerId);
    return it != pointers.end() && it->second.data.pointerEnter.Get() != nullptr;
}

// The pointer stays valid while other pointers come and go, but not after its own touch lifts or a
// reset.
const PointerEventData* EventSystem::PointerData(int pointerId) {
    auto& pointers = S().pointers;
    auto it = pointers.find(pointerId);
    return it != pointers.end() ? &it->second.data : nullptr;
}

GameObject* EventSystem::currentSelectedGameObject() {
    return S().selected.Get();
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    State& s = S();
    GameObject* old = s.selected.Get();
    if (old == object) return;
    // Stored before the events, so OnDeselect already sees the new selection. If that handler
    // selects something else, the nested call wins and the check below skips OnSelect for the
    // outdated object.
    s.selected = object;
    ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (s.selected.Get() == object) {
        ExecuteEvents::Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
    }
}

void EventSystem::Process() {
    if (!S().enabled) return;
    // Copied: a handler may queue input, which only lands next frame anyway.
    std::vector<PointerChange> changes = Input::pointerChanges();
    for (const PointerChange& change : changes) Handle(change);
}

void EventSystem::ResetForTests() {
    State& s = S();
    s.enabled = true;
    s.dragThreshold = 10.0f;
    // Clears without sending exit, up or deselect events.
    s.pointers.clear();
    s.selected.Reset();
}

}  // namespace engine
