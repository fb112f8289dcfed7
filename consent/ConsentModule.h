#pragma once
// The consent subsystem's template types: the consent component the "KVConsent" template
// carries.
namespace Consent {

class ConsentModule {
  public:
    static void Install();
};

}  // namespace Consent
