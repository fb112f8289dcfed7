#pragma once
// The holder of the UMP consent implementation the consent flow uses, the result codes of
// the consent step and the listeners told of every result.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/AtomicEvent.h"

namespace Consent {

enum class UmpStatusType : std::int32_t {
    NoInstance = 0,
    BeforeLoad = 1,
    UpdateError = 2,
    LoadError = 3,
    ShowError = 4,
    NotRequired = 5,
    Obtained = 6,
    ReadyToShow = 7,
    Agreed = 8,
    Rejected = 9
};
std::string UmpStatusName(UmpStatusType status);

struct UmpResult {
    UmpStatusType status = UmpStatusType::NoInstance;
    std::string message;
};

// What the consent step asks of a consent-management implementation; no result means the
// operation failed inside.
class IUmpConsent {
  public:
    virtual ~IUmpConsent() = default;
    virtual engine::Task<std::optional<UmpResult>> Show() = 0;
    virtual engine::Task<std::optional<UmpResult>> ShowAgain() = 0;
};

class UmpHelper {
  public:
    // Told of every result of ShowConsent and ShowConsentAgain (not NoInstance), in the
    // order the listeners were added.
    static TivraModule::AtomicEvent<UmpResult>& OnChangeConsent();

    static bool UmpImplemented();
    // Null is reported as an assertion, answers Fail and keeps the one installed.
    static std::int32_t SetUmpConsent(std::shared_ptr<IUmpConsent> consent);
    static std::shared_ptr<IUmpConsent> UmpConsent();

    // The consent step at start-up, and the form asked again from the settings.
    static engine::Task<UmpResult> ShowConsent();
    static engine::Task<UmpResult> ShowConsentAgain();

    static void ResetForTests();
};

}  // namespace Consent
