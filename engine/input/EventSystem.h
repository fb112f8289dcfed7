#pragma once
// Turns the frame's pointer changes into pointer events on scene objects: enter and exit
// as a pointer moves over objects, down and up on the object that took the press, click
// when it is released over the same object, and begin-drag, drag and end-drag once a
// pressed pointer moves past the drag threshold. Only the topmost hit of all raycasters
// receives events, so a raycast target on top blocks everything under it, however
// transparent. Runs in the frame loop's Input phase, after Input.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class EventSystem {
  public:
    // Off: pointer changes are dropped (objects under pointers get no events).
    static bool enabled();
    static void SetEnabled(bool value);
    // Pixels a pressed pointer moves before a drag begins (10 unless set; never below 0).
    static float pixelDragThreshold();
    static void SetPixelDragThreshold(float pixels);

    // Every hit under the point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    // The names of the objects under the point, topmost first.
    static std::vector<std::string> NamesUnderPoint(Vector2 screenPoint);
    // Whether a pointer (the left mouse button unless named) is over an object.
    static bool IsPointerOverGameObject(int pointerId = -1);
    // The data of a live pointer; nullptr when the pointer is unknown.
    static const PointerEventData* PointerData(int pointerId);

    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* object);

    // Handles this frame's pointer changes (the Input phase calls it).
    static void Process();
    static void ResetForTests();

    // Orders two hits: true when a is on top of b.
    static bool IsAbove(const RaycastResult& a, const RaycastResult& b);
};

}  // namespace engine
