/*
 * Builds mailto addresses for support mails and ad reports and hands them to the system to open.
 * Each address is put together from a title, describing the installation and the player, and a
 * body, both escaped before they are joined. The builders catch exceptions, log them and return an
 * empty or missing value, which Open turns into a Fail result. The player id in the title comes
 * from a process-wide map that SetCustomMetaData fills, so it has to be set before a mail is
 * built.
 */
#include "tools/help/Email.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/net/UrlEscape.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "tools/ToolServices.h"

namespace Tools::HelpBase {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Created on first use and shared by all Email instances. That first use also registers the reset
// that empties the map between tests.
std::map<std::string, std::string>& MetaData() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::HelpBase::Email", &Email::ResetForTests);
    static std::map<std::string, std::string> map;
    return map;
}

// Accepts both ways the builders report failure: the help mail gives an empty string, the ad
// report gives no value.
std::int32_t Open(const std::optional<std::string>& url) {
    if (!url || url->empty()) {
        TivraLogger::LogError("HelpBase Email :: no mail address to open");
        return TivraConstants::Fail;
    }
    if (!engine::ApplicationInfo::OpenURL(*url)) {
        TivraLogger::LogError("HelpBase Email :: the mail client did not open");
        return TivraConstants::Fail;
    }
    return TivraConstants::Success;
}

}  // namespace

std::string AdReportReasonExtensions::Description(AdReportReason reason) {
    switch (reason) {
        case AdReportReason::Bug:
            return "BUG";
        case AdReportReason::Reward:
            return "NO Reward";
        case AdReportReason::Inappropriate:
            return "Inappropriate";
        case AdReportReason::Report:
            return "Report";
    }
    // Reached only by a number cast to the enum from outside its four values. GetAdReportMailtoUrl
    // catches this and returns no address.
    throw std::out_of_range("AdReportReason " + std::to_string(static_cast<std::int32_t>(reason)));
}

// The text starts and ends with a line break, so the closing rule in the report body lands on its
// own line.
std::string AdMetaData::ToString() const {
    // The instance label stands twice, before the id and before the name.
    return "\nadType: " + adType + "\nresponse: " + responseId + "\nnetworkAdapter: " + networkAdapterName +
           "\nadSource: " + adSourceName + "-" + adSourceId + "\nadAdapterClass: " + adAdapterClassName +
           "\nadSourceInstance: " + adSourceInstanceId + "\nadSourceInstance: " + adSourceInstanceName +
           "\nadLatency: " + adLatency + "\n";
}

std::int32_t Email::Initialize() {
    TivraLogger::Log("HelpBase Email Initialize");
    return TivraConstants::Success;
}

std::int32_t Email::ShowHelp() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        return Open(GetHelpShiftMailUrl());
    };
}

std::int32_t Email::ShowContact() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        return Open(GetHelpShiftMailUrl());
    };
}

std::int32_t Email::SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) {
    // A later value for the same key replaces the earlier one. Of the stored keys, the mail title
    // uses only VARNOK_USER_ID_KEY.
    MetaData()[metaKey] = metaValue;
    return TivraConstants::Success;
}

std::string Email::SupportEmail() {
    return ToolServices::Text(ToolServices::SupportEmailKey);
}

std::string Email::CreateMailTitle() {
    try {
        std::string appId = TivraPlatform::PlatformContext::AppID();
        // Only blanks are removed: "My Game" becomes "MyGame", keeping the app name and version
        // one unbroken word in the title.
        appId.erase(std::remove(appId.begin(), appId.end(), ' '), appId.end());
        auto userId = MetaData().find(VARNOK_USER_ID_KEY);
        // The parts read store | app-version | platform, system | device | player. A missing
        // version leaves nothing after the dash, and a missing player id reads "none".
        return TivraPlatform::StoreTypeName(TivraPlatform::PlatformContext::storeType()) + " | " + appId +
               "-" + TivraPlatform::NativeInterface::GetBundleVersion().value_or("") + " | " +
               engine::RuntimePlatformName(engine::ApplicationInfo::platform()) + ", " +
               engine::ApplicationInfo::operatingSystem() + " | " + TivraPlatform::Profile::VID() + " | " +
               (userId != MetaData().end() ? userId->second : std::string("none"));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return "";
    }
}

std::string Email::EscapeURL(const std::string& text) {
    try {
        std::string escaped = engine::EscapeUrl(text, engine::HexCase::Upper, true);
        std::string out;
        out.reserve(escaped.size());
        for (char ch : escaped) {
            // A plus sign in the original text is already "%2B" by now, so each "+" left stands
            // for a blank. "a b+c" is first "a+b%2Bc" and then "a%20b%2Bc". Mail clients may show
            // a bare "+" literally, hence the second pass.
            if (ch == '+') {
                out += "%20";
            } else {
                out.push_back(ch);
            }
        }
        return out;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return "";
    }
}

std::string Email::GetHelpShiftMailUrl() {
    try {
        std::string body = "From my " + engine::ApplicationInfo::deviceModel() + "\r\n";
        // Subject and body are escaped one by one; escaping the joined address would also encode
        // the "?", "&" and "=" that separate its parts.
        return "mailto:" + SupportEmail() + "?subject=" + EscapeURL(CreateMailTitle()) +
               "&body=" + EscapeURL(body);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return "";
    }
}

std::optional<AdMetaData> Email::GetAdMetaData() {
    try {
        auto read = [](const char* field) {
            // Absent preferences read as "none", so a player who has seen no ad still yields a
            // full record. No value is returned only when reading throws.
            return engine::PlayerPrefs::GetString(std::string(LastViewedPrefix) + field, "none");
        };
        // The values are matched to AdMetaData's fields by position. All nine are strings, so the
        // compiler would not notice a swap; keep this order equal to the declaration.
        return AdMetaData{read("adType"),
                          read("responseId"),
                          read("networkAdapterName"),
                          read("adSourceId"),
                          read("adSourceName"),
                          read("adAdapterClassName"),
                          read("adSourceInstanceId"),
                          read("adSourceInstanceName"),
                          read("adLatency")};
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

std::optional<std::string> Email::GetAdReportMailtoUrl(AdReportReason reason) {
    try {
        std::string title =
            "[AD Report-" + AdReportReasonExtensions::Description(reason) + "] | " + CreateMailTitle();
        std::optional<AdMetaData> record = GetAdMetaData();
        // The player writes above the first rule, and the ad details stand between the two rules.
        // Without a record the mail is still built, just with nothing between them.
        std::string body = std::string("Please write your information here.\n\n\n\n") + "________\n" +
                           "Please send the information below without editing it." +
                           (record ? record->ToString() : std::string()) + "________";
        return "mailto:" + SupportEmail() + "?subject=" + EscapeURL(title) + "&body=" + EscapeURL(body);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

std::int32_t Email::SendAdReport(AdReportReason reason) {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        return Open(GetAdReportMailtoUrl(reason));
    };
}

const std::map<std::string, std::string>& Email::CustomMetaData() {
    // This is a live view of the map, so later SetCustomMetaData calls and a reset show through
    // it.
    return MetaData();
}

void Email::ResetForTests() {
    MetaData().clear();
}

}  // namespace Tools::HelpBase
