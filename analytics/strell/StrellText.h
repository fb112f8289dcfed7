#pragma once
// The in-house log's wire encodings and the device facts both of its senders report.
#include <string>
#include <string_view>

#include "foundation/time/DateTime.h"

namespace Analytics {

class StrellText {
  public:
    static constexpr const char* DateFormat = "yyyy-MM-dd HH:mm:ss";

    // Every byte outside RFC 3986's unreserved set as "%XX" (upper-case), a space as "%20".
    static std::string Escape(std::string_view text);
    // "2024-03-05 07:08:09 GMT", escaped.
    static std::string DateText(const TivraModule::DateTime& utc);
    static std::string FlagText(bool value) { return value ? "True" : "False"; }
    // The shortest text that reads back as the same float, in the device's number format.
    static std::string FloatText(float value);
    // "IOS" on the iPhone and macOS, "ANDROID" on Android, else the engine's platform name.
    static std::string PlatformName();
    // The engine's name of the running platform ("LinuxPlayer").
    static std::string RuntimePlatformName();
    // The text after the last ".", the whole text when there is none.
    static std::string LastSegment(const std::string& identifier);
    // URLs in the log with the values of events whose values must not reach it masked.
    static bool IsMaskedEvent(std::string_view eventName);
    static std::string MaskedUrl(const std::string& url, std::string_view eventName);
};

}  // namespace Analytics
