#pragma once
// The consent steps' product settings: the company name shown to the player and the pages
// and address every step links to. Packaged as the asset named after the company.
#include <string>

namespace Consent {

struct KVConsentSetting {
    std::string companyDisplayName;
    std::string termsOfServiceURL;
    std::string privacyPolicyURL;
    std::string advertisingPartnersURL;
    std::string emailAddressForCRM;
    std::string termsOfServiceKRURL;
    std::string privacyPolicyKRURL;

    bool DidFillEverything() const;

    // From the asset's JSON text; fields it lacks (or all, for text that is not an object,
    // reported) stay empty.
    static KVConsentSetting FromJson(const std::string& text);
};

}  // namespace Consent
