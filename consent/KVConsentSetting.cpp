/*
 * Reads the product settings from JSON text into plain strings and tells whether each of them was
 * filled; a field that is missing or holds another type stays empty, and DidFillEverything then
 * answers false.
 */
#include "consent/KVConsentSetting.h"

#include <nlohmann/json.hpp>

#include "foundation/diagnostics/TivraLogger.h"

namespace Consent {

bool KVConsentSetting::DidFillEverything() const {
    for (const std::string* field :
         {&companyDisplayName, &termsOfServiceURL, &privacyPolicyURL, &advertisingPartnersURL,
          &emailAddressForCRM, &termsOfServiceKRURL, &privacyPolicyKRURL})
        if (field->empty()) return false;
    return true;
}

KVConsentSetting KVConsentSetting::FromJson(const std::string& text) {
    KVConsentSetting setting;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // either, so both cases end in the warning below.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        TivraModule::TivraLogger::LogWarning("KVConsentSetting: the settings asset is not a JSON object");
        return setting;
    }
    auto read = [&](const char* key, std::string& field) {
        auto at = json.find(key);
        // A number or null is skipped here, where converting it to a string would throw.
        if (at != json.end() && at->is_string()) field = at->get<std::string>();
    };
    read("companyDisplayName", setting.companyDisplayName);
    read("termsOfServiceURL", setting.termsOfServiceURL);
    read("privacyPolicyURL", setting.privacyPolicyURL);
    read("advertisingPartnersURL", setting.advertisingPartnersURL);
    read("emailAddressForCRM", setting.emailAddressForCRM);
    read("termsOfServiceKRURL", setting.termsOfServiceKRURL);
    read("privacyPolicyKRURL", setting.privacyPolicyKRURL);
    return setting;
}

}  // namespace Consent
