#pragma once
// The holder of the UMP consent implementation the consent flow uses.
#include <memory>

namespace Consent {

class IUmpConsent {
  public:
    virtual ~IUmpConsent() = default;
};

// Google UMP's consent form. Stand-in: nothing is shown on this machine.
class AdMobUmpConsent final : public IUmpConsent {};

class UmpHelper {
  public:
    // Null is reported as an assertion and changes nothing.
    static void SetUmpConsent(std::shared_ptr<IUmpConsent> consent);
    static std::shared_ptr<IUmpConsent> UmpConsent();
    static void ResetForTests();
};

}  // namespace Consent
