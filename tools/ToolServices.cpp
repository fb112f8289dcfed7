/*
 * Loads the tools' settings asset on first use and serves later reads from one process-wide cached
 * JSON object. Text looks its key up through Values, so whichever of the two is called first
 * triggers the load.
 */
#include "tools/ToolServices.h"

#include <optional>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"

namespace Tools {

namespace {

std::optional<nlohmann::json>& Held() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::ToolServices", &ToolServices::ResetForTests);
    static std::optional<nlohmann::json> held;
    return held;
}

}  // namespace

const nlohmann::json& ToolServices::Values() {
    auto& held = Held();
    if (held) return *held;
    // Filled before the load, so a missing or malformed asset leaves an empty object cached and
    // neither the load nor its warning is repeated.
    held.emplace(nlohmann::json::object());
    auto asset = engine::Resources::Load<engine::TextAsset>(AssetName);
    if (!asset) {
        engine::Console::LogWarning(std::string("ToolServices: ") + AssetName + " not found, defaults used");
        return *held;
    }
    // With exceptions off, malformed text gives a discarded value, which fails the object test
    // below just as an array would.
    nlohmann::json tree = nlohmann::json::parse(asset->text(), nullptr, false);
    if (!tree.is_object()) {
        engine::Console::LogWarning(std::string("ToolServices: ") + AssetName +
                                    " is no JSON object, defaults used");
        return *held;
    }
    *held = std::move(tree);
    return *held;
}

std::string ToolServices::Text(std::string_view key) {
    const nlohmann::json& values = Values();
    auto at = values.find(key);
    return at != values.end() && at->is_string() ? at->get<std::string>() : std::string();
}

void ToolServices::ResetForTests() {
    Held().reset();
}

}  // namespace Tools
