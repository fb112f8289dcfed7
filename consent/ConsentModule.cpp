#include "consent/ConsentModule.h"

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
}

}  // namespace Consent
