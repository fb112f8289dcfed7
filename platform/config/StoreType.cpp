/*
 * Maps store types to and from text in three forms: names, labels and abbreviations, and reads and
 * writes them as JSON. Each form has its own table, scanned from the front, and text is compared
 * in lower case on both sides. Label and abbreviation lookups run inside a guard and fall back to
 * empty text or None, whereas the JSON reader throws to its caller on input it can't accept.
 */
#include "platform/config/StoreType.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraPlatform {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

// Serves both StoreTypeName and from_json, so changing a name here also changes which texts the
// configuration may use.
const std::pair<StoreType, const char*> kNames[] = {
    {StoreType::None, "None"},
    {StoreType::AppleStore, "AppleStore"},
    {StoreType::GoogleStore, "GoogleStore"},
    {StoreType::AmazonStore, "AmazonStore"},
    {StoreType::MacAppStore, "MacAppStore"},
    {StoreType::WindowsStore, "WindowsStore"},
    {StoreType::WindowsStandAlone, "WindowsStandAlone"},
    {StoreType::LinuxStandAlone, "LinuxStandAlone"},
};

// The lambda takes unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string Find(const StoreTypeTable& table, StoreType type) {
    for (const auto& [value, text] : table)
        if (value == type) return text;
    return "";
}

// Lowers the wanted text once and each entry as it goes: "Android" in the labels gives
// GoogleStore. The what argument opens the failure message, so the report tells a label from an
// abbreviation.
StoreType Search(const StoreTypeTable& table, std::string_view text, const char* what) {
    std::string wanted = Lower(text);
    for (const auto& [value, entry] : table)
        if (Lower(entry) == wanted) return value;
    TivraModule::Assertion::Check(
        false, std::string(what) + std::string(text) +
                   ". It may perform actions that are not appropriate for the current store");
    return StoreType::None;
}

}  // namespace

std::string StoreTypeName(StoreType type) {
    for (const auto& [value, name] : kNames)
        if (value == type) return name;
    return std::to_string(static_cast<std::int32_t>(type));
}

// The last two entries have the same text here and in Abbreviations, so "linux" is found by
// FromLabel and FromAbbr alike.
const StoreTypeTable& StoreTypeExtensions::Labels() {
    static const StoreTypeTable table = {
        {StoreType::None, "none"},
        {StoreType::AppleStore, "ios"},
        {StoreType::GoogleStore, "android"},
        {StoreType::AmazonStore, "amazon"},
        {StoreType::MacAppStore, "macosx"},
        {StoreType::WindowsStore, "windows"},
        {StoreType::WindowsStandAlone, "windowsstandalone"},
        {StoreType::LinuxStandAlone, "linux"},
    };
    return table;
}

const StoreTypeTable& StoreTypeExtensions::Abbreviations() {
    static const StoreTypeTable table = {
        {StoreType::None, "none"},
        {StoreType::AppleStore, "ap"},
        {StoreType::GoogleStore, "go"},
        {StoreType::AmazonStore, "am"},
        {StoreType::MacAppStore, "ma"},
        {StoreType::WindowsStore, "ms"},
        {StoreType::WindowsStandAlone, "windowsstandalone"},
        {StoreType::LinuxStandAlone, "linux"},
    };
    return table;
}

std::string StoreTypeExtensions::ToLabel(StoreType type) {
    return GuardRun(GuardStyle::ProfiledPlatform, "ToLabel", [&] { return Find(Labels(), type); });
}

std::string StoreTypeExtensions::ToAbbr(StoreType type) {
    return GuardRun(GuardStyle::ProfiledPlatform, "ToAbbr", [&] { return Find(Abbreviations(), type); });
}

// None is handed to the guard as the fallback, so it is the answer whether Search returns it or
// throws. A caller can't tell unknown text from the label "none" by the result.
StoreType StoreTypeExtensions::FromLabel(std::string_view label) {
    return GuardRun(GuardStyle::ProfiledPlatform, "FromLabel", StoreType::None,
                    [&] { return Search(Labels(), label, "Unknown StoreLabel: "); });
}

StoreType StoreTypeExtensions::FromAbbr(std::string_view abbr) {
    return GuardRun(GuardStyle::ProfiledPlatform, "FromAbbr", StoreType::None,
                    [&] { return Search(Abbreviations(), abbr, "Unknown StoreAbbr: "); });
}

// Written as the number, a form from_json reads back even for a value outside the enumeration.
void to_json(nlohmann::ordered_json& json, const StoreType& type) {
    json = static_cast<std::int32_t>(type);
}

void from_json(const nlohmann::ordered_json& json, StoreType& type) {
    if (json.is_number_integer()) {
        // Read wide, then range-checked: a number past 32 bits is no store type.
        const bool tooLarge = json.is_number_unsigned() && json.get<std::uint64_t>() > INT32_MAX;
        const auto wide = tooLarge ? std::int64_t{0} : json.get<std::int64_t>();
        if (tooLarge || wide < INT32_MIN || wide > INT32_MAX)
            throw nlohmann::ordered_json::out_of_range::create(406, "StoreType number out of range", &json);
        // Range is checked, membership is not: 42 is stored as it is, and StoreTypeName then gives
        // "42" and ToLabel gives empty text.
        type = static_cast<StoreType>(static_cast<std::int32_t>(wide));
        return;
    }
    // Names are matched here, not labels: "googlestore" is accepted, but "android" throws.
    if (json.is_string()) {
        std::string wanted = Lower(json.get<std::string>());
        for (const auto& [value, name] : kNames) {
            if (Lower(name) == wanted) {
                type = value;
                return;
            }
        }
        throw nlohmann::ordered_json::type_error::create(302, "unknown StoreType name", &json);
    }
    throw nlohmann::ordered_json::type_error::create(
        302, std::string("StoreType must be a number or a name, but is ") + json.type_name(), &json);
}

}  // namespace TivraPlatform
