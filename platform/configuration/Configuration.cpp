/*
 * Loads a JSON settings asset into one static key-value table and converts stored values to the
 * type a caller asks for. The synchronous and asynchronous loaders both get the text, with "{}"
 * standing in for a missing asset, and end in SetDictionaryFromJson, which replaces the table in
 * one step. The templates in the header load on demand, look up a key and use the To conversions
 * when the stored type differs from the requested one. An unset table means no load has succeeded
 * yet, while an empty one is a valid loaded state.
 */
#include "platform/configuration/Configuration.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::ConfigurationSystem {
namespace {

// The result is a view into the caller's characters and must not outlive them. Text made of blanks
// alone gives an empty view, which the number parsers reject.
std::string_view Trim(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters alone, so the result doesn't depend on the locale and other bytes pass
// through untouched.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Optional sign and digits, blanks around allowed.
std::int64_t ParseInteger(std::string_view raw) {
    std::string_view text = Trim(raw);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches empty text, blanks alone and a lone sign, which the digit loop would otherwise read
    // as 0.
    if (text.empty()) throw std::invalid_argument("Input string was not in a correct format.");
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw std::invalid_argument("Input string was not in a correct format.");
        // Tested before the multiplication so the unsigned value can't wrap round. At the limit,
        // 1844674407370955160, ten times the value plus 9 still fits in 64 bits.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            throw std::overflow_error("Value was either too large or too small for an Int32.");
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The negative side reaches one further: "-2147483648" passes, while "2147483648" throws.
    if (magnitude >
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1u : 0u))
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

double ParseReal(std::string_view raw) {
    // Copied because strtod needs a terminated string, which a string_view doesn't promise.
    std::string text(Trim(raw));
    if (text.empty()) throw std::invalid_argument("Input string was not in a correct format.");
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(begin, &end);
    // strtod stops at the first character it can't use, so "1.5x" ends early and is refused
    // instead of being read as 1.5.
    if (end != begin + text.size()) throw std::invalid_argument("Input string was not in a correct format.");
    // Hexadecimal forms, "nan" and "inf" are strtod's, not a decimal number's.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            throw std::invalid_argument("Input string was not in a correct format.");
    return value;
}

std::int32_t RealToInt(double value) {
    if (!std::isfinite(value))
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    double rounded = std::nearbyint(value);  // round half to even, as the standard conversion does
    // The range is tested after rounding and before the cast, since casting a double outside the
    // int32 range is undefined. 2147483647.4 rounds down and passes; 2147483647.5 rounds up to
    // 2147483648 and throws.
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(rounded);
}

// This exception type matters: GetValueFromDictionary catches it alone and answers the caller's
// default. The format and overflow errors of the parsers pass on to the guard instead.
[[noreturn]] void CannotCast(const char* from, const char* to) {
    throw InvalidCastException(std::string("Invalid cast from '") + from + "' to '" + to + "'.");
}

// Picks the variant member for a parsed value. JSON integers become int64, not int32, so a request
// for int32 goes through ToInt and its range check.
ConfigValue FromJson(const nlohmann::ordered_json& member) {
    switch (member.type()) {
        case nlohmann::ordered_json::value_t::null:
            return std::monostate{};
        case nlohmann::ordered_json::value_t::boolean:
            return member.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
            return member.get<std::int64_t>();
        // The parser marks non-negative integers as unsigned, so an ordinary 5 comes this way and
        // becomes an int64. From 2^63 upward the value turns into a double and may lose its low
        // digits.
        case nlohmann::ordered_json::value_t::number_unsigned: {
            auto value = member.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(value);
            return static_cast<double>(value);
        }
        case nlohmann::ordered_json::value_t::number_float:
            return member.get<double>();
        case nlohmann::ordered_json::value_t::string:
            return member.get<std::string>();
        default:
            return member;  // nested objects and arrays stay structured tokens
    }
}

}  // namespace

// The one place the table lives; the loaders, Set and the lookups all reach it through this
// reference.
std::optional<std::map<std::string, ConfigValue>>& Configuration::Dictionary() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraModule::ConfigurationSystem::Configuration", &Configuration::ResetForTests);
    static std::optional<std::map<std::string, ConfigValue>> dictionary;
    return dictionary;
}

// Reached with no table when a load has failed, because SetDictionaryFromJson stores nothing then.
// The reference stays good until ResetForTests drops the table.
std::map<std::string, ConfigValue>& Configuration::Table() {
    auto& dictionary = Dictionary();
    if (!dictionary) throw std::logic_error("Value cannot be null. (Parameter 'dictionary')");
    return *dictionary;
}

// Also true when the asset was missing, since the "{}" used in its place loads as an empty table.
bool Configuration::IsLoaded() {
    return Dictionary().has_value();
}

void Configuration::ResetForTests() {
    Dictionary().reset();
}

float Configuration::RealTime() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

// The message says that the type is not supported and that only the basic types of the Dictionary
// can be used.
void Configuration::LogInvalidType(const std::string& typeName) {
    Debugger::Error(typeName + "는 지원되지 않습니다! Dictionary의 기본 타입만 쓸 수 있습니다");
}

// The message says that casting to the type failed, then gives the key and value. It uses
// ValueText because ToText throws on a structured token, often the very value that failed to cast.
std::string Configuration::CastFailureText(const std::string& typeName, const std::string& key,
                                           const ConfigValue& value) {
    return typeName + "로 캐스팅에 실패했습니다 >> key : " + key + ", value : " + ValueText(value);
}

void Configuration::LogCastFailure(const std::string& typeName, const std::string& key,
                                   const ConfigValue& value) {
    Debugger::Info(CastFailureText(typeName, key, value));
}

void Configuration::LogLoadTime(float seconds) {
    Debugger::Verbose("Configuration LoadTime : " + FloatText(seconds));
}

// Gives a text for each kind of value: null becomes empty, and objects and arrays become their
// JSON text.
std::string Configuration::ValueText(const ConfigValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return "";
    if (const auto* token = std::get_if<nlohmann::ordered_json>(&value)) return token->dump();
    return ToText(value);
}

// Numbers count as true unless zero, but text must read true or false in any case, blanks around
// allowed. A stored 1 is therefore true, while the text "1" throws.
bool Configuration::ToBool(const ConfigValue& value) {
    return std::visit(
        [](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::int32_t> ||
                                 std::is_same_v<V, double> || std::is_same_v<V, float>) {
                return v != 0;
            } else if constexpr (std::is_same_v<V, std::string>) {
                std::string text = Lower(Trim(v));
                if (text == "true") return true;
                if (text == "false") return false;
                throw std::invalid_argument("String '" + v + "' was not recognized as a valid Boolean.");
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                CannotCast("null", "Boolean");
            } else {
                CannotCast("JToken", "Boolean");
            }
        },
        value);
}

// Numbers are rounded, text is not: a stored 2.5 gives 2, but the text "2.5" throws because
// ParseInteger takes digits alone.
std::int32_t Configuration::ToInt(const ConfigValue& value) {
    return std::visit(
        [](const auto& v) -> std::int32_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                return v ? 1 : 0;
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max())
                    throw std::overflow_error("Value was either too large or too small for an Int32.");
                return static_cast<std::int32_t>(v);
            } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, float>) {
                return RealToInt(static_cast<double>(v));
            } else if constexpr (std::is_same_v<V, std::string>) {
                // The cast loses nothing, as ParseInteger has already held the value to the int32
                // range.
                return static_cast<std::int32_t>(ParseInteger(v));
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                CannotCast("null", "Int32");
            } else {
                CannotCast("JToken", "Int32");
            }
        },
        value);
}

float Configuration::ToFloat(const ConfigValue& value) {
    return std::visit(
        [](const auto& v) -> float {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                return v ? 1.0f : 0.0f;
            } else if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t> ||
                                 std::is_same_v<V, double> || std::is_same_v<V, float>) {
                // Large integers are rounded to what a float can hold: 16777217 becomes 16777216.
                return static_cast<float>(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return static_cast<float>(ParseReal(v));
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                CannotCast("null", "Single");
            } else {
                CannotCast("JToken", "Single");
            }
        },
        value);
}

std::string Configuration::ToText(const ConfigValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                // Capitalised, yet ToBool reads it back because it lowers the text first.
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, float>) {
                return fmt::format("{}", v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                // Unlike the other conversions, null is no failure here: a text request for a null
                // member gets empty text, not the caller's default.
                return std::string();
            } else {
                CannotCast("JToken", "String");
            }
        },
        value);
}

// A successful call replaces the whole table, including values and defaults that Set had kept in
// memory.
std::int32_t Configuration::LoadOrCreate() {
    return GuardRun(GuardStyle::Utility, "LoadOrCreate", TivraConstants::Fail,
                    [] { return SetDictionaryFromJson(LoadJson()); });
}

// The lambda captures nothing, so the coroutine holds no references that could expire while it is
// suspended.
engine::Task<std::int32_t> Configuration::LoadOrCreateAsync() {
    return GuardAsync(GuardStyle::Utility, "LoadOrCreateAsync", TivraConstants::Fail,
                      []() -> engine::Task<std::int32_t> {
                          engine::Task<std::string> load = LoadJsonAsync();
                          std::string json = co_await load;
                          co_return SetDictionaryFromJson(json);
                      });
}

std::string Configuration::LoadJson() {
    return GuardRun(GuardStyle::Utility, "LoadJson", [] {
        auto asset = engine::Resources::Load<engine::TextAsset>(FileName);
        return GetTextOrDefault(asset.get());
    });
}

engine::Task<std::string> Configuration::LoadJsonAsync() {
    return GuardAsync(GuardStyle::Utility, "LoadJsonAsync", []() -> engine::Task<std::string> {
        auto request = engine::Resources::LoadAsync<engine::TextAsset>(FileName);
        // The asset is taken from the request after this wait, once loading has finished.
        co_await request;
        auto asset = request->Get<engine::TextAsset>();  // another kind of asset counts as none
        co_return GetTextOrDefault(asset.get());
    });
}

std::string Configuration::GetTextOrDefault(const engine::TextAsset* textAsset) {
    return GuardRun(GuardStyle::Utility, "GetTextOrDefault", [&] {
        // An empty object parses into an empty table, so a missing asset counts as a successful
        // load and every key answers its default.
        if (textAsset == nullptr) return std::string("{}");
        return textAsset->text();
    });
}

std::int32_t Configuration::SetDictionaryFromJson(const std::string& json) {
    return GuardRun(GuardStyle::Utility, "SetDictionaryFromJson", TivraConstants::Fail, [&] {
        // The table may hold keys: no log line quotes its text, only where and why it fails.
        nlohmann::ordered_json parsed;
        try {
            parsed = nlohmann::ordered_json::parse(json);
        } catch (const nlohmann::json::parse_error& failure) {
            // The parser's message ends with the characters it last read; cutting from "; last
            // read:" keeps the position and reason and drops that piece of the table.
            std::string reason = failure.what();
            std::size_t quoted = reason.find("; last read:");
            if (quoted != std::string::npos) reason.erase(quoted);
            throw std::invalid_argument(
                fmt::format("The configuration table is not JSON at byte {}: {}", failure.byte, reason));
        }
        // Valid JSON of another kind stops here: for [1,2] the log names an array of 5 bytes, then
        // says it can't be deserialized.
        if (!parsed.is_object()) {
            Debugger::Error(fmt::format("({} of {} bytes)", parsed.type_name(), json.size()) +
                            "을 json 역직렬화할 수 없습니다.");
            throw std::invalid_argument("Cannot deserialize the JSON text into a key-value table.");
        }
        // Built aside and moved in at the end, so a failure at any earlier step leaves the
        // previous table, or its absence, as it was.
        std::map<std::string, ConfigValue> table;
        for (const auto& [name, member] : parsed.items()) table[name] = FromJson(member);
        Dictionary() = std::move(table);
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule::ConfigurationSystem
