#include "consent/AgeSignals.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/native/NativeInterface.h"

namespace Consent {

namespace {

struct State {
    std::mutex mutex;
    bool initialized = false;
    std::vector<std::string> targetLocales;
    std::shared_ptr<IAgeSignalsListener> listener;
    std::vector<Controllers::AgeCheck> checks;
    Controllers::CountrySource country;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::Controllers", &Controllers::ResetForTests);
    static State state;
    return state;
}
std::atomic<bool>& Supervised() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::Controllers", &Controllers::ResetForTests);
    static std::atomic<bool> supervised{false};
    return supervised;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::shared_ptr<IAgeSignalsListener> CurrentListener() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().listener;
}

// Only a device whose country is a target locale can be classed as supervised.
bool IsEligible() {
    Controllers::CountrySource source;
    std::vector<std::string> targets;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        source = S().country;
        targets = S().targetLocales;
    }
    std::optional<std::string> country =
        source ? source() : TivraPlatform::NativeInterface::GetCurrentLocaleID();
    if (!country || country->empty()) return false;
    const std::string wanted = Upper(*country);
    return std::any_of(targets.begin(), targets.end(),
                       [&](const std::string& target) { return Upper(target) == wanted; });
}

}  // namespace

const char* EnumName(AgeSignalUnknownReason reason) {
    switch (reason) {
        case AgeSignalUnknownReason::Unknown:
            return "Unknown";
        case AgeSignalUnknownReason::NotEligible:
            return "NotEligible";
        case AgeSignalUnknownReason::DeclinedSharing:
            return "DeclinedSharing";
        case AgeSignalUnknownReason::Declared:
            return "Declared";
        case AgeSignalUnknownReason::Other:
            return "Other";
    }
    return "Unknown";
}

const char* EnumName(AndroidAgeSignalStatus status) {
    switch (status) {
        case AndroidAgeSignalStatus::SUPERVISED:
            return "SUPERVISED";
        case AndroidAgeSignalStatus::SUPERVISED_APPROVAL_PENDING:
            return "SUPERVISED_APPROVAL_PENDING";
        case AndroidAgeSignalStatus::SUPERVISED_APPROVAL_DENIED:
            return "SUPERVISED_APPROVAL_DENIED";
        case AndroidAgeSignalStatus::CONSENT_NOT_GRANTED:
            return "CONSENT_NOT_GRANTED";
        case AndroidAgeSignalStatus::UNKNOWN:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

const char* EnumName(IOSAgeDeclaration declaration) {
    switch (declaration) {
        case IOSAgeDeclaration::SelfDeclared:
            return "SelfDeclared";
        case IOSAgeDeclaration::PaymentChecked:
            return "PaymentChecked";
        case IOSAgeDeclaration::GovernmentIDChecked:
            return "GovernmentIDChecked";
        case IOSAgeDeclaration::CheckedByOtherMethod:
            return "CheckedByOtherMethod";
        case IOSAgeDeclaration::GuardianDeclared:
            return "GuardianDeclared";
        case IOSAgeDeclaration::GuardianPaymentChecked:
            return "GuardianPaymentChecked";
        case IOSAgeDeclaration::GuardianGovernmentIDChecked:
            return "GuardianGovernmentIDChecked";
        case IOSAgeDeclaration::GuardianCheckedByOtherMethod:
            return "GuardianCheckedByOtherMethod";
        case IOSAgeDeclaration::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

void Controllers::Init() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().initialized = true;
}

bool Controllers::IsInitialized() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().initialized;
}

std::vector<std::string> Controllers::TargetLocales() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().targetLocales;
}

void Controllers::SetTargetLocales(std::vector<std::string> locales) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().targetLocales = std::move(locales);
}

void Controllers::SetListener(std::shared_ptr<IAgeSignalsListener> listener) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().listener = std::move(listener);
}

std::shared_ptr<IAgeSignalsListener> Controllers::Listener() {
    return CurrentListener();
}

void Controllers::CheckAge(int threshold1, std::optional<int> threshold2, std::optional<int> threshold3) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (S().listener) {
            S().checks.push_back(AgeCheck{threshold1, threshold2, threshold3});
            return;
        }
    }
    TivraModule::TivraLogger::LogWarning("Callback not registered. Call SetListener first.");
}

bool Controllers::IsSupervised() {
    return Supervised().load();
}

std::vector<Controllers::AgeCheck> Controllers::ChecksForTests() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().checks;
}

void Controllers::SetCountrySource(CountrySource source) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().country = std::move(source);
}

void Controllers::DeliverVerified() {
    if (auto listener = CurrentListener()) listener->OnVerified();
}

void Controllers::DeliverSupervised(int ageLower, int ageUpper, AndroidAgeSignalStatus androidStatus,
                                    IOSAgeDeclaration iosDeclaration) {
    auto listener = CurrentListener();
    if (!IsEligible()) {
        if (listener) listener->OnUnknown(AgeSignalUnknownReason::NotEligible);
        return;
    }
    Supervised().store(true);
    if (listener) listener->OnSupervised(ageLower, ageUpper, androidStatus, iosDeclaration);
}

void Controllers::DeliverUnknown(AgeSignalUnknownReason reason) {
    if (auto listener = CurrentListener()) listener->OnUnknown(reason);
}

void Controllers::DeliverError(const std::string& errorMessage) {
    if (auto listener = CurrentListener()) listener->OnError(errorMessage);
}

void Controllers::ResetForTests() {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().initialized = false;
        S().targetLocales.clear();
        S().listener.reset();
        S().checks.clear();
        S().country = nullptr;
    }
    Supervised().store(false);
}

}  // namespace Consent
