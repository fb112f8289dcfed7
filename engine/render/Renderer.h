#pragma once
// Base of what draws itself in the world through the cameras (meshes, sprites, text
// meshes): enabled flag, sorting layer and order, and its materials. `material()` makes
// the renderer's own copy on first use, named "<name> (Instance)"; `sharedMaterial()` is
// the one shared with others.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/DrawContext.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Behaviour {
  public:
    Renderer();
    ~Renderer() override;

    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id) { sortingLayerID_ = id; }
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);

    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The renderer's own copy of the first material (made once); nullptr without one.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> material);

    // World-space box of what it draws.
    virtual Bounds bounds() const { return {}; }
    bool isVisible() const { return lastDrawnFrame_ >= 0; }

    // Called by the render system for each camera that sees it.
    virtual void Render(DrawContext& context) = 0;
    void MarkDrawn(int frame) { lastDrawnFrame_ = frame; }

    // "sortingOrder", "sortingLayer" (name), "material" (shader name of a new material).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    int sortingOrder_ = 0;
    int sortingLayerID_ = 0;
    std::vector<std::shared_ptr<Material>> materials_;
    bool instanced_ = false;
    int lastDrawnFrame_ = -1;
};

}  // namespace engine
