#pragma once
// The holder of the UMP consent implementation the consent flow uses.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/diagnostics/AtomicEvent.h"

namespace Consent {

class IUmpConsent {
  public:
    virtual ~IUmpConsent() = default;
};

// Google UMP's consent form. Stand-in: nothing is shown on this machine.
class AdMobUmpConsent final : public IUmpConsent {};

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

class UmpHelper {
  public:
    // Raised at the end of every consent step with its result. Nothing raises it until the
    // consent subsystem's adapter does; tests raise it.
    static TivraModule::AtomicEvent<UmpResult>& OnChangeConsent();
    // Null is reported as an assertion and changes nothing.
    static void SetUmpConsent(std::shared_ptr<IUmpConsent> consent);
    static std::shared_ptr<IUmpConsent> UmpConsent();
    static void ResetForTests();
};

}  // namespace Consent
