#pragma once
// Text helpers of the analytics module: names reduced to letters, digits and "_", the query
// texts the in-house senders compose, and value truncation.
#include <optional>
#include <string>
#include <vector>

#include "analytics/hub/AnalyticsValue.h"
#include "analytics/hub/EventParameters.h"

namespace Analytics {

class AnalyticsUtils {
  public:
    static constexpr const char* NotAlphanumericPattern = "[^A-Za-z0-9_]";

    // True when every character is A-Z, a-z, 0-9 or "_" (so "" is valid).
    static bool IsAlphanumericOrUnderscore(const std::string& text);
    // One "_" per UTF-16 unit outside those (a character outside the BMP gives "__").
    static std::string Convert2AlphanumericOrUnderscore(const std::string& text);

    // "" gives an empty map; otherwise the leading character is dropped and "k=v" pieces
    // split at "&", nothing unescaped. A piece without "=" or a repeated key: nothing (logged).
    static std::optional<StringDict> ConvertUriQuery2Dict(const std::string& query);
    // "?" + "k=v" joined by "&" in map order, nothing escaped; "" for an empty map.
    static std::string ConvertDict2UriQuery(const StringDict& map);
    // The address with each entry set over its query (present keys keep their place).
    static std::optional<std::string> AddDict2Uri(const std::string& address, const StringDict& map);
    // As AddDict2Uri with "e" = the event name first, then "v1", "v2", ... (a present "e" fails).
    static std::optional<std::string> AddEventQueries2Uri(const std::string& address,
                                                          const std::string& eventName,
                                                          const ParamArray& values);
    // Longer than maxLen: the first maxLen - length(suffix) characters and the suffix.
    static std::string TruncateText(const std::optional<std::string>& text, int maxLen = 100,
                                    const std::string& suffix = "___");
};

// The module's slow-call warning.
class Log {
  public:
    // "[Profiler] " + name + " took " + seconds + "s (exceeded 10s)" when more than 10 s of
    // unscaled time passed since startTime.
    static void ElapsedTime(float startTime, const std::string& callerName = "");
    static void ExecuteWithTiming(const std::string& callerName = "");
};

}  // namespace Analytics
