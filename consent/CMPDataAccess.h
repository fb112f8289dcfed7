#pragma once
// Reads the IAB TCF v2 values a consent platform stores on the device, afresh on every call.
// A failing read logs a warning and answers the zero value of its type (0, 0.0, no text).
#include <cstdint>
#include <string>

namespace Consent {

class CMPDataAccess {
  public:
    static std::int32_t GetCmpSdkID();
    static std::int32_t GetCmpSdkVersion();
    static std::int32_t GetPolicyVersion();
    static std::int32_t GetGDPRApplicability();
    static std::string GetPublisherCC();
    static std::int32_t GetPurposeOneTreatment();
    static std::int32_t GetUseNonStandardTexts();
    static std::string GetTCString();
    static std::string GetVendorConsents();
    static std::string GetVendorLegitimateInterests();
    static std::string GetPurposeConsents();
    static std::string GetPurposeLegitimateInterests();
    static std::string GetSpecialFeaturesOptIns();
    static std::string GetPublisherRestrictions(std::int32_t id);
    static std::string GetPublisherConsent();
    static std::string GetPublisherLegitimateInterests();
    static std::string GetPublisherCustomPurposesConsents();
    static std::string GetPublisherCustomPurposesLegitimateInterests();

    // Purpose 1 (storing and accessing information on the device) consented: the first
    // character of the purpose consents is '1'.
    static bool IsAgreedReadFromPurposeConsent();
    [[deprecated("not accurate: use IsAgreedReadFromPurposeConsent")]] static bool IsAgreed();

    // One line per value, for diagnostics.
    static std::string GetHumanReadableTCString();
};

}  // namespace Consent
