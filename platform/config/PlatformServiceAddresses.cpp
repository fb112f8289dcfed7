/*
 * Reads a flat JSON asset of service addresses at the first lookup and answers later lookups from
 * a map held for the process. Get calls Load when nothing is held yet, and Load fills the map or,
 * on failure, logs the reason and leaves it empty. The optional around the map tells "not read
 * yet" from "read, but nothing there".
 */
#include "platform/config/PlatformServiceAddresses.h"

#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {
namespace {

// The transparent comparator std::less<> lets Get search with a string_view without building a
// string for each lookup.
std::optional<std::map<std::string, std::string, std::less<>>>& Held() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraPlatform::PlatformServiceAddresses", &PlatformServiceAddresses::ResetForTests);
    static std::optional<std::map<std::string, std::string, std::less<>>> held;
    return held;
}

void Load() {
    auto& held = Held();
    // Engaged before the attempt, so a failed load still counts as done and Get can use the map
    // without a further test.
    held.emplace();
    try {
        auto asset = engine::Resources::Load<engine::TextAsset>(PlatformServiceAddresses::AssetName);
        if (!asset) throw std::runtime_error("asset not found");
        if (!JsonValidator::Validate(asset->text())) throw std::runtime_error("not a JSON object");
        auto tree =
            TivraModule::SimpleJsonBase::SimpleJsonConverter::Serializer()->Deserialize(asset->text());
        if (!tree.is_object()) throw std::runtime_error("not a JSON object");
        for (const auto& [key, value] : tree.items()) {
            // Members of another kind are skipped one by one: {"a":"x","b":5} keeps a and drops b
            // without failing the load.
            if (value.is_string()) (*held)[key] = value.get<std::string>();
        }
    } catch (const std::exception& failure) {
        // Drops members stored before the failure, so no partly read table is served.
        held->clear();
        auto file =
            engine::Resources::FindFile(typeid(engine::TextAsset), PlatformServiceAddresses::AssetName);
        engine::Console::LogDataFailure(
            std::string("PlatformServiceAddresses::exception: ") + failure.what() + " (" +
            (file ? file->string() : std::string(PlatformServiceAddresses::AssetName)) + ")");
    }
}

}  // namespace

std::string PlatformServiceAddresses::Get(std::string_view key) {
    if (!Held()) Load();
    auto found = Held()->find(key);
    return found != Held()->end() ? found->second : std::string();
}

void PlatformServiceAddresses::ResetForTests() {
    Held().reset();
}

}  // namespace TivraPlatform
