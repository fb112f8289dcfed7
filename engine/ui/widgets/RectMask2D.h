#pragma once
// Cuts the drawing of everything under its object to its rectangle (a scissor on the
// screen box around it), and pointer hits on them to the same rectangle.
#include "engine/core/Component.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class RectMask2D : public Behaviour, public ICanvasClipper, public ICanvasRaycastFilter {
  public:
    bool GetClipCorners(Vector3 (&worldCorners)[4]) const override;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
};

}  // namespace engine
