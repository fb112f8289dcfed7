#pragma once
// The e-mail support channel: opens the mail client on a prepared mail to the support
// address, whose subject names the store, app, version, platform, system, device and player.
// Also the ad report mail, which nothing in the game opens today.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tools/Help.h"

namespace Tools::HelpBase {

enum class AdReportReason : std::int32_t { Bug = 0, Reward = 1, Inappropriate = 2, Report = 3 };

class AdReportReasonExtensions {
  public:
    // "BUG", "NO Reward", "Inappropriate", "Report"; std::out_of_range for any other value.
    static std::string Description(AdReportReason reason);
};

// The mediation details of the last ad the player saw.
struct AdMetaData {
    std::string adType;
    std::string responseId;
    std::string networkAdapterName;
    std::string adSourceId;
    std::string adSourceName;
    std::string adAdapterClassName;
    std::string adSourceInstanceId;
    std::string adSourceInstanceName;
    std::string adLatency;

    std::string ToString() const;
};

class Email final : public IHelpable {
  public:
    static constexpr const char* VARNOK_USER_ID_KEY = "varnok_user_id";
    static constexpr const char* LastViewedPrefix = "promotion.lastViewed.";

    std::int32_t Initialize() override;
    std::int32_t ShowHelp() override;
    std::int32_t ShowContact() override;
    std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) override;

    // From "tivratools.services" ("support_email").
    static std::string SupportEmail();
    // Empty when it cannot be built (logged).
    static std::string GetHelpShiftMailUrl();
    static std::string CreateMailTitle();
    // Form-value escaping (UTF-8, upper-case hex, a blank as "+"), then every "+" as "%20".
    static std::string EscapeURL(const std::string& text);

    static std::int32_t SendAdReport(AdReportReason reason);
    // None when it cannot be built (an unknown reason included; logged).
    static std::optional<std::string> GetAdReportMailtoUrl(AdReportReason reason);
    // The nine "promotion.lastViewed." preferences, "none" where absent.
    static std::optional<AdMetaData> GetAdMetaData();

    // The process's one map.
    static const std::map<std::string, std::string>& CustomMetaData();
    static void ResetForTests();
};

}  // namespace Tools::HelpBase
