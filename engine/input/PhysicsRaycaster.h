#pragma once
// The raycaster of a camera: box colliders on the layers of its event mask that a ray
// from the camera through the screen point meets, nearest first.
#include "engine/core/LayerMask.h"
#include "engine/input/BaseRaycaster.h"

namespace engine {

class PhysicsRaycaster : public BaseRaycaster {
  public:
    LayerMask eventMask() const { return eventMask_; }
    void SetEventMask(LayerMask mask) { eventMask_ = mask; }

    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) override;
    const Camera* eventCamera() const override;

    // "eventMask" (a number).
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    LayerMask eventMask_{0xFFFFFFFFu};
};

}  // namespace engine
