#pragma once
// Base of everything a canvas draws (images, texts): a colour, a material, whether it
// takes pointer hits, and the mesh it fills in its rect transform's local space. The
// canvas draws it with its colour times the material's tint and the canvas groups'
// alpha, in hierarchy order.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/DrawContext.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/tween/TweenTargets.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour, public IColorTarget {
  public:
    Graphic();
    ~Graphic() override;

    Color color() const override { return color_; }
    void SetColor(Color color) override;
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool value) { raycastTarget_ = value; }

    // The default UI material ("UI/Default") unless one was set.
    std::shared_ptr<Material> material() const;
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    // What the canvas draws with; a graphic may hand out a changed copy (a cut-out mask).
    virtual std::shared_ptr<Material> materialForRendering() const { return material(); }
    static const std::shared_ptr<Material>& defaultGraphicMaterial();

    RectTransform* rectTransform() const;
    // The nearest canvas above (or on) the object.
    Canvas* canvas() const;
    virtual const Texture2D* mainTexture() const { return nullptr; }

    // Fills the mesh: by default a quad over the rect in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vertices);
    // The mesh as the canvas would draw it (after mesh modifiers).
    void BuildMesh(VertexHelper& vertices);
    virtual void SetNativeSize() {}
    void SetVerticesDirty() { verticesDirty_ = true; }
    void SetAllDirty() { verticesDirty_ = true; }

    // Colour, alpha and the canvas groups' alpha as drawn.
    Color EffectiveColor() const;

    // Drawn by its canvas with the object's world matrix and the groups' alpha.
    virtual void Draw(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha);

    // "color", "raycastTarget", "material" (a shader name, or a .mat resource path).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    bool verticesDirty_ = true;

  private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    std::shared_ptr<Material> material_;
    VertexHelper mesh_;
    std::vector<Vector3> positions_;
    std::vector<Color32> colors_;
    std::vector<Vector2> uvs_;
};

}  // namespace engine
