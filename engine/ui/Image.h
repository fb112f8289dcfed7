#pragma once
// A sprite (or a plain colour when it has none) drawn over the rect: simple, nine-sliced
// by the sprite's border, tiled, or filled in part (horizontally, vertically or radially
// by fillAmount), optionally keeping the sprite's aspect inside the rect.
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // fillOrigin values: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; Radial90
    // BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180 and Radial360 Bottom 0,
    // Left 1, Top 2, Right 3.

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // Looks the sprite up by name (SpriteLibrary); false, with the sprite cleared, when none.
    bool SetSpriteByName(std::string_view name);
    const std::shared_ptr<Sprite>& overrideSprite() const { return sprite_; }

    Type type() const { return type_; }
    void SetType(Type type) { type_ = type; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1].
    void SetFillAmount(float amount);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool value) { fillClockwise_ = value; }
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool value) { fillCenter_ = value; }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool value) { preserveAspect_ = value; }
    float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    void SetPixelsPerUnitMultiplier(float value) { pixelsPerUnitMultiplier_ = value; }

    // Sprite pixels per canvas unit (the sprite's pixels per unit over the canvas's
    // reference pixels per unit).
    float pixelsPerUnit() const;
    // The rect takes the sprite's size in canvas units; its anchors close to one point.
    void SetNativeSize() override;

    const Texture2D* mainTexture() const override;
    void OnPopulateMesh(VertexHelper& vertices) override;

    // "sprite" (a name), "type" ("Simple", "Sliced", "Tiled", "Filled"), "fillMethod"
    // ("Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"), "fillOrigin",
    // "fillAmount", "fillClockwise", "fillCenter", "preserveAspect",
    // "pixelsPerUnitMultiplier", "setNativeSize" (true: after the sprite is set).
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    Rect DrawingRect(const Rect& r) const;
    void AddQuad(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color32 c) const;
    void PopulateSimple(VertexHelper& vh, const Rect& r, Color32 c) const;
    void PopulateSliced(VertexHelper& vh, const Rect& r, Color32 c) const;
    void PopulateTiled(VertexHelper& vh, const Rect& r, Color32 c) const;
    void PopulateFilled(VertexHelper& vh, const Rect& r, Color32 c) const;

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
    float pixelsPerUnitMultiplier_ = 1.0f;
};

}  // namespace engine
