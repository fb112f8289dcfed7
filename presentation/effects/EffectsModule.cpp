/*
 * Registers the effect components under the names used in templates and by the pool, then the
 * sprites painted for them. The types go in once per process, while the art goes in again on each
 * Install. Effects call the type half from their constructors, so one created directly in code
 * also finds the engine modules and pool entries in place.
 */
#include "presentation/effects/EffectsModule.h"

#include "engine/core/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/UiModule.h"
#include "presentation/effects/AnimateRocking.h"
#include "presentation/effects/AnimateScaleUpAndDown.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/ButtonScaleUp.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/effects/EffectSprites.h"
#include "presentation/effects/Fireworks.h"
#include "presentation/effects/HexaPuddingAnimation.h"
#include "presentation/effects/PopCoin.h"
#include "presentation/effects/PopCombo.h"
#include "presentation/effects/PopScore.h"
#include "presentation/effects/Shining.h"

namespace Screens {

void EffectsModule::Install() {
    RegisterTypes();
    EffectSprites::Register();
}

void EffectsModule::RegisterTypes() {
    static bool installed = false;
    if (installed) return;
    // Set before the registrations, so a nested call, such as from the constructor of an effect
    // created meanwhile, returns at once instead of starting over.
    installed = true;
    // The UI and particle modules go first, ahead of the effects that build on their components.
    engine::UiModule::Install();
    engine::ParticleSystem::Install();
    engine::TemplateRegistry::RegisterComponent<CountAnimation>("CountAnimation");
    engine::TemplateRegistry::RegisterComponent<AnimateRocking>("AnimateRocking");
    engine::TemplateRegistry::RegisterComponent<Shining>("Shining");
    engine::TemplateRegistry::RegisterComponent<AnimateScaleUpAndDown>("AnimateScaleUpAndDown");
    engine::TemplateRegistry::RegisterComponent<HexaPuddingAnimation>("HexaPuddingAnimation");
    engine::TemplateRegistry::RegisterComponent<ButtonScaleUp>("ButtonScaleUp");
    // The pooled ones, under the names the callers take them by.
    TivraModule::Recycler::EnsureRegistered();
    TivraModule::Recycler::RegisterTemplateType<PopScore>("PopScore");
    TivraModule::Recycler::RegisterTemplateType<PopCombo>("PopCombo");
    TivraModule::Recycler::RegisterTemplateType<PopCoin>("PopCoin");
    TivraModule::Recycler::RegisterTemplateType<BandLucky7>("BandLucky7");
    TivraModule::Recycler::RegisterTemplateType<Fireworks>("Fireworks");
}

}  // namespace Screens
