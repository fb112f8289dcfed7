#pragma once
// The raycaster of a canvas: every enabled graphic under the canvas that is a raycast
// target, whose rectangle holds the point and whose filters (masks, canvas groups that
// block nothing) let it through, is a hit, whatever its colour: a clear image still takes
// the pointer. Graphics of a nested canvas with its own raycaster are left to that one.
#include "engine/input/BaseRaycaster.h"

namespace engine {

class Canvas;

class GraphicRaycaster : public BaseRaycaster {
  public:
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) override;
    const Camera* eventCamera() const override;
    bool isOverlay() const override;
    int sortOrderPriority() const override;

    // Whether the filters on the object and above it accept the point.
    static bool PassesFilters(const GameObject* object, Vector2 screenPoint, const Camera* camera);

    // No properties yet; present so templates can name it.
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    Canvas* RootCanvas() const;
};

}  // namespace engine
