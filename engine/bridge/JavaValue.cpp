/*
 * Reads a bridge value back as one concrete kind and renders it as text for logs. An accessor
 * probes the stored variant for the kind asked, in some cases tries other kinds that convert, and
 * otherwise ends in a shared helper that throws JavaException naming both kinds. Reading leaves
 * the value unchanged, so a caller may try another accessor after a mismatch.
 */
#include "engine/bridge/JavaValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace engine {
namespace {

const char* KindName(const JavaValue::Storage& value) {
    // Indexed by the variant's position, so the order must follow JavaValue::Storage: index 3 is
    // std::int64_t and gives "long".
    static const char* const names[] = {"null",  "bool",   "int",      "long",
                                        "float", "string", "string[]", "object"};
    return names[value.index()];
}

// Being noreturn lets the accessors end in this call without a return of their own.
[[noreturn]] void Mismatch(const JavaValue::Storage& value, const char* wanted) {
    throw JavaException(fmt::format("JavaValue: {} wanted, {} held", wanted, KindName(value)));
}

}  // namespace

bool JavaValue::IsNull() const {
    if (std::holds_alternative<std::monostate>(value_)) return true;
    if (auto* handle = std::get_if<JavaHandle>(&value_)) return !*handle;
    return false;
}

bool JavaValue::AsBool() const {
    if (auto* v = std::get_if<bool>(&value_)) return *v;
    Mismatch(value_, "bool");
}

std::int32_t JavaValue::AsInt() const {
    if (auto* v = std::get_if<std::int32_t>(&value_)) return *v;
    Mismatch(value_, "int");
}

std::int64_t JavaValue::AsLong() const {
    if (auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    // Widening goes one way: a held int 7 reads as 7L, while AsInt refuses a held long.
    if (auto* v = std::get_if<std::int32_t>(&value_)) return *v;
    Mismatch(value_, "long");
}

float JavaValue::AsFloat() const {
    if (auto* v = std::get_if<float>(&value_)) return *v;
    if (auto* v = std::get_if<std::int32_t>(&value_)) return static_cast<float>(*v);
    // A float has 24 bits of precision, so 16777217 arrives as 16777216.
    if (auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<float>(*v);
    Mismatch(value_, "float");
}

// The reference points into this value and must not outlive it.
const std::string& JavaValue::AsString() const {
    if (auto* v = std::get_if<std::string>(&value_)) return *v;
    Mismatch(value_, "string");
}

const std::vector<std::string>& JavaValue::AsStringArray() const {
    if (auto* v = std::get_if<std::vector<std::string>>(&value_)) return *v;
    Mismatch(value_, "string[]");
}

JavaHandle JavaValue::AsObject() const {
    if (auto* v = std::get_if<JavaHandle>(&value_)) return *v;
    // A plain null reads as the null handle, matching IsNull, which treats the two alike.
    if (std::holds_alternative<std::monostate>(value_)) return {};
    Mismatch(value_, "object");
}

std::string ToString(const JavaValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v) + "L"; }
        std::string operator()(float v) const { return fmt::format("{}f", v); }
        std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
        std::string operator()(const std::vector<std::string>& v) const {
            return "[" + fmt::format("{}", fmt::join(v, ",")) + "]";
        }
        std::string operator()(JavaHandle v) const { return v ? "@" + std::to_string(v.id) : "null"; }
    };
    return std::visit(Visitor{}, value.storage());
}

}  // namespace engine
