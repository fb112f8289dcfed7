/*
 * Drives a particle burst whose textures and tint are set on the renderers' materials. Properties
 * supply the sprite names, Awake turns them into textures, and Play restarts the particle system.
 * A colour that finds no material is held as pending, and Play tries it again before the burst.
 */
#include "presentation/effects/Fireworks.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/tasks/Awaitables.h"
#include "presentation/effects/EffectSprites.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

Fireworks::Fireworks() {
    EffectsModule::RegisterTypes();
}

void Fireworks::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    sparkSprite_ = properties.GetString("sparkSprite", sparkSprite_);
    glitterSprite_ = properties.GetString("glitterSprite", glitterSprite_);
}

void Fireworks::Awake() {
    // Each renderer draws its own copy of the material with the art named for it.
    for (auto* renderer : GetComponentsInChildren<engine::ParticleSystemRenderer>(true)) {
        // The root's renderer takes the spark name and renderers on child objects take the glitter
        // name; an empty name leaves the material's texture alone.
        const std::string& name = renderer->gameObject() == gameObject() ? sparkSprite_ : glitterSprite_;
        if (name.empty()) continue;
        auto sprite = engine::SpriteLibrary::Find(name);
        // RegisterTypes does not register the art, so the library may lack it and the painted
        // sprite is fetched directly.
        if (!sprite) sprite = EffectSprites::Get(name);
        auto material = renderer->material();
        if (sprite && material) material->SetMainTexture(sprite->texture());
    }
}

engine::ParticleSystem* Fireworks::particleSystem() const {
    return GetComponentInChildren<engine::ParticleSystem>(true);
}

void Fireworks::Play() {
    ++playCount_;
    if (colorPending_) ApplyColor();
    engine::ParticleSystem* system = particleSystem();
    if (system == nullptr) return;
    system->Stop(true, engine::ParticleStopBehavior::StopEmitting);
    system->Play(true);
}

void Fireworks::Stop() {
    if (engine::ParticleSystem* system = particleSystem())
        system->Stop(true, engine::ParticleStopBehavior::StopEmitting);
}

engine::Task<void> Fireworks::ResetAsync() {
    // The object may be destroyed during the wait, so it is reached only through this checked
    // reference afterwards.
    engine::Ref<Fireworks> self(this);
    co_await engine::Delay(1.1);
    if (self) self->Stop();
}

void Fireworks::SetColor(engine::Color color) {
    color_ = color;
    hasColor_ = true;
    colorPending_ = !ApplyColor();
}

bool Fireworks::ApplyColor() {
    engine::ParticleSystem* system = particleSystem();
    auto* renderer = system != nullptr ? system->GetComponent<engine::ParticleSystemRenderer>() : nullptr;
    // With no renderer beside the system, the first one found in the hierarchy is tinted instead.
    if (renderer == nullptr) renderer = GetComponentInChildren<engine::ParticleSystemRenderer>(true);
    if (renderer == nullptr) return false;
    std::shared_ptr<engine::Material> material = renderer->material();
    if (!material) return false;
    material->SetColor("_TintColor", color_);
    colorPending_ = false;
    return true;
}

}  // namespace Screens
