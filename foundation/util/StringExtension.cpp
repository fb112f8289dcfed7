/*
 * Hashes text, wraps log text and expands an index query into numbers. QueryToIndices does no
 * parsing itself: it stores the query and bounds in a LazySequence, whose factory starts a new
 * WalkQuery coroutine. WalkQuery splits the query at commas, tries each piece as a single number
 * and then as a range, and writes a console line for what it cannot read instead of stopping. The
 * log prefix and postfix are shared state held by GlobalLogWrapper.
 */
#include "foundation/util/StringExtension.h"

#include <optional>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Utf.h"
#include "foundation/diagnostics/GlobalLogWrapper.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A whole signed decimal 32-bit integer, blanks allowed around it.
std::optional<std::int32_t> ParseInt(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    if (b == e) return std::nullopt;
    bool negative = false;
    if (s[b] == '+' || s[b] == '-') {
        negative = s[b] == '-';
        ++b;
    }
    if (b == e) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = b; i < e; ++i) {
        // A blank between sign and digits ends here too, so "- 4" is no number.
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
        // Allows one past the maximum, so that "-2147483648" survives until the sign is applied;
        // the range test below rejects the same digits without a minus. Leaving early also keeps
        // the 64-bit value from overflowing.
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Without dropEmpty, empty parts are kept: "7-" split at "-" gives "7" and "", which is how
// WalkQuery sees an open end.
std::vector<std::string> Split(std::string_view s, char separator, bool dropEmpty) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(separator, start);
        std::string_view part =
            s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!dropEmpty || !part.empty()) parts.emplace_back(part);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Takes the query by value so that the coroutine owns its text while suspended. The bounds only
// stand in for a missing range end; written numbers are not limited to them. With a maximum of 9,
// "1,7-" yields 1, 7, 8, 9.
Generator<std::int32_t> WalkQuery(std::string query, std::int32_t minimum, std::int32_t maximum) {
    for (const std::string& piece : Split(query, ',', true)) {
        if (auto single = ParseInt(piece)) {
            co_yield *single;
            continue;
        }
        std::vector<std::string> parts = Split(piece, '-', false);
        bool yielded = false;
        if (parts.size() != 2) {
            engine::Console::Log("나눠진 부분이 하이픈으로 연결되어 있지 않습니다: " + piece);
        } else {
            std::optional<std::int32_t> start =
                parts[0].empty() ? std::optional<std::int32_t>(minimum) : ParseInt(parts[0]);
            std::optional<std::int32_t> end =
                parts[1].empty() ? std::optional<std::int32_t>(maximum) : ParseInt(parts[1]);
            if (!start) {
                engine::Console::Log("하이픈 앞을 숫자로 변환할 수 없습니다: " + piece + " -> " + parts[0]);
            } else if (!end) {
                engine::Console::Log("하이픈 뒤를 숫자로 변환할 수 없습니다: " + piece + " -> " + parts[1]);
            } else if (*end < *start) {
                engine::Console::Log("시작 숫자가 뒤 숫자보다 큽니다. " + piece);
            } else {
                // 64-bit counter: a range ending at the largest integer still ends.
                for (std::int64_t i = *start; i <= *end; ++i) {
                    yielded = true;
                    co_yield static_cast<std::int32_t>(i);
                }
            }
        }
        // Follows the specific message, so a piece such as "5-3" writes two lines and the walk
        // goes on with the next piece.
        if (!yielded) engine::Console::Log(piece + "은 변환할 수 없습니다.");
    }
}

}  // namespace

std::uint64_t StringExtension::Hash(const char* text) {
    return GuardRun(GuardStyle::Utility, "Hash", std::uint64_t{0}, [&] {
        // Must come before the string_view is built, since that reads the text's length through
        // the pointer.
        if (text == nullptr) throw NullReferenceException();
        return Hash(std::string_view(text));
    });
}

std::uint64_t StringExtension::Hash(std::string_view text) {
    return GuardRun(GuardStyle::Utility, "Hash", std::uint64_t{0}, [&] {
        std::uint64_t hash = 5381;
        // Counts UTF-16 units, not bytes, so hashing the UTF-8 bytes directly would change the
        // result for non-ASCII text. "a" gives 5381 * 33 + 97 = 177670.
        for (char16_t unit : engine::ToUtf16(text)) hash = hash * 33 + unit;
        return hash;
    });
}

std::string StringExtension::Color(std::string_view text, DebugColor) {
    return GuardRun(GuardStyle::Utility, "Color", [&] { return std::string(text); });
}

std::string StringExtension::WrapLog(std::string_view text, bool clear) {
    return GuardRun(GuardStyle::Utility, "WrapLog", [&] {
        std::string result = GlobalLogWrapper::Prefix().value_or("") + std::string(text) +
                             GlobalLogWrapper::Postfix().value_or("");
        // Must follow the concatenation, which still reads the prefix and postfix. Without clear
        // they stay in place for the next call.
        if (clear) GlobalLogWrapper::Reset();
        return result;
    });
}

LazySequence<std::int32_t> StringExtension::QueryToIndices(std::string query, std::int32_t minimum,
                                                           std::int32_t maximum) {
    // The lambda keeps its own query and passes a copy to each walk, so the sequence can be walked
    // repeatedly and after the caller's text is gone.
    return LazySequence<std::int32_t>(
        [query = std::move(query), minimum, maximum] { return WalkQuery(query, minimum, maximum); });
}

}  // namespace TivraModule::Utility
