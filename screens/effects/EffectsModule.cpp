#include "screens/effects/EffectsModule.h"

#include "engine/core/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/UiModule.h"
#include "screens/effects/AnimateRocking.h"
#include "screens/effects/AnimateScaleUpAndDown.h"
#include "screens/effects/BandLucky7.h"
#include "screens/effects/ButtonScaleUp.h"
#include "screens/effects/CountAnimation.h"
#include "screens/effects/EffectSprites.h"
#include "screens/effects/Fireworks.h"
#include "screens/effects/HexaPuddingAnimation.h"
#include "screens/effects/PopCoin.h"
#include "screens/effects/PopCombo.h"
#include "screens/effects/PopScore.h"
#include "screens/effects/Shining.h"

namespace Screens {

void EffectsModule::Install() {
    RegisterTypes();
    EffectSprites::Register();
}

void EffectsModule::RegisterTypes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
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
