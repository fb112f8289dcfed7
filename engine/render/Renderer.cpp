/*
 * Keeps a renderer's sorting values and materials and ties it to the render system: enabling
 * registers it, disabling or destroying it unregisters it. The instanced_ flag records whether the
 * first material is already this renderer's own, which decides whether material() must copy it.
 */
#include "engine/render/Renderer.h"

#include "engine/core/TemplateProperties.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayer.h"

namespace engine {

Renderer::Renderer() = default;

Renderer::~Renderer() {
    RenderSystem::UnregisterRenderer(this);
}

std::string Renderer::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID_);
}

void Renderer::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

// Replaces the first slot and leaves further materials alone. Clearing the flag makes the next
// material() call copy the new one instead of handing out the shared object.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_.front() = std::move(material);
    instanced_ = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    instanced_ = false;
}

// The copy takes the first slot, so sharedMaterial() returns it from then on. "Wood" becomes "Wood
// (Instance)" on the first call, and later calls return that same object.
std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty() || !materials_.front()) return nullptr;
    if (!instanced_) {
        auto copy = Material::Copy(*materials_.front());
        copy->SetName(materials_.front()->GetName() + " (Instance)");
        materials_.front() = std::move(copy);
        instanced_ = true;
    }
    return materials_.front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterial(std::move(material));
    // Must follow the call above, which clears the flag; the given material counts as the
    // renderer's own and is not copied.
    instanced_ = true;
}

// Properties that are absent leave their current values in place. A layer name that isn't known
// falls back to id 0.
void Renderer::ReadProperties(const TemplateProperties& properties) {
    sortingOrder_ = properties.Get<int>("sortingOrder", sortingOrder_);
    if (properties.Has("sortingLayer")) SetSortingLayerName(properties.GetString("sortingLayer"));
    if (properties.Has("material"))
        SetSharedMaterial(std::make_shared<Material>(properties.GetString("material")));
}

void Renderer::OnEnable() {
    RenderSystem::RegisterRenderer(this);
}

void Renderer::OnDisable() {
    RenderSystem::UnregisterRenderer(this);
}

}  // namespace engine
