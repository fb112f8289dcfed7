/*
 * Turns an app name and its arguments into a deep-link URL and asks the engine to open it. OpenApp
 * builds, logs and opens in that order inside one guard, with Fail as the guard's fallback, so its
 * caller gets a status code.
 */
#include "platform/deeplink/DeepLinkCaller.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/net/UrlEscape.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/deeplink/DeepLinkConstant.h"

namespace TivraPlatform {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

std::string DeepLinkCaller::BuildUrl(const std::string& appname, const Args& args) {
    std::string url = DeepLinkConstant::GetAppUrl(appname);
    if (args.empty()) return url;
    // Keys are escaped too: a key holding "&" or "=" would otherwise break the query.
    url += '?';
    bool first = true;
    for (const auto& [key, value] : args) {
        if (!first) url += '&';
        first = false;
        url += engine::EscapeUrl(key) + "=" + engine::EscapeUrl(value);
    }
    return url;
}

std::int32_t DeepLinkCaller::OpenApp(const std::string& appname, const Args& args) {
    return GuardRun(GuardStyle::ProfiledPlatform, "OpenApp", TivraConstants::Fail, [&] {
        std::string url = BuildUrl(appname, args);
        TivraModule::TivraLogger::Log("DeepLinkCaller.OpenApp " + url);
        engine::ApplicationInfo::OpenURL(url);
        return TivraConstants::Success;
    });
}

}  // namespace TivraPlatform
