/*
 * Reads the time services' hosts, URL and port from the platform address table by key. Only the
 * port is validated, with DefaultNtpPort standing in for unusable text.
 */
#include "platform/time/TimeServiceSettings.h"

#include "platform/config/PlatformServiceAddresses.h"

namespace TivraModule::TimeUtility {

using TivraPlatform::PlatformServiceAddresses;

std::string TimeServiceSettings::TimeServiceUrl() {
    // Trailing slashes are dropped before the path is appended: "host//" becomes "host".
    std::string host = PlatformServiceAddresses::Get(TimeServiceHostKey);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + TimeServicePath;
}

std::string TimeServiceSettings::CloudFunctionHost() {
    return PlatformServiceAddresses::Get(CloudFunctionHostKey);
}

std::string TimeServiceSettings::NtpHost() {
    return PlatformServiceAddresses::Get(NtpHostKey);
}

std::uint16_t TimeServiceSettings::NtpPort() {
    // The asset holds text members only, so the port is digits; parsed by hand.
    std::string text = PlatformServiceAddresses::Get(NtpPortKey);
    // Five digits at most keeps the sum at or below 99999, so the accumulation cannot overflow and
    // the range test below is reliable.
    if (text.empty() || text.size() > 5) return DefaultNtpPort;
    std::uint32_t port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return DefaultNtpPort;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // "70000" passes the digit loop but would wrap in 16 bits, so it gets the default, as does
    // "0".
    if (port == 0 || port > 65535) return DefaultNtpPort;
    return static_cast<std::uint16_t>(port);
}

}  // namespace TivraModule::TimeUtility
