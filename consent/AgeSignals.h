#pragma once
// The age-signal check: a native bridge asked for the user's age status, whose answer
// arrives later on a registered listener, from any thread. Stand-in: no answer arrives
// unless a test delivers one (from any thread) through the Deliver functions.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Consent {

enum class AgeSignalUnknownReason { Unknown, NotEligible, DeclinedSharing, Declared, Other };
enum class AndroidAgeSignalStatus {
    SUPERVISED = 0,
    SUPERVISED_APPROVAL_PENDING = 1,
    SUPERVISED_APPROVAL_DENIED = 2,
    CONSENT_NOT_GRANTED = 3,
    UNKNOWN = 4
};
enum class IOSAgeDeclaration {
    SelfDeclared = 0,
    PaymentChecked = 1,
    GovernmentIDChecked = 2,
    CheckedByOtherMethod = 3,
    GuardianDeclared = 4,
    GuardianPaymentChecked = 5,
    GuardianGovernmentIDChecked = 6,
    GuardianCheckedByOtherMethod = 7,
    Unknown = 8
};
const char* EnumName(AgeSignalUnknownReason reason);
const char* EnumName(AndroidAgeSignalStatus status);
const char* EnumName(IOSAgeDeclaration declaration);

class IAgeSignalsListener {
  public:
    virtual ~IAgeSignalsListener() = default;
    virtual void OnVerified() = 0;
    virtual void OnSupervised(int ageLower, int ageUpper, AndroidAgeSignalStatus androidStatus,
                              IOSAgeDeclaration iosDeclaration) = 0;
    virtual void OnUnknown(AgeSignalUnknownReason reason) = 0;
    virtual void OnError(const std::string& errorMessage) = 0;
};

class Controllers {
  public:
    using CountrySource = std::function<std::optional<std::string>()>;

    // Makes the bridge for the current activity (nothing native on this machine).
    static void Init();
    static bool IsInitialized();
    static std::vector<std::string> TargetLocales();
    static void SetTargetLocales(std::vector<std::string> locales);
    static void SetListener(std::shared_ptr<IAgeSignalsListener> listener);
    static std::shared_ptr<IAgeSignalsListener> Listener();
    // Returns at once; without a listener only logs a warning.
    static void CheckAge(int threshold1, std::optional<int> threshold2 = std::nullopt,
                         std::optional<int> threshold3 = std::nullopt);
    // Set from the callback's thread, read on the main thread.
    static bool IsSupervised();

    // The checks asked for, in order: thresholds as given.
    struct AgeCheck {
        int threshold1 = 0;
        std::optional<int> threshold2;
        std::optional<int> threshold3;
    };
    static std::vector<AgeCheck> ChecksForTests();
    // The device's country (the native locale id unless a test sets its own source).
    static void SetCountrySource(CountrySource source);

    // The bridge's answers, as they would arrive from the native callback (any thread).
    static void DeliverVerified();
    static void DeliverSupervised(int ageLower, int ageUpper, AndroidAgeSignalStatus androidStatus,
                                  IOSAgeDeclaration iosDeclaration);
    static void DeliverUnknown(AgeSignalUnknownReason reason);
    static void DeliverError(const std::string& errorMessage);

    static void ResetForTests();
};

}  // namespace Consent
