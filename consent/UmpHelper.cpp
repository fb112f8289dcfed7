#include "consent/UmpHelper.h"

#include <utility>

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Consent {

namespace {
std::shared_ptr<IUmpConsent>& Current() {
    static std::shared_ptr<IUmpConsent> consent;
    return consent;
}
}  // namespace

void UmpHelper::SetUmpConsent(std::shared_ptr<IUmpConsent> consent) {
    if (TivraModule::Assertion::Check(consent != nullptr, "UmpHelper.SetUmpConsent consent is null") !=
        TivraModule::TivraConstants::Success)
        return;
    Current() = std::move(consent);
}

std::shared_ptr<IUmpConsent> UmpHelper::UmpConsent() {
    return Current();
}

void UmpHelper::ResetForTests() {
    Current().reset();
}

}  // namespace Consent
