/*
 * Helpers for checking names, editing URI queries, shortening text and warning about slow calls.
 * Query edits share one path: the text is parsed into a StringDict, changed there and written
 * back. ParseQuery reports bad input by throwing, and ConvertUriQuery2Dict turns that into a
 * logged error and an empty optional, which the two address functions pass on to their caller.
 */
#include "analytics/hub/AnalyticsUtils.h"

#include <stdexcept>

#include "engine/core/Utf.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"

namespace Analytics {

using TivraModule::TivraLogger;

namespace {

bool Allowed(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_';
}

// Splits at every "&" (empty pieces included).
std::vector<std::string> SplitAmpersand(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find('&', start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return pieces;
}

// Drops the first character unchecked, so a non-empty query must start with its "?". "?a=1&b=2=3"
// gives a = "1" and b = "2". A piece without "=" throws, which includes the empty piece left by a
// trailing "&"; so does a repeated key.
StringDict ParseQuery(const std::string& query) {
    StringDict map;
    if (query.empty()) return map;
    for (const std::string& piece : SplitAmpersand(query.substr(1))) {
        const std::size_t eq = piece.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("query piece without '=': " + piece);
        // Only the first two parts count, as a split at every "=" keeps them.
        const std::size_t next = piece.find('=', eq + 1);
        std::string key = piece.substr(0, eq);
        std::string value =
            piece.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
        if (!map.TryAdd(key, std::move(value))) throw std::invalid_argument("repeated query key: " + key);
    }
    return map;
}

}  // namespace

// Empty text passes. Bytes from 0x80 up, which UTF-8 uses for characters outside ASCII, are
// rejected before the character test.
bool AnalyticsUtils::IsAlphanumericOrUnderscore(const std::string& text) {
    for (const char c : text) {
        const auto unit = static_cast<unsigned char>(c);
        if (unit >= 0x80 || !Allowed(static_cast<char16_t>(unit))) return false;
    }
    return true;
}

// Replaces per UTF-16 unit, not per byte: "é" becomes one underscore, and a character that needs a
// surrogate pair becomes two.
std::string AnalyticsUtils::Convert2AlphanumericOrUnderscore(const std::string& text) {
    std::u16string units = engine::ToUtf16(text);
    for (char16_t& unit : units)
        if (!Allowed(unit)) unit = u'_';
    return engine::ToUtf8(units);
}

std::optional<StringDict> AnalyticsUtils::ConvertUriQuery2Dict(const std::string& query) {
    try {
        return ParseQuery(query);
    } catch (const std::exception& e) {
        TivraLogger::LogError(std::string("AnalyticsUtils.ConvertUriQuery2Dict failed: ") + e.what());
        return std::nullopt;
    }
}

// Nothing is encoded here and nothing is decoded in ParseQuery, so text that is already
// percent-encoded passes through both unchanged. An empty map gives empty text, without a lone
// "?".
std::string AnalyticsUtils::ConvertDict2UriQuery(const StringDict& map) {
    if (map.Empty()) return {};
    std::string out = "?";
    bool first = true;
    map.ForEach([&](const std::string& key, const std::string& value) {
        if (!first) out += '&';
        first = false;
        out += key + "=" + value;
    });
    return out;
}

std::optional<std::string> AnalyticsUtils::AddDict2Uri(const std::string& address, const StringDict& map) {
    // The address is split as a URI builder splits it: the query runs from "?" to "#".
    const std::size_t question = address.find('?');
    const std::size_t hash = address.find('#', question == std::string::npos ? 0 : question);
    // A missing mark is npos, the largest value, so min picks whichever mark exists, or the whole
    // address when there is none. "h/p#f" with b = "3" has base "h/p" and fragment "#f", and
    // becomes "h/p?b=3#f".
    const std::string base = address.substr(0, std::min(question, hash));
    const std::string fragment = hash == std::string::npos ? std::string() : address.substr(hash);
    std::string query;
    if (question != std::string::npos && (hash == std::string::npos || question < hash))
        query = address.substr(question, hash == std::string::npos ? std::string::npos : hash - question);
    // A lone "?" would parse as one empty piece and fail for want of "=", so it is treated as no
    // query.
    if (query == "?") query.clear();
    std::optional<StringDict> present = ConvertUriQuery2Dict(query);
    if (!present) return std::nullopt;
    map.ForEach([&](const std::string& key, const std::string& value) { present->Set(key, value); });
    return base + ConvertDict2UriQuery(*present) + fragment;
}

std::optional<std::string> AnalyticsUtils::AddEventQueries2Uri(const std::string& address,
                                                               const std::string& eventName,
                                                               const ParamArray& values) {
    // The event's name goes under "e" and the values under "v1", "v2" and so on, counted from 1.
    StringDict map;
    map.TryAdd("e", eventName);
    for (std::size_t i = 0; i < values.size(); ++i)
        map.Set("v" + std::to_string(i + 1), values[i].InvariantText());
    const std::size_t question = address.find('?');
    if (question != std::string::npos) {
        const std::size_t hash = address.find('#', question);
        std::optional<StringDict> present = ConvertUriQuery2Dict(
            address.substr(question, hash == std::string::npos ? std::string::npos : hash - question));
        if (!present) return std::nullopt;
        // Refused rather than merged, because a dictionary has one entry per key and the address's
        // own "e" would clash with the event's name.
        if (present->Contains("e")) {
            TivraLogger::LogError(
                "AnalyticsUtils.AddEventQueries2Uri failed: the address has a query \"e\" already");
            return std::nullopt;
        }
    }
    return AddDict2Uri(address, map);
}

// The limit includes the suffix: 15 units cut to 10 with "..." keep 7 and add 3. A suffix longer
// than the limit is still added whole, so the result can then exceed maxLen. A negative limit
// means no limit, and absent text gives empty text.
std::string AnalyticsUtils::TruncateText(const std::optional<std::string>& text, int maxLen,
                                         const std::string& suffix) {
    if (!text) return {};
    const std::size_t length = engine::Utf16Length(*text);
    if (maxLen < 0 || length <= static_cast<std::size_t>(maxLen)) return *text;
    const std::size_t suffixLength = engine::Utf16Length(suffix);
    const std::size_t keep = static_cast<std::size_t>(maxLen) > suffixLength ? maxLen - suffixLength : 0;
    return engine::Utf16Prefix(*text, keep) + suffix;
}

// startTime must come from TivraTime::UnscaledTime, the clock it is subtracted from. An elapsed
// time equal to the threshold logs nothing.
void Log::ElapsedTime(float startTime, const std::string& callerName) {
    const float elapsed = TivraModule::TivraTime::UnscaledTime() - startTime;
    if (elapsed > static_cast<float>(TivraModule::TivraConstants::ExecThreshold))
        TivraLogger::LogWarning("[Profiler] " + callerName + " took " + TivraModule::FloatText(elapsed) +
                                "s (exceeded " + TivraModule::FloatText(10.0f) + "s)");
}

void Log::ExecuteWithTiming(const std::string& callerName) {
    ElapsedTime(TivraModule::TivraTime::UnscaledTime(), callerName);
}

}  // namespace Analytics
