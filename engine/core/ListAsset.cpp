/*
 * Turns JSON text into a list asset whose fields hold resolved, shared assets. RegisterType and
 * RegisterResolver fill a process-wide registry, which FromJson reads to learn a list's fields and
 * how to find their entries. The file loader set up by EnsureRegistered goes through FromJson too.
 * A list type must therefore be registered before a list of that type is parsed, while lists
 * already loaded keep the entries they have.
 */
#include "engine/core/ListAsset.h"

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeName.h"

namespace engine {

namespace {

struct ListRegistry {
    std::map<std::string, std::vector<ListAsset::ListField>, std::less<>> types;
    std::unordered_map<std::type_index, ListAsset::Resolver> resolvers;
    bool loaderRegistered = false;
};

ListRegistry& Registry() {
    static auto* registry = new ListRegistry();
    return *registry;
}

std::shared_ptr<Object> Resolve(std::type_index type, const std::string& name) {
    auto& resolvers = Registry().resolvers;
    // A resolver that is registered but empty counts as none, and its type falls through to
    // Resources. Once a usable resolver exists its answer is final, even nullptr.
    if (auto it = resolvers.find(type); it != resolvers.end() && it->second) return it->second(name);
    // Looked for first, so a miss is reported once, by the list.
    if (!Resources::FindFile(type, name)) return nullptr;
    return Resources::LoadUntyped(type, name);
}

// Gives Field something to return by reference for an unknown name; a local vector would leave the
// reference dangling.
const std::vector<std::shared_ptr<Object>>& NoEntries() {
    static const std::vector<std::shared_ptr<Object>> none;
    return none;
}

}  // namespace

void ListAsset::RegisterType(std::string typeName, std::vector<ListField> fields) {
    Registry().types[std::move(typeName)] = std::move(fields);
}

void ListAsset::RegisterResolver(std::type_index elementType, Resolver resolver) {
    Registry().resolvers[elementType] = std::move(resolver);
}

void ListAsset::EnsureRegistered() {
    auto& registry = Registry();
    if (registry.loaderRegistered) return;
    registry.loaderRegistered = true;
    Resources::RegisterLoader<ListAsset>(
        {".list"},
        [](const std::filesystem::path& file, const std::string& name) -> std::shared_ptr<ListAsset> {
            std::ifstream in(file, std::ios::binary);
            if (!in) return nullptr;
            std::ostringstream data;
            data << in.rdbuf();
            std::string failure;
            // Passing failure keeps FromJson from logging, so the reason travels only in the
            // exception thrown below.
            auto list = FromJson(name, data.str(), &failure);
            // Resources names the file beside the reason.
            if (!list) throw std::runtime_error(failure);
            return list;
        });
}

std::shared_ptr<ListAsset> ListAsset::FromJson(std::string name, std::string_view jsonText,
                                               std::string* failure) {
    // Reports a reason through exactly one channel, the caller's string or the console, and
    // returns the nullptr that FromJson hands back.
    auto fail = [&](std::string line) -> std::shared_ptr<ListAsset> {
        if (failure != nullptr)
            *failure = std::move(line);
        else
            Console::LogError(line);
        return nullptr;
    };
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches.
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fail(fmt::format("ListAsset '{}': not a JSON object", name));
    auto typeIt = json.find("type");
    if (typeIt == json.end() || !typeIt->is_string())
        return fail(fmt::format("ListAsset '{}': no \"type\"", name));
    std::string type = typeIt->get<std::string>();
    auto& types = Registry().types;
    auto schema = types.find(type);
    if (schema == types.end()) return fail(fmt::format("ListAsset '{}': unknown list type '{}'", name, type));
    auto list = std::make_shared<ListAsset>();
    // name is moved from here, so the messages below use list->GetName().
    list->SetName(std::move(name));
    list->type_ = type;
    // The registered schema drives the loop, not the JSON: keys it does not list are ignored, and
    // a registered field absent from the JSON becomes an empty field without a warning.
    for (const ListField& field : schema->second) {
        std::vector<std::shared_ptr<Object>> entries;
        auto it = json.find(field.name);
        if (it != json.end() && !it->is_array()) {
            Console::LogWarning(
                fmt::format("ListAsset '{}': field '{}' is not an array", list->GetName(), field.name));
        } else if (it != json.end()) {
            for (const auto& item : *it) {
                std::shared_ptr<Object> asset;
                // An item that is not a string leaves asset null and takes the same warning path
                // as a name that finds nothing.
                if (item.is_string()) asset = Resolve(field.elementType, item.get<std::string>());
                if (!asset) {
                    Console::LogWarning(fmt::format(
                        "ListAsset '{}': {} {} not found, kept as an empty entry", list->GetName(),
                        ShortTypeName(Demangle(field.elementType.name())), item.dump()));
                }
                // Misses are pushed too, so positions match the JSON: ["a", "missing", "c"] gives
                // three entries with nullptr at index 1.
                entries.push_back(std::move(asset));
            }
        }
        list->fields_.emplace_back(field.name, std::move(entries));
    }
    return list;
}

const std::vector<std::shared_ptr<Object>>& ListAsset::Field(std::string_view field) const {
    for (const auto& [name, entries] : fields_)
        if (name == field) return entries;
    return NoEntries();
}

}  // namespace engine
