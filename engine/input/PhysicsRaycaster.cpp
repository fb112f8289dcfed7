/*
 * Turns a screen point into a world ray from the Camera on the same object and appends a result
 * for each collider it meets. The order is the one RaycastAll gives.
 */
#include "engine/input/PhysicsRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/Physics.h"
#include "engine/render/Camera.h"

namespace engine {

const Camera* PhysicsRaycaster::eventCamera() const {
    Camera* camera = GetComponent<Camera>();
    // A disabled camera counts as none, which makes Raycast add nothing.
    return camera != nullptr && camera->isActiveAndEnabled() ? camera : nullptr;
}

void PhysicsRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    const Camera* camera = eventCamera();
    if (camera == nullptr) return;
    if (!camera->pixelRect().Contains(screenPoint)) return;
    Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    // The reach is the gap between the clip planes: near 1 and far 101 give 100.
    float reach = camera->farClipPlane() - camera->nearClipPlane();
    // A layer must be in both masks: 0b0110 and 0b0011 leave only 0b0010.
    for (const RaycastHit& hit :
         Physics::RaycastAll(ray, reach, LayerMask{eventMask_.value & camera->cullingMask().value})) {
        BoxCollider* collider = hit.collider.Get();
        if (collider == nullptr) continue;
        RaycastResult r;
        r.gameObject = collider->gameObject();
        r.distance = hit.distance;
        r.worldPosition = hit.point;
        r.worldNormal = hit.normal;
        results.push_back(r);
    }
}

void PhysicsRaycaster::ReadProperties(const TemplateProperties& p) {
    eventMask_.value =
        static_cast<std::uint32_t>(p.Get<double>("eventMask", static_cast<double>(eventMask_.value)));
}

}  // namespace engine
