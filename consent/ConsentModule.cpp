/*
 * Ties the consent component classes to the type names under which the template registry knows
 * them, so that window templates can carry them. Install has to run before a template that names
 * one of these types is built.
 */
#include "consent/ConsentModule.h"

#include "consent/ConsentLocalization.h"
#include "consent/ConsentWindows.h"
#include "consent/KVConsentBehaviour.h"
#include "engine/core/Template.h"

namespace Consent {

void ConsentModule::Install() {
    engine::TemplateRegistry::RegisterComponent<KVConsentBehaviour>("KVConsentBehaviour");
    engine::TemplateRegistry::RegisterComponent<ConsentEU>("ConsentEU");
    engine::TemplateRegistry::RegisterComponent<ConsentKR>("ConsentKR");
    engine::TemplateRegistry::RegisterComponent<ConsentWorld>("ConsentWorld");
    engine::TemplateRegistry::RegisterComponent<ConsentTargetingAds>("ConsentTargetingAds");
    engine::TemplateRegistry::RegisterComponent<FindAndLocalizeAllText>("FindAndLocalizeAllText");
    engine::TemplateRegistry::RegisterComponent<RichTextLinker>("RichTextLinker");
}

}  // namespace Consent
