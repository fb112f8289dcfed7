/*
 * Runs the consent form through whichever implementation is installed and turns its outcome into
 * one UmpResult. ShowConsent and ShowConsentAgain both go through Run, which differs between them
 * in the call it awaits and in the message for an empty result. The result is raised on
 * OnChangeConsent before it goes back to the caller. An implementation has to be set with
 * SetUmpConsent first, otherwise the answer is NoInstance and no event is raised.
 */
#include "consent/UmpHelper.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Consent {

namespace {
std::shared_ptr<IUmpConsent>& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::UmpHelper", &UmpHelper::ResetForTests);
    static std::shared_ptr<IUmpConsent> consent;
    return consent;
}

engine::Task<UmpResult> Run(bool again) {
    // This local copy keeps the implementation alive while the form is open, even if another one
    // is installed or the holder is reset meanwhile.
    std::shared_ptr<IUmpConsent> consent = Current();
    if (!consent) co_return UmpResult{UmpStatusType::NoInstance, "IUmpConsent impl does not exist"};
    std::optional<UmpResult> result;
    try {
        // One await a branch: the compiler mishandles co_await inside a conditional expression.
        if (again)
            result = co_await consent->ShowAgain();
        else
            result = co_await consent->Show();
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
    }
    // An exception caught above leaves the result empty, so it ends as ShowError with the same
    // message as an implementation that returned nothing.
    if (!result)
        result = UmpResult{UmpStatusType::ShowError, again ? "umpConsent.ShowAgain() result is null"
                                                           : "umpConsent.Show() result is null"};
    // Guarded separately, so that a listener's exception is logged and the caller still gets the
    // result.
    try {
        UmpHelper::OnChangeConsent().Raise(*result);
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
    }
    co_return *result;
}
}  // namespace

bool UmpHelper::UmpImplemented() {
    return Current() != nullptr;
}

std::int32_t UmpHelper::SetUmpConsent(std::shared_ptr<IUmpConsent> consent) {
    if (TivraModule::Assertion::Check(consent != nullptr, "UmpHelper.SetUmpConsent consent is null") !=
        TivraModule::TivraConstants::Success)
        return TivraModule::TivraConstants::Fail;
    Current() = std::move(consent);
    return TivraModule::TivraConstants::Success;
}

std::shared_ptr<IUmpConsent> UmpHelper::UmpConsent() {
    return Current();
}

engine::Task<UmpResult> UmpHelper::ShowConsent() {
    return Run(false);
}

engine::Task<UmpResult> UmpHelper::ShowConsentAgain() {
    return Run(true);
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
    // Reached by a number outside the enumerators: a status cast from 42 reads "42".
    return std::to_string(static_cast<std::int32_t>(status));
}

TivraModule::AtomicEvent<UmpResult>& UmpHelper::OnChangeConsent() {
    // Allocated once and not freed, so the event stays usable while other statics are destroyed at
    // exit.
    static auto* event = new TivraModule::AtomicEvent<UmpResult>();
    return *event;
}

void UmpHelper::ResetForTests() {
    Current().reset();
    OnChangeConsent().Clear();
}

}  // namespace Consent
