#pragma once
// A mask in the shape of its graphic (a sprite's opaque pixels): graphics under it are
// drawn only inside the shape, and graphics whose material compares the stencil with
// "not equal" ("_StencilComp" 6, a cut-out) only outside it. The renderer has no
// stencil, so the shape (the texture's opaque pixels, whatever the graphic's tint) is
// turned into rectangles (a row of samples per screen pixel, at most 512)
// and each graphic's mesh is cut to them as geometry before it is drawn. The mask's own
// graphic is drawn only with showMaskGraphic. Pointer hits under it are kept to its
// rectangle.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic;

class Mask : public Behaviour, public ICanvasRaycastFilter {
  public:
    static constexpr int kStencilNotEqual = 6;

    Mask();

    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool value) { showMaskGraphic_ = value; }
    Graphic* graphic() const;

    // Rectangles (xMin, yMin, xMax, yMax in the mask's local space) covering the inside
    // of the shape, or its outside.
    const std::vector<Rect>& ClipRects(bool outside);
    // Whether a graphic is drawn as a cut-out (outside the masks above it).
    static bool IsCutout(const Graphic* graphic);
    // Makes sure every graphic under the mask is cut by it (done each LateUpdate).
    void AttachClips();

    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

    // "showMaskGraphic".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override { AttachClips(); }
    void LateUpdate() override { AttachClips(); }

  private:
    void BuildShape();

    bool showMaskGraphic_ = true;
    std::vector<Rect> inside_;
    std::vector<Rect> outside_;
    int builtFrame_ = -1;
    std::uint64_t builtKey_ = 0;
};

// Put by a mask on each graphic object under it: cuts that graphic's mesh to the masks
// above it (and hides the mask's own graphic when asked).
class MaskClip : public Behaviour, public IMeshModifier {
  public:
    void ModifyMesh(VertexHelper& vertices) override;
    Component* CloneInto(GameObject& target) const override;
};

}  // namespace engine
