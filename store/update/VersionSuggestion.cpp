/*
 * Turns one JSON entry of the server's list into a VersionSuggestion and offers views of it. The
 * JSON library finds from_json through argument-dependent lookup, so it has to stay in the
 * namespace of the type. It fills the fields through two readers, which take a missing or null
 * member as absent and throw on a wrong type. The priority is stored without the narrowing to
 * 0..6, which happens when UpdatePriority() is asked.
 */
#include "store/update/VersionSuggestion.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace Store {
namespace {

std::int32_t ReadInt(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return 0;
    // A number written as 1.0 is refused as well, since the library holds it as a float.
    if (!found->is_number_integer())
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not a whole number", &*found);
    std::int64_t value = found->get<std::int64_t>();
    // Whole numbers beyond 32 bits go to the nearest end: 3000000000 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> ReadText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::string UpdatePriorityName(UpdatePriority priority) {
    switch (priority) {
        case UpdatePriority::NearlyNoNeed:
            return "NearlyNoNeed";
        case UpdatePriority::Minor:
            return "Minor";
        case UpdatePriority::Flexible:
            return "Flexible";
        case UpdatePriority::Recommended:
            return "Recommended";
        case UpdatePriority::StronglyRecommended:
            return "StronglyRecommended";
        case UpdatePriority::MustImmediately:
            return "MustImmediately";
    }
    // Reached for values without an enumerator, which ToString can pass on: 6 gives "6".
    return std::to_string(static_cast<std::int32_t>(priority));
}

TivraModule::Utility::TivraVersion VersionSuggestion::TargetVersion() const {
    return TivraModule::Utility::TivraVersion(version, versionCode);
}

UpdatePriority VersionSuggestion::UpdatePriority() const {
    // -4 gives 0 and 99 gives 6. The enum needs its qualified name because the method of the same
    // name hides it inside the class.
    return static_cast<::Store::UpdatePriority>(std::clamp(priority, 0, 6));
}

std::string VersionSuggestion::ToString() const {
    // Shows the stored priority unclamped: 9 prints as "9", though UpdatePriority() answers 6.
    return fmt::format("({0}, {1}, {2}, {3})", version.value_or(""), versionCode,
                       UpdatePriorityName(static_cast<::Store::UpdatePriority>(priority)),
                       message.value_or(""));
}

VersionSuggestion VersionSuggestion::WithPriority(std::int64_t priority) {
    VersionSuggestion suggestion;
    suggestion.priority = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        priority, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return suggestion;
}

void from_json(const nlohmann::json& json, VersionSuggestion& suggestion) {
    // A find on a non-object just reports nothing found, so without this check a bare 5 would pass
    // as a suggestion with default fields.
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "a suggestion is not an object", &json);
    suggestion.version = ReadText(json, "version");
    suggestion.versionCode = ReadInt(json, "versionCode");
    suggestion.priority = ReadInt(json, "priority");
    suggestion.message = ReadText(json, "message");
}

}  // namespace Store
