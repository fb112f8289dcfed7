/*
 * Builds cross-promotion links for AppsFlyer and sends each as a GET request. Both public send
 * methods go through one helper, which fills in the fixed parameters, validates the map, assembles
 * the link and starts SendEventLog without waiting for it. Connectivity and consent are checked
 * only in that coroutine, so the returned code says whether a send was started, not whether it
 * arrived.
 */
#include "analytics/appsflyer/AppsFlyerCustomSender.h"

#include <algorithm>
#include <cctype>

#include "engine/core/ApplicationInfo.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/core/Platform.h"
#include "platform/profile/Profile.h"

namespace Analytics {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Send fills in "pid", "af_cost_model" and "af_cost_currency" itself, so a caller has to supply
// the other five.
constexpr const char* kKeys[] = {"appid",         "af_siteid",        "af_ad",         "pid",
                                 "af_cost_model", "af_cost_currency", "af_cost_value", "c"};

std::int32_t Send(StringDict& map, bool impression) {
    const char* name = impression ? "SendCPImpressionEvent" : "SendCPClickEvent";
    return GuardRun(
        GuardStyle::InlinePlatform, std::string("AppsFlyerCustomSender.") + name, TivraConstants::Fail, [&] {
            // Set before validation, because ValidateParameters requires these three keys as well.
            map.Set("pid", "korvane");
            map.Set("af_cost_model", "CPI");
            map.Set("af_cost_currency", "USD");
            if (!AppsFlyerCustomSender::ValidateParameters(map)) {
                TivraLogger::Log(impression
                                     ? "AppsFlyerCustomSender.SendCPImpressionEvent::paramters are invalid!!!"
                                     : "AppsFlyerCustomSender.SendCPClickEvent::parameters are invalid!!!");
                return TivraConstants::Fail;
            }
            // Validation has confirmed that the key exists, so the result can be dereferenced.
            const std::string appid = *map.Get("appid");
            const bool digits =
                std::any_of(appid.begin(), appid.end(), [](unsigned char c) { return std::isdigit(c); });
            const std::string head = digits ? "id" + appid : appid;
            // Each parameter brings its own leading '&', so the query starts with "?&". A click
            // for appid "123" begins "id123?&".
            std::string link = head + "?";
            std::string summary = head;
            if (impression) {
                const std::string vid = TivraPlatform::Profile::VID();
                link += (digits ? "&advertising_id=" : "&idfa=") + engine::EscapeUrl(vid);
                summary += (digits ? " advertising_id : " : " idfa : ") + vid;
            }
            map.ForEach([&](const std::string& key, const std::string& value) {
                // The appid already forms the path. The remaining values are escaped, while keys
                // are appended as they are, so they must already be fit for a URL.
                if (key == "appid") return;
                link += "&" + key + "=" + engine::EscapeUrl(value);
                summary += impression ? " " + key + " : " + value : " " + key + ":" + value;
            });
            TivraLogger::Log(std::string("AppsFlyerCustomSender.") + name + "::send to appsflyer. " +
                             summary);
            const std::string address = TivraPlatform::PlatformServiceAddresses::Get(
                impression ? AppsFlyerCustomSender::ImpressionAddressKey
                           : AppsFlyerCustomSender::ClickAddressKey);
            // The coroutine takes both strings by value, so they survive the end of this function
            // while the request is pending.
            engine::Forget(AppsFlyerCustomSender::SendEventLog(address, link));
            return TivraConstants::Success;
        });
}

}  // namespace

// Tests presence only: an empty value passes. It stops at the first missing key and logs that one.
bool AppsFlyerCustomSender::ValidateParameters(const StringDict& map) {
    for (const char* key : kKeys) {
        if (!map.Contains(key)) {
            TivraLogger::Log(
                std::string("AppsFlyerCustomSender.ValidateParameters::paramters are invalid!!! (") + key +
                ")");
            return false;
        }
    }
    return true;
}

std::int32_t AppsFlyerCustomSender::SendCPImpressionEvent(StringDict& map) {
    return Send(map, true);
}

std::int32_t AppsFlyerCustomSender::SendCPClickEvent(StringDict& map) {
    return Send(map, false);
}

engine::Task<void> AppsFlyerCustomSender::SendEventLog(std::string address, std::string link) {
    try {
        // An event raised while offline is dropped; it is not queued for later.
        if (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable)
            co_return;
        using TivraPlatform::Platform;
        // Consent is read at the moment of sending. Both early exits come before the request is
        // created, so there is nothing to dispose of.
        if (Platform::IsNeedTargetingAdsAgree() && !Platform::IsTOSAgreed()) {
            TivraLogger::Log("AppsFlyerCustomSender.SendEventLog:: GDPR not agreed");
            co_return;
        }
        auto request = engine::WebRequest::Create(address + link, engine::WebRequest::kGet);
        // A silent endpoint must not hold the request for ever.
        request->SetTimeout(TimeoutSeconds);
        auto operation = request->SendWebRequest();
        co_await engine::WaitFor(operation);
        // The outcome is only logged: a failed request is not repeated and the caller is not told.
        TivraLogger::Log("AppsFlyerCustomSender.SendLog result : " + request->error().value_or(""));
        request->Dispose();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(std::string("AppsFlyerCustomSender.SendEventLog ") + failure.what());
    }
}

}  // namespace Analytics
