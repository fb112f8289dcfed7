#pragma once
// The UMP consent implementation over Google's User Messaging Platform (the sdk/ump
// stand-in here). The start-up hook Load asks for the consent information and loads the form;
// Show shows that form when it is required; ShowAgain asks afresh from the settings. Every
// SDK answer is handed to the main thread before any state is written, and a wait on the SDK
// alone (an update or a form load) ends with "timeout" after SdkWaitLimit seconds of real
// time; the wait for the player's answer on a shown form has no limit.
#include <cstdint>
#include <optional>
#include <string>

#include "consent/UmpHelper.h"

namespace Consent {

class AdMobUmpConsent final : public IUmpConsent {
  public:
    static constexpr double DefaultSdkWaitLimit = 10.0;

    engine::Task<std::optional<UmpResult>> Show() override;
    engine::Task<std::optional<UmpResult>> ShowAgain() override;

    // Start-up hook: starts the consent-information request and does not wait.
    static std::int32_t Load();

    static UmpStatusType Status();
    static void SetStatus(UmpStatusType status);
    static std::string Message();
    static void SetMessage(std::string message);
    static bool HasConsentForm();

    static double SdkWaitLimit();
    static void SetSdkWaitLimit(double seconds);

    static void ResetForTests();
};

}  // namespace Consent
