/*
 * Parses the launch URL into a host and a parameter map and holds both for the rest of the run.
 * Host and UrlParamDict call SetHostAndUrlParamDict while their own value is absent; it checks the
 * scheme against DeepLinkConstant, splits the URL with SplitUri and decodes the query with
 * ParseQuery. A failed attempt is not remembered, so the next read tries again. CallIfActivated
 * hands the result to the app's callback.
 */
#include "platform/deeplink/DeepLinkReceiver.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/net/UrlEscape.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/deeplink/DeepLinkConstant.h"

namespace TivraPlatform {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

struct State {
    std::optional<std::string> host;
    // Absent means nothing was parsed yet; a link without a query holds an empty map, which counts
    // as parsed.
    std::optional<DeepLinkReceiver::ParamMap> urlParamDict;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::DeepLinkReceiver", &DeepLinkReceiver::ResetForTests);
    static State state;
    return state;
}

struct UriParts {
    std::string host;
    std::string query;
};

// Scheme "://" authority [path] ["?" query] ["#" fragment]; the host is the authority less
// any user info and port.
UriParts SplitUri(const std::string& url) {
    // Authority "me@play:80" gives host "play"; "/a?level=3#x" after it gives query "?level=3",
    // whose "?" ParseQuery removes.
    UriParts parts;
    auto scheme = url.find("://");
    if (scheme == std::string::npos)
        throw TivraModule::TivraException("Invalid URI: The format of the URI could not be determined.");
    std::size_t start = scheme + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    auto colon = authority.rfind(':');
    // An authority with "]" stays whole, since its last colon may belong to an IPv6 address.
    if (colon != std::string::npos && authority.find(']') == std::string::npos)
        authority = authority.substr(0, colon);
    parts.host = authority;
    auto question = url.find('?', start);
    if (question != std::string::npos) {
        auto hash = url.find('#', question);
        parts.query = url.substr(question, hash == std::string::npos ? std::string::npos : hash - question);
    }
    return parts;
}

}  // namespace

// "?level=3&tag=a&tag=b" gives level "3" and tag "a,b".
DeepLinkReceiver::ParamMap DeepLinkReceiver::ParseQuery(const std::string& query) {
    std::string_view rest(query);
    if (!rest.empty() && rest.front() == '?') rest.remove_prefix(1);
    ParamMap params;
    // No query is an empty map; the loop would throw on an empty pair, as it does after a trailing
    // "&".
    if (rest.empty()) return params;
    std::vector<std::string> order;
    while (true) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        // Splitting comes before decoding, so an escaped "&" or "=" stays inside its value;
        // "a=b=c" gives a the value "b=c".
        auto eq = pair.find('=');
        if (eq == std::string_view::npos)
            throw TivraModule::TivraException("Value cannot be null. (Parameter 'key')");
        std::string name = engine::UnescapeUrl(pair.substr(0, eq));
        std::string value = engine::UnescapeUrl(pair.substr(eq + 1));
        auto found = params.find(name);
        if (found == params.end())
            params.emplace(std::move(name), std::move(value));
        else
            found->second += "," + value;
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return params;
}

const std::optional<std::string>& DeepLinkReceiver::Host() {
    if (!S().host) SetHostAndUrlParamDict();
    return S().host;
}

const std::optional<DeepLinkReceiver::ParamMap>& DeepLinkReceiver::UrlParamDict() {
    if (!S().urlParamDict) SetHostAndUrlParamDict();
    return S().urlParamDict;
}

std::int32_t DeepLinkReceiver::SetHostAndUrlParamDict() {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetHostAndUrlParamDict", TivraConstants::Fail, [] {
        std::string url = engine::ApplicationInfo::absoluteURL();
        if (url.empty()) return TivraConstants::Fail;
        const std::string& prefix = DeepLinkConstant::CurrentAppUrl();
        std::string scheme = prefix.substr(0, prefix.size() - 3);  // less "://"
        // A URL shorter than the scheme is compared at its own length and simply does not match.
        // Case matters.
        if (url.compare(0, scheme.size(), scheme) != 0) return TivraConstants::Fail;
        UriParts parts = SplitUri(url);
        S().host = parts.host;
        S().urlParamDict = ParseQuery(parts.query);
        return TivraConstants::Success;
    });
}

bool DeepLinkReceiver::CallIfActivated(const OnDeepLink& onDeepLink) {
    return GuardRun(GuardStyle::ProfiledPlatform, "CallIfActivated", false, [&] {
        const auto& host = Host();
        const auto& params = UrlParamDict();
        // Both are needed: the host is stored before the query is parsed, so a query that throws
        // leaves a host without parameters, and that link is not handed on.
        if (!host || !params) return false;
        TivraModule::TivraLogger::Log("DeepLinkReceiver.OnDeepLinkActivated passed");
        // An empty callback is allowed, and the link still counts as activated.
        if (onDeepLink) onDeepLink(*host, *params);
        return true;
    });
}

void DeepLinkReceiver::ResetForTests() {
    S() = State{};
}

}  // namespace TivraPlatform
