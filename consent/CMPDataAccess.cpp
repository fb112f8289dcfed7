/*
 * Answers consent questions from values in device storage. Each getter names a key and a default,
 * Int or Text hands both to NativeDataStore, and Guarded turns an exception on the way into a
 * logged warning and an empty result. The yes/no answers and the diagnostic text are built from
 * the getters, not from the store, so they inherit that handling. No state is kept between calls.
 */
#include "consent/CMPDataAccess.h"

#include <fmt/format.h>

#include <exception>

#include "consent/NativeDataStore.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Consent {

namespace {

// The return type follows the callable, so the empty braces below become 0, false or an empty
// string. Only exceptions derived from std::exception are caught; anything else reaches the
// caller.
template <typename F>
auto Guarded(F read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning(failure.what());
        return {};
    }
}

// The default goes to the store only. If the read throws, the answer is 0 even where the getter
// passed -1, so 0 can mean a stored 0 or a failed read.
std::int32_t Int(const char* key, std::int32_t defaultValue) {
    return Guarded([&] { return NativeDataStore::GetInt(key, defaultValue); });
}

// Capturing by reference works because Guarded runs the lambda before it returns, while a
// temporary key is still alive.
std::string Text(const std::string& key, const std::string& defaultValue = {}) {
    return Guarded([&] { return NativeDataStore::GetString(key, defaultValue); });
}

}  // namespace

std::int32_t CMPDataAccess::GetCmpSdkID() {
    return Int("IABTCF_CmpSdkID", -1);
}
std::int32_t CMPDataAccess::GetCmpSdkVersion() {
    return Int("IABTCF_CmpSdkVersion", -1);
}
std::int32_t CMPDataAccess::GetPolicyVersion() {
    return Int("IABTCF_PolicyVersion", -1);
}
std::int32_t CMPDataAccess::GetGDPRApplicability() {
    return Int("IABTCF_gdprApplies", -1);
}
// A failed read gives an empty string here, not "AA".
std::string CMPDataAccess::GetPublisherCC() {
    return Text("IABTCF_PublisherCC", "AA");
}
std::int32_t CMPDataAccess::GetPurposeOneTreatment() {
    return Int("IABTCF_PurposeOneTreatment", 0);
}
std::int32_t CMPDataAccess::GetUseNonStandardTexts() {
    return Int("IABTCF_UseNonStandardTexts", 0);
}
std::string CMPDataAccess::GetTCString() {
    return Text("IABTCF_TCString");
}
std::string CMPDataAccess::GetVendorConsents() {
    return Text("IABTCF_VendorConsents");
}
std::string CMPDataAccess::GetVendorLegitimateInterests() {
    return Text("IABTCF_VendorLegitimateInterests");
}
std::string CMPDataAccess::GetPurposeConsents() {
    return Text("IABTCF_PurposeConsents");
}
std::string CMPDataAccess::GetPurposeLegitimateInterests() {
    return Text("IABTCF_PurposeLegitimateInterests");
}
std::string CMPDataAccess::GetSpecialFeaturesOptIns() {
    return Text("IABTCF_SpecialFeaturesOptIns");
}
// The id is joined to the key without padding or a range check: 7 reads
// "IABTCF_PublisherRestrictions7".
std::string CMPDataAccess::GetPublisherRestrictions(std::int32_t id) {
    return Text(fmt::format("IABTCF_PublisherRestrictions{}", id));
}
std::string CMPDataAccess::GetPublisherConsent() {
    return Text("IABTCF_PublisherConsent");
}
std::string CMPDataAccess::GetPublisherLegitimateInterests() {
    return Text("IABTCF_PublisherLegitimateInterests");
}
std::string CMPDataAccess::GetPublisherCustomPurposesConsents() {
    return Text("IABTCF_PublisherCustomPurposesConsents");
}
std::string CMPDataAccess::GetPublisherCustomPurposesLegitimateInterests() {
    return Text("IABTCF_PublisherCustomPurposesLegitimateInterests");
}

// "1011" gives true and "0111" gives false. The empty test must come first, since front() on an
// empty string is undefined; a failed read arrives as empty and so counts as not consented.
bool CMPDataAccess::IsAgreedReadFromPurposeConsent() {
    return Guarded([] {
        const std::string purposes = GetPurposeConsents();
        return !purposes.empty() && purposes.front() == '1';
    });
}

// Tests length alone: "00" gives true and "1" gives false, whatever the characters say.
bool CMPDataAccess::IsAgreed() {
    return Guarded([] { return GetVendorConsents().size() > 1; });
}

// A getter that fails leaves 0 or nothing on its own line and the others still print. The outer
// guard covers the building of the text itself; if that throws, the whole result is empty.
std::string CMPDataAccess::GetHumanReadableTCString() {
    return Guarded([] {
        std::string text;
        auto line = [&](const std::string& content) {
            text += content;
            text += '\n';
        };
        line(fmt::format("IABTCF_CmpSdkID: {}", GetCmpSdkID()));
        line(fmt::format("IABTCF_CmpSdkVersion: {}", GetCmpSdkVersion()));
        line(fmt::format("IABTCF_PolicyVersion: {}", GetPolicyVersion()));
        line(fmt::format("IABTCF_gdprApplies: {}", GetGDPRApplicability()));
        line("IABTCF_PublisherCC: " + GetPublisherCC());
        line(fmt::format("IABTCF_PurposeOneTreatment: {}", GetPurposeOneTreatment()));
        line(fmt::format("IABTCF_UseNonStandardTexts: {}", GetUseNonStandardTexts()));
        line("IABTCF_TCString: " + GetTCString());
        line("IABTCF_VendorConsents: " + GetVendorConsents());
        line("IABTCF_VendorLegitimateInterests: " + GetVendorLegitimateInterests());
        line("IABTCF_PurposeConsents: " + GetPurposeConsents());
        line("IABTCF_PurposeLegitimateInterests: " + GetPurposeLegitimateInterests());
        line("IABTCF_SpecialFeaturesOptIns: " + GetSpecialFeaturesOptIns());
        // Purpose id 0 is never written by a TCF platform, so this line stays empty.
        line("IABTCF_PublisherRestrictions: " + GetPublisherRestrictions(0));
        line("IABTCF_PublisherConsent: " + GetPublisherConsent());
        line("IABTCF_PublisherLegitimateInterests: " + GetPublisherLegitimateInterests());
        line("IABTCF_PublisherCustomPurposesConsents: " + GetPublisherCustomPurposesConsents());
        line("IABTCF_PublisherCustomPurposesLegitimateInterests: " +
             GetPublisherCustomPurposesLegitimateInterests());
        return text;
    });
}

}  // namespace Consent
