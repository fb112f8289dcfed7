/*
 * Finds the graphics under a screen point by walking the canvas's hierarchy depth-first, parents
 * before children. Raycast checks that the canvas is usable, settles the camera and the starting
 * sorting values, then hands a Walk to Visit, which recurses and appends hits. Results come out in
 * walk order, unsorted; depth, sorting layer and sorting order are filled in so that a caller can
 * rank them. PassesFilters is static and keeps no state, so it can be used apart from a walk.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRendering.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// State shared by one whole walk: drawIndex keeps growing across subtrees, while the sorting
// fields are put back when Visit leaves an object.
struct Walk {
    Vector2 point;
    const Camera* camera = nullptr;
    float cameraPlane = 0;
    std::vector<RaycastResult>* results = nullptr;
    int drawIndex = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
};

void Visit(GameObject* go, Walk& w, bool isStart, const GraphicRaycaster* self) {
    if (!go->activeSelf()) return;
    // Saved so that a nested canvas's sorting does not leak to its later siblings. The early
    // returns below come before either field is changed, so they need no restore.
    int savedLayer = w.sortingLayer, savedOrder = w.sortingOrder;
    if (!isStart) {
        if (auto* nested = go->GetComponent<Canvas>()) {
            if (!nested->enabled()) return;
            auto* own = go->GetComponent<GraphicRaycaster>();
            // The whole subtree is left to the nested raycaster, so its graphics are not reported
            // twice. If that raycaster is disabled, this walk covers them instead.
            if (own != nullptr && own != self && own->enabled()) return;
            if (nested->overrideSorting()) {
                w.sortingLayer = SortingLayer::GetLayerValueFromID(nested->sortingLayerID());
                w.sortingOrder = nested->sortingOrder();
            }
        }
    }
    for (Graphic* g : go->GetComponents<Graphic>()) {
        // Counted before the checks, so depth is a place in the hierarchy and not among the hits:
        // of three graphics with the second disabled, the others get 1 and 3.
        ++w.drawIndex;
        if (!g->enabled() || !g->raycastTarget()) continue;
        RectTransform* rt = g->rectTransform();
        if (rt == nullptr) continue;
        // The rectangle test comes first because PassesFilters climbs all the ancestors.
        if (!RectTransformUtility::RectangleContainsScreenPoint(rt, w.point, w.camera)) continue;
        if (!GraphicRaycaster::PassesFilters(go, w.point, w.camera)) continue;
        RaycastResult r;
        r.gameObject = go;
        r.depth = w.drawIndex;
        r.sortingLayer = w.sortingLayer;
        r.sortingOrder = w.sortingOrder;
        Vector3 world;
        // If the point cannot be projected onto the rectangle's plane, the hit is still recorded,
        // with no world position or distance set here.
        if (RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, w.point, w.camera, world)) {
            r.worldPosition = world;
            if (w.camera != nullptr) {
                // Distance is measured along the camera's forward axis, not in a straight line: a
                // hit 3 to the side and 4 ahead counts as 4.
                r.distance =
                    Vector3::Dot(world - w.camera->transform()->position(), w.camera->transform()->forward());
                if (r.distance < 0) continue;  // behind the camera
            }
        }
        r.worldNormal = rt->rotation() * Vector3::back();
        w.results->push_back(r);
    }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) Visit(t->GetChild(i)->gameObject(), w, false, self);
    w.sortingLayer = savedLayer;
    w.sortingOrder = savedOrder;
}

}  // namespace

Canvas* GraphicRaycaster::RootCanvas() const {
    auto* canvas = GetComponent<Canvas>();
    return canvas != nullptr ? canvas->rootCanvas() : nullptr;
}

const Camera* GraphicRaycaster::eventCamera() const {
    Canvas* root = RootCanvas();
    if (root == nullptr) return nullptr;
    Camera* camera = root->eventCamera();
    // A disabled or inactive camera counts as none, which also makes isOverlay true.
    return camera != nullptr && camera->isActiveAndEnabled() ? camera : nullptr;
}

bool GraphicRaycaster::isOverlay() const {
    return eventCamera() == nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    auto* canvas = GetComponent<Canvas>();
    return canvas != nullptr ? canvas->sortingOrder() : 0;
}

// Climbs from the object to the top of the hierarchy, past the canvas itself, and stops at the
// first filter that refuses. Filters that are disabled behaviours are passed over.
bool GraphicRaycaster::PassesFilters(const GameObject* object, Vector2 screenPoint, const Camera* camera) {
    if (!CanvasGroup::InheritedBlocksRaycasts(object)) return false;
    for (const GameObject* go = object; go != nullptr;) {
        for (int i = 0; i < go->componentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(c);
            if (filter == nullptr) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c); b != nullptr && !b->enabled()) continue;
            if (!filter->IsRaycastLocationValid(screenPoint, camera)) return false;
        }
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return true;
}

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    auto* canvas = GetComponent<Canvas>();
    if (canvas == nullptr || !canvas->isActiveAndEnabled()) return;
    if (!CanvasRendering::CanvasChainEnabled(gameObject())) return;
    Walk w;
    w.point = screenPoint;
    w.camera = eventCamera();
    w.results = &results;
    Canvas* sorting = canvas;
    // Sorting comes from the nearest canvas that is a root or overrides sorting. The search
    // restarts from the parent because GetComponentInParent also looks at the object it is called
    // on and would find the same canvas again.
    while (sorting != nullptr && !sorting->isRootCanvas() && !sorting->overrideSorting()) {
        Transform* parent = sorting->transform()->parent();
        sorting = parent != nullptr ? parent->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
    }
    if (sorting == nullptr) sorting = canvas;
    w.sortingLayer = SortingLayer::GetLayerValueFromID(sorting->sortingLayerID());
    w.sortingOrder = sorting->sortingOrder();
    Visit(gameObject(), w, true, this);
}

void GraphicRaycaster::ReadProperties(const TemplateProperties&) {}

}  // namespace engine
