#include "consent/ConsentModule.h"

#include "consent/KVConsentBehaviour.h"
#include "engine/core/Template.h"

namespace Consent {

void ConsentModule::Install() {
    engine::TemplateRegistry::RegisterComponent<KVConsentBehaviour>("KVConsentBehaviour");
}

}  // namespace Consent
