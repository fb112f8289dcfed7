/*
 * Turns a screen point into a ray, meets it with the rectangle's plane, and brings the hit into
 * local space for the containment test. The three queries build on one another, so a missing rect
 * or a parallel ray makes each of them return false with its output untouched.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    if (rect == nullptr) return false;
    Ray ray;
    if (camera != nullptr) {
        ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    } else {
        // Without a camera, world x and y are the screen pixels, so the ray runs straight along z.
        ray = {{screenPoint.x, screenPoint.y, -1000.0f}, {0, 0, 1}};
    }
    Vector3 normal = rect->rotation() * Vector3::back();
    float facing = Vector3::Dot(ray.direction, normal);
    if (std::fabs(facing) < 1e-6f) return false;
    // The normal's sign cancels out in the division. For an unrotated rect at z 0 without a
    // camera, -1000 / -1 gives t = 1000.
    float t = Vector3::Dot(rect->position() - ray.origin, normal) / facing;
    worldPoint = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    Vector3 local = rect->InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    Rect r = rect->rect();
    // Edges count as inside, so two touching rectangles both contain a point on their shared edge.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (camera == nullptr) return {worldPoint.x, worldPoint.y};
    Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

}  // namespace engine
