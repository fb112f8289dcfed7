#include "consent/UmpHelper.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Consent {

namespace {
std::shared_ptr<IUmpConsent>& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::UmpHelper", &UmpHelper::ResetForTests);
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

std::string UmpStatusName(UmpStatusType status) {
    switch (status) {
        case UmpStatusType::NoInstance:
            return "NoInstance";
        case UmpStatusType::BeforeLoad:
            return "BeforeLoad";
        case UmpStatusType::UpdateError:
            return "UpdateError";
        case UmpStatusType::LoadError:
            return "LoadError";
        case UmpStatusType::ShowError:
            return "ShowError";
        case UmpStatusType::NotRequired:
            return "NotRequired";
        case UmpStatusType::Obtained:
            return "Obtained";
        case UmpStatusType::ReadyToShow:
            return "ReadyToShow";
        case UmpStatusType::Agreed:
            return "Agreed";
        case UmpStatusType::Rejected:
            return "Rejected";
    }
    return std::to_string(static_cast<std::int32_t>(status));
}

TivraModule::AtomicEvent<UmpResult>& UmpHelper::OnChangeConsent() {
    static auto* event = new TivraModule::AtomicEvent<UmpResult>();
    return *event;
}

void UmpHelper::ResetForTests() {
    Current().reset();
    OnChangeConsent().Clear();
}

}  // namespace Consent
