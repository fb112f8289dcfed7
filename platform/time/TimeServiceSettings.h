#pragma once
// Where the time sources go: the maker's time service, its cloud-function host and the
// public NTP server, read from the packaged platform-services asset. Deployment data; the
// shipped asset holds local placeholders, tests ship their own copy.
#include <cstdint>
#include <string>

namespace TivraModule::TimeUtility {

class TimeServiceSettings {
  public:
    static constexpr const char* TimeServiceHostKey = "time_service_host";
    static constexpr const char* CloudFunctionHostKey = "cloud_function_host";
    static constexpr const char* NtpHostKey = "ntp_host";
    static constexpr const char* NtpPortKey = "ntp_port";

    static constexpr const char* TimeServicePath = "/api/time.php";
    static constexpr std::uint16_t DefaultNtpPort = 123;

    // The time-service host ("http://host:port", no trailing slash needed) plus the fixed path.
    static std::string TimeServiceUrl();
    static std::string CloudFunctionHost();
    static std::string NtpHost();
    // The asset's port when it is a whole number 1..65535, else 123.
    static std::uint16_t NtpPort();
};

}  // namespace TivraModule::TimeUtility
