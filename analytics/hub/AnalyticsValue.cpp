/*
 * Converts one event value between its stored kind, text and JSON. FromJson picks a kind from the
 * JSON type, while InvariantText and ToJson switch on kind() to write the value out; CultureText
 * is InvariantText with the decimal separator exchanged. A trip through JSON can change the kind:
 * an Int32 returns as Int64 and a Float as Double. Objects and arrays sit behind a shared pointer
 * to const, so copying a value does not copy its tree.
 */
#include "analytics/hub/AnalyticsValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/core/Culture.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/storage/JsonMapping.h"

namespace Analytics {

AnalyticsValue AnalyticsValue::FromJson(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::ordered_json::value_t::null:
        case nlohmann::ordered_json::value_t::discarded:
            return {};
        case nlohmann::ordered_json::value_t::boolean:
            return AnalyticsValue(json.get<bool>());
        case nlohmann::ordered_json::value_t::number_integer:
            return AnalyticsValue(json.get<std::int64_t>());
        // The parser gives non-negative integers as unsigned, so a plain 5 arrives here and
        // becomes Int64. Past INT64_MAX the signed cast would change the number, so it becomes a
        // Double and may lose low digits: 18446744073709551615 turns into about 1.8447E19.
        case nlohmann::ordered_json::value_t::number_unsigned: {
            const auto value = json.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(INT64_MAX))
                return AnalyticsValue(static_cast<double>(value));
            return AnalyticsValue(static_cast<std::int64_t>(value));
        }
        case nlohmann::ordered_json::value_t::number_float:
            return AnalyticsValue(json.get<double>());
        case nlohmann::ordered_json::value_t::string:
            return AnalyticsValue(json.get<std::string>());
        // Objects and arrays are copied once into shared storage, so the caller's tree may change
        // or go away afterwards.
        default: {
            AnalyticsValue out;
            out.value_ = std::make_shared<const nlohmann::ordered_json>(json);
            return out;
        }
    }
}

bool AnalyticsValue::IsNumber() const {
    const Kind k = kind();
    return k == Kind::Int32 || k == Kind::Int64 || k == Kind::Float || k == Kind::Double;
}

// The pointer is borrowed from the shared holder and must not outlive the values that share it.
const nlohmann::ordered_json* AnalyticsValue::AsJson() const {
    const Json* json = std::get_if<Json>(&value_);
    return json != nullptr ? json->get() : nullptr;
}

std::string AnalyticsValue::InvariantText() const {
    switch (kind()) {
        case Kind::Absent:
            return {};
        case Kind::Bool:
            return *AsBool() ? "True" : "False";
        case Kind::Int32:
            return std::to_string(*AsInt32());
        case Kind::Int64:
            return std::to_string(*AsInt64());
        case Kind::Float:
            return TivraModule::FloatText(*AsFloat());
        case Kind::Double:
            return TivraModule::DoubleText(*AsDouble());
        case Kind::Text:
            return *AsText();
        case Kind::Json:
            return TivraModule::JsonMapping::DumpOutsideText(*AsJson());
    }
    return {};
}

std::string AnalyticsValue::CultureText() const {
    std::string text = InvariantText();
    // Text and Json are left alone: under a comma culture the Double 0.25 becomes "0,25", while a
    // Text "1.2" and numbers inside Json keep their point.
    if (kind() == Kind::Float || kind() == Kind::Double) {
        const char separator = engine::Culture::DecimalSeparator();
        if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
    }
    return text;
}

nlohmann::ordered_json AnalyticsValue::ToJson() const {
    switch (kind()) {
        case Kind::Absent:
            return nullptr;
        case Kind::Bool:
            return *AsBool();
        case Kind::Int32:
            return *AsInt32();
        case Kind::Int64:
            return *AsInt64();
        case Kind::Float: {
            // The digits the float's own text shows (0.1f writes 0.1, not 0.100000001490116).
            const float value = *AsFloat();
            // JSON has no notation for NaN or infinity, so they are written as null and read back
            // as absent.
            if (!std::isfinite(value)) return nullptr;
            const std::string text = TivraModule::FloatText(value);
            // Starts as the widened float because from_chars leaves its target unchanged when it
            // cannot read the text.
            double shown = value;
            std::from_chars(text.data(), text.data() + text.size(), shown);
            return shown;
        }
        case Kind::Double: {
            const double value = *AsDouble();
            if (!std::isfinite(value)) return nullptr;
            return value;
        }
        case Kind::Text:
            return *AsText();
        case Kind::Json:
            return *AsJson();
    }
    return nullptr;
}

bool operator==(const AnalyticsValue& a, const AnalyticsValue& b) {
    using Kind = AnalyticsValue::Kind;
    auto integer = [](const AnalyticsValue& v) -> std::optional<std::int64_t> {
        if (const auto* i = v.AsInt32()) return *i;
        if (const auto* l = v.AsInt64()) return *l;
        return std::nullopt;
    };
    auto floating = [](const AnalyticsValue& v) -> std::optional<double> {
        if (const auto* f = v.AsFloat()) return static_cast<double>(*f);
        if (const auto* d = v.AsDouble()) return *d;
        return std::nullopt;
    };
    if (auto ia = integer(a)) {
        auto ib = integer(b);
        return ib && *ia == *ib;
    }
    if (auto fa = floating(a)) {
        auto fb = floating(b);
        return fb && *fa == *fb;
    }
    // From here a is not numeric, so a numeric b already differs in kind and the default branch
    // below stands for kinds handled above.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::Absent:
            return true;
        case Kind::Bool:
            return *a.AsBool() == *b.AsBool();
        case Kind::Text:
            return *a.AsText() == *b.AsText();
        case Kind::Json:
            // Ordered objects compare in sequence, so the same members in another order are
            // unequal.
            return *a.AsJson() == *b.AsJson();
        default:
            return false;
    }
}

// Shows the kind beside the text so that values that look alike stay apart: Int32(5), Int64(5),
// Text(5).
std::ostream& operator<<(std::ostream& out, const AnalyticsValue& value) {
    return out << KindName(value.kind()) << "(" << value.InvariantText() << ")";
}

const char* KindName(AnalyticsValue::Kind kind) {
    switch (kind) {
        case AnalyticsValue::Kind::Absent:
            return "Absent";
        case AnalyticsValue::Kind::Bool:
            return "Bool";
        case AnalyticsValue::Kind::Int32:
            return "Int32";
        case AnalyticsValue::Kind::Int64:
            return "Int64";
        case AnalyticsValue::Kind::Float:
            return "Float";
        case AnalyticsValue::Kind::Double:
            return "Double";
        case AnalyticsValue::Kind::Text:
            return "Text";
        case AnalyticsValue::Kind::Json:
            return "Json";
    }
    return "Unknown";
}

}  // namespace Analytics
