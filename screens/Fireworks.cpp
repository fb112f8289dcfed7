/*
 * Restarts a child particle system on demand and tints its material. A colour that cannot be
 * applied yet stays pending, and Play tries it again before emitting.
 */
#include "screens/Fireworks.h"

#include <memory>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Material.h"
#include "screens/ScreensModule.h"

namespace Screens {

Fireworks::Fireworks() {
    ScreensModule::Install();
}

engine::ParticleSystem* Fireworks::particleSystem() const {
    return GetComponentInChildren<engine::ParticleSystem>(true);
}

void Fireworks::Play() {
    // Counts requests, including those that find no particle system.
    ++playCount_;
    if (colorPending_) ApplyColor();
    engine::ParticleSystem* system = particleSystem();
    if (system == nullptr) return;
    // Live particles are cleared first, so a repeated Play starts from an empty burst.
    system->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
    system->Play();
}

void Fireworks::SetColor(engine::Color color) {
    color_ = color;
    hasColor_ = true;
    // Stays pending while the renderer or its material is absent.
    colorPending_ = !ApplyColor();
}

bool Fireworks::ApplyColor() {
    auto* renderer = GetComponentInChildren<engine::ParticleSystemRenderer>(true);
    if (renderer == nullptr) return false;
    std::shared_ptr<engine::Material> material = renderer->material();
    if (!material) return false;
    material->SetColor("_TintColor", color_);
    colorPending_ = false;
    return true;
}

}  // namespace Screens
