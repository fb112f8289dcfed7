#pragma once
// One entry of the update server's list: a version, its code, how urgent the update is and
// the server's free text. The raw priority clamps to 0..6 (6, one past MustImmediately,
// outranks it).
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "foundation/util/TivraVersion.h"

namespace Store {

enum class UpdatePriority : std::int32_t {
    NearlyNoNeed = 0,
    Minor = 1,
    Flexible = 2,
    Recommended = 3,
    StronglyRecommended = 4,
    MustImmediately = 5,
};
// The name, or the number for a value without one.
std::string UpdatePriorityName(UpdatePriority priority);

struct VersionSuggestion {
    using Priority = ::Store::UpdatePriority;

    std::optional<std::string> version;
    std::int32_t versionCode = 0;
    std::int32_t priority = 0;
    std::optional<std::string> message;

    // The version with its code, which always counts as present.
    TivraModule::Utility::TivraVersion TargetVersion() const;
    ::Store::UpdatePriority UpdatePriority() const;
    // "(version, versionCode, priority by name, message)".
    std::string ToString() const;

    // A suggestion that only carries a priority (tests of the screens).
    static VersionSuggestion WithPriority(std::int64_t priority);
};

// The server's JSON: "version" and "message" texts, "versionCode" and "priority" numbers
// (0 when absent). A member of the wrong type throws the library's type error.
void from_json(const nlohmann::json& json, VersionSuggestion& suggestion);

}  // namespace Store
