#pragma once
// One parameter value of an analytics event, keeping the kind the caller gave it: absent,
// boolean, 32- or 64-bit integer, 32- or 64-bit float, text, or a JSON value (objects and
// arrays read from JSON, records written for revenue requests). Senders depend on the kind
// (a 64-bit float is the only number some send as a number), so nothing converts it early.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace Analytics {

class AnalyticsValue {
  public:
    enum class Kind { Absent, Bool, Int32, Int64, Float, Double, Text, Json };

    AnalyticsValue() = default;  // absent
    AnalyticsValue(std::nullptr_t) {}
    template <std::same_as<bool> B>
    AnalyticsValue(B value) : value_(static_cast<bool>(value)) {}
    // Signed integers of up to 32 bits stay 32-bit; wider ones and unsigned 32-bit ones 64-bit.
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) AnalyticsValue(I value) {
        if constexpr (std::is_signed_v<I> && sizeof(I) <= 4)
            value_ = static_cast<std::int32_t>(value);
        else if constexpr (!std::is_signed_v<I> && sizeof(I) < 4)
            value_ = static_cast<std::int32_t>(value);
        else
            value_ = static_cast<std::int64_t>(value);
    }
    AnalyticsValue(float value) : value_(value) {}
    AnalyticsValue(double value) : value_(value) {}
    AnalyticsValue(std::string text) : value_(std::move(text)) {}
    AnalyticsValue(const char* text) {
        if (text != nullptr) value_ = std::string(text);
    }
    AnalyticsValue(std::string_view text) : value_(std::string(text)) {}
    // A JSON value; null becomes absent, texts, numbers and booleans their own kinds, objects
    // and arrays stay JSON.
    static AnalyticsValue FromJson(const nlohmann::ordered_json& json);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool IsAbsent() const { return kind() == Kind::Absent; }
    bool IsNumber() const;

    const bool* AsBool() const { return std::get_if<bool>(&value_); }
    const std::int32_t* AsInt32() const { return std::get_if<std::int32_t>(&value_); }
    const std::int64_t* AsInt64() const { return std::get_if<std::int64_t>(&value_); }
    const float* AsFloat() const { return std::get_if<float>(&value_); }
    const double* AsDouble() const { return std::get_if<double>(&value_); }
    const std::string* AsText() const { return std::get_if<std::string>(&value_); }
    // Null unless the kind is Json.
    const nlohmann::ordered_json* AsJson() const;

    // The invariant text: "" when absent, "True"/"False", decimal integers, the shortest
    // float text that reads back the same with "." ("0.25", "1E-05"), texts as they are,
    // JSON compact.
    std::string InvariantText() const;
    // The same with the current culture's decimal separator.
    std::string CultureText() const;
    // The value as JSON: null when absent; a 32-bit float as the number its text shows.
    nlohmann::ordered_json ToJson() const;

    // Same kind family and value: integers equal integers of either width, floats equal
    // floats of either width when the values are the same, texts texts, JSON JSON.
    friend bool operator==(const AnalyticsValue& a, const AnalyticsValue& b);
    friend bool operator!=(const AnalyticsValue& a, const AnalyticsValue& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const AnalyticsValue& value);

  private:
    using Json = std::shared_ptr<const nlohmann::ordered_json>;  // shared, never changed
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, Json> value_;
};

const char* KindName(AnalyticsValue::Kind kind);

}  // namespace Analytics
