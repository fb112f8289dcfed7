// Platform: consent answers, the consent country list, and the revenue counters.
#include <algorithm>

#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformState.h"
#include "platform/native/NativeInterface.h"

namespace TivraPlatform {
namespace {

using detail::PlatformS;
using engine::PlayerPrefs;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// GetConsentAgree compares stored answers with this exact text, so changing it would make every
// answer already saved as "yes" read as not agreed. The "no" is stored too, rather than left out,
// because the mere presence of a key shows that the question was answered.
constexpr const char* kYes = "yes";
constexpr const char* kNo = "no";
// The invariant culture's general date-time form.
constexpr const char* kAgreedTimePattern = "MM/dd/yyyy HH:mm:ss";

// Text for log lines only; the stored answers use kYes and kNo.
const char* Flag(bool value) {
    return value ? "True" : "False";
}

// A key that was never written reads as 0, while a read that fails gives TivraConstants::Fail. The
// name goes to the guard and the key to the preferences, so the two can differ.
std::int32_t GetIntCounter(const char* name, const char* key) {
    return GuardRun(GuardStyle::ProfiledPlatform, name, TivraConstants::Fail,
                    [&] { return PlayerPrefs::GetInt(key, 0); });
}

// Replaces the stored value and adds nothing to it. To count one more purchase after 3, the caller
// reads 3 and writes 4.
void SetIntCounter(const char* name, const char* key, std::int32_t value) {
    GuardRun(GuardStyle::ProfiledPlatform, name, [&] {
        PlayerPrefs::SetInt(key, value);
        PlayerPrefs::Save();
    });
}

// Same as the integer reader, but a failed read gives FailFloat; a missing key still gives 0.
float GetFloatCounter(const char* name, const char* key) {
    return GuardRun(GuardStyle::ProfiledPlatform, name, TivraConstants::FailFloat,
                    [&] { return PlayerPrefs::GetFloat(key, 0.0f); });
}

void SetFloatCounter(const char* name, const char* key, float value) {
    GuardRun(GuardStyle::ProfiledPlatform, name, [&] {
        PlayerPrefs::SetFloat(key, value);
        PlayerPrefs::Save();
    });
}

}  // namespace

// Reads the current answer after carrying over an agreement stored under either deprecated key.
// With GDPR_Agreed at 1 and no TOS_Agreed, it stores "yes", sets both deprecated keys to 1 and
// returns true. With neither deprecated key at 1 it writes nothing and returns false, so the
// question still counts as unanswered.
bool Platform::IsTOSAgreed() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsTOSAgreed", false, [] {
        const std::string tosKey = ConsentKey(CONSENT::TOS_Agreed);
        const std::string gdprKey = ConsentKey(CONSENT_DEPRECATED::GDPR_Agreed);
        const std::string termsKey = ConsentKey(CONSENT_DEPRECATED::KV_TermsAgree);
        // Only while no answer is stored: a later "no" must never be turned back into "yes".
        if (!PlayerPrefs::HasKey(tosKey) &&
            (PlayerPrefs::GetInt(gdprKey, 0) == 1 || PlayerPrefs::GetInt(termsKey, 0) == 1)) {
            PlayerPrefs::SetString(tosKey, kYes);
            PlayerPrefs::SetInt(gdprKey, 1);
            PlayerPrefs::SetInt(termsKey, 1);
            PlayerPrefs::Save();
        }
        // Goes through the ordinary reader, so a carried-over "yes" and one given directly are
        // judged by the same comparison. The listeners are not told here; InitConsent does that
        // with the value returned.
        return GetConsentAgree(CONSENT::TOS_Agreed);
    });
}

void Platform::SetTOSAgreed(bool value) {
    SetConsentAgree(CONSENT::TOS_Agreed, value);
}

bool Platform::IsTargetingAdsAgreed() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsTargetingAdsAgreed", false,
                    [] { return GetConsentAgree(CONSENT::Targeting_Ads_Agreed); });
}

void Platform::SetTargetingAdsAgreed(bool value) {
    SetConsentAgree(CONSENT::Targeting_Ads_Agreed, value);
}

// True after either answer, since SetConsentAgree stores "no" as well as "yes". Use it to decide
// whether the question was put, and IsTargetingAdsAgreed for what was answered.
bool Platform::IsShownTargetingAdsAgreed() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsShownTargetingAdsAgreed", false,
                    [] { return PlayerPrefs::HasKey(ConsentKey(CONSENT::Targeting_Ads_Agreed)); });
}

// Empty while there is no agreement, and again after a refusal, because SetConsentAgree then
// deletes the time.
std::string Platform::GetTargetingAdsAgreedTime() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetTargetingAdsAgreedTime",
                    [] { return PlayerPrefs::GetString(TargetingAdsAgreedTimeKey, ""); });
}

// A missing answer, a "no" and a failed read all come back as false, so callers can treat false as
// no permission but not as proof of a refusal.
bool Platform::GetConsentAgree(CONSENT type) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetConsentAgree", false,
                    [&] { return PlayerPrefs::GetString(ConsentKey(type), "") == kYes; });
}

// The answer is saved before the listeners run, so a listener that calls GetConsentAgree already
// sees the new value. The agreement time is kept for Targeting_Ads_Agreed only.
std::int32_t Platform::SetConsentAgree(CONSENT type, bool isAgree) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetConsentAgree", TivraConstants::Fail, [&] {
        PlayerPrefs::SetString(ConsentKey(type), isAgree ? kYes : kNo);
        PlayerPrefs::Save();
        if (type == CONSENT::Targeting_Ads_Agreed) {
            const bool hasTime = PlayerPrefs::HasKey(TargetingAdsAgreedTimeKey);
            // A repeated "yes" keeps the first time. The sequence yes, yes, no, yes stores a time,
            // leaves it, deletes it, then stores a new one.
            if (isAgree && !hasTime) {
                // Written with Now, not the UtcNow that PlatformContext uses for its dates, and
                // the pattern puts the month before the day and carries no time zone.
                PlayerPrefs::SetString(TargetingAdsAgreedTimeKey,
                                       TivraModule::DateTime::Now().ToString(kAgreedTimePattern));
                PlayerPrefs::Save();
            } else if (!isAgree && hasTime) {
                PlayerPrefs::DeleteKey(TargetingAdsAgreedTimeKey);
                PlayerPrefs::Save();
            }
        }
        engine::Console::Log(std::string("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::GDPRAgree : ") +
                             Flag(isAgree));
        // Its result is dropped: Success from this method speaks for the stored answer, not for
        // what the listeners did.
        InvokeOnChangeConsentAgree(type, isAgree);
        return TivraConstants::Success;
    });
}

std::int32_t Platform::InvokeOnChangeConsentAgree(CONSENT type, bool isAgree) {
    return GuardRun(GuardStyle::ProfiledPlatform, "InvokeOnChangeConsentAgree", TivraConstants::Fail, [&] {
        PlatformS().onChangeConsentAgreeEvents.Traverse([&](const auto& entry) {
            if (entry.handler) entry.handler(type, isAgree);
        });
        return TivraConstants::Success;
    });
}

// Replays the stored answers to the listeners at start-up, terms first and then ads. It stores no
// new answer of its own, though IsTOSAgreed may carry over an old one, which is why that call
// comes before the first traversal.
std::int32_t Platform::InitConsent() {
    return GuardRun(GuardStyle::ProfiledPlatform, "InitConsent", TivraConstants::Fail, [] {
        const bool tos = IsTOSAgreed();
        engine::Console::Log(std::string("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::IsTOSAgreed: ") +
                             Flag(tos));
        PlatformS().onChangeConsentAgreeEvents.Traverse([&](const auto& entry) {
            if (entry.handler) entry.handler(CONSENT::TOS_Agreed, tos);
        });
        // With no code given, the device's country decides. Outside the consent countries the
        // listeners hear nothing about ads here; inside them they hear false even when the
        // question was never answered.
        if (IsNeedTargetingAdsAgree(std::nullopt)) {
            const bool ads = IsTargetingAdsAgreed();
            engine::Console::Log(
                std::string("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::IsTargetingAdsAgreed: ") +
                Flag(ads));
            PlatformS().onChangeConsentAgreeEvents.Traverse([&](const auto& entry) {
                if (entry.handler) entry.handler(CONSENT::Targeting_Ads_Agreed, ads);
            });
        }
        return TivraConstants::Success;
    });
}

// The caller must keep the token, as RemoveOnChangeConsentAgree finds the listener by it.
ListenerToken Platform::AddOnChangeConsentAgree(OnChangeConsentAgreeEvent listener, std::string className,
                                                std::string methodName) {
    return PlatformS().onChangeConsentAgreeEvents.Add(std::move(listener), std::move(className),
                                                      std::move(methodName));
}

bool Platform::RemoveOnChangeConsentAgree(ListenerToken token) {
    return PlatformS().onChangeConsentAgreeEvents.Remove(token);
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. IsEU searches it, so an entry added here also makes the ads question necessary for that
// country.
const std::vector<std::string>& Platform::ConsentCountries() {
    // The 27 members of the European Union, the United Kingdom and Brazil.
    static const std::vector<std::string> countries = {
        "BE", "FR", "IT", "LU", "NL", "DE", "DK", "IE", "GB", "GR", "PT", "ES", "AT", "FI", "SE",
        "HU", "CY", "CZ", "EE", "LV", "LT", "MT", "PL", "SK", "SI", "BG", "RO", "HR", "BR"};
    return countries;
}

bool Platform::IsEU(const std::optional<std::string>& countryCode) {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsEU", false, [&] {
        // Only an absent code asks the device; an empty one is taken as given and answers false on
        // the next line. "BR" gives true although Brazil is outside the Union, and "US" gives
        // false.
        std::optional<std::string> code = countryCode ? countryCode : NativeInterface::GetCurrentLocaleID();
        if (!code || code->empty()) return false;
        const auto& list = ConsentCountries();
        return std::find(list.begin(), list.end(), *code) != list.end();
    });
}

// The single place that ties the ads question to a country; changing the rule here leaves IsEU as
// it is.
bool Platform::IsNeedTargetingAdsAgree(const std::optional<std::string>& countryCode) {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsNeedTargetingAdsAgree", false,
                    [&] { return IsEU(countryCode); });
}

// Passes the answer on to the subscribers and writes nothing to the preferences, so a subscriber
// that must remember it has to store it.
std::int32_t Platform::SetATTAgree(bool isAgree) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetATTAgree", TivraConstants::Fail, [&] {
        engine::Console::Log(std::string("Korvane.Promotion.ATTAgree : ") + Flag(isAgree));
        if (!PlatformS().attAgree.Empty()) PlatformS().attAgree.Raise(isAgree);
        return TivraConstants::Success;
    });
}

TivraModule::AtomicEvent<bool>& Platform::ATTAgree() {
    return PlatformS().attAgree;
}

std::int32_t Platform::TotalPurchaseCount() {
    return GetIntCounter("TotalPurchaseCount", "total_purchase_count");
}
// The count and the amount live under separate keys, and neither setter touches the other, so a
// purchase needs both calls.
void Platform::SetTotalPurchaseCount(std::int32_t value) {
    SetIntCounter("TotalPurchaseCount", "total_purchase_count", value);
}
std::int32_t Platform::TotalPurchaseAmount() {
    return GetIntCounter("TotalPurchaseAmount", "total_purchase_amount");
}
void Platform::SetTotalPurchaseAmount(std::int32_t value) {
    SetIntCounter("TotalPurchaseAmount", "total_purchase_amount", value);
}
float Platform::LTV() {
    return GetFloatCounter("LTV", "ltv");
}
void Platform::SetLTV(float value) {
    SetFloatCounter("LTV", "ltv", value);
}
std::int32_t Platform::IAARewardImp() {
    return GetIntCounter("IAARewardImp", "iaa_reward_imp");
}
void Platform::SetIAARewardImp(std::int32_t value) {
    SetIntCounter("IAARewardImp", "iaa_reward_imp", value);
}
float Platform::IAARevenue() {
    return GetFloatCounter("IAARevenue", "iaa_revenue");
}
void Platform::SetIAARevenue(float value) {
    SetFloatCounter("IAARevenue", "iaa_revenue", value);
}
// Has its own key and is not derived from IAARevenue; writing one leaves the other unchanged.
float Platform::IAARewardRevenue() {
    return GetFloatCounter("IAARewardRevenue", "iaa_reward_revenue");
}
void Platform::SetIAARewardRevenue(float value) {
    SetFloatCounter("IAARewardRevenue", "iaa_reward_revenue", value);
}

}  // namespace TivraPlatform
