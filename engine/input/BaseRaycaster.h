#pragma once
// Something the event system asks which objects lie under a screen point: canvases'
// graphic raycasters, cameras' physics raycasters. Enabled raycasters on active objects
// are asked; switching one off makes its objects unreachable.
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class Camera;

class BaseRaycaster : public Behaviour {
  public:
    BaseRaycaster();
    ~BaseRaycaster() override;

    // Appends the hits under the point in any order; the event system sorts them.
    virtual void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) = 0;
    // The camera the raycaster sees through; nullptr for overlay canvases.
    virtual const Camera* eventCamera() const = 0;
    // Between raycasters: overlays rank by this (higher on top); others rank lowest.
    virtual bool isOverlay() const { return false; }
    virtual int sortOrderPriority() const { return 0; }

    // Enabled raycasters on active objects, in the order they were enabled.
    static std::vector<BaseRaycaster*> All();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
