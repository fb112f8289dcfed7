/*
 * Rewrites the backend addresses inside a few named JSON assets while they load, and passes other
 * text assets through as read. Install registers the loader; for a deployment asset it asks
 * FromEnvironment for the origin, then ReplaceOrigins parses the text, Visit walks the tree and
 * ReplaceOrigin rewrites each string. OriginEnd decides both whether a string is an address and
 * whether the setting is a bare origin. No state is kept between loads.
 */
#include "app/BackendOrigin.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"

namespace TivraApp {
namespace {

// Where the origin of an http(s) address ends (the first "/", "?" or "#" after the
// scheme), or npos when the text is no such address.
std::size_t OriginEnd(std::string_view address) {
    std::size_t scheme = 0;
    if (address.rfind("http://", 0) == 0) {
        scheme = 7;
    } else if (address.rfind("https://", 0) == 0) {
        scheme = 8;
    } else {
        return std::string_view::npos;
    }
    if (address.size() == scheme) return std::string_view::npos;
    std::size_t end = address.find_first_of("/?#", scheme);
    return end == std::string_view::npos ? address.size() : end;
}

void Visit(nlohmann::ordered_json& node, std::string_view origin) {
    if (node.is_string()) {
        node = BackendOrigin::ReplaceOrigin(node.get<std::string>(), origin);
    } else if (node.is_object() || node.is_array()) {
        // Only values are visited, so object keys stay as they are even when they look like
        // addresses.
        for (auto& child : node) Visit(child, origin);
    }
}

}  // namespace

bool BackendOrigin::IsDeploymentAsset(std::string_view name) {
    return name == "tivraplatform.services" || name == "wendo.configuration" || name == "tivratools.services";
}

std::string BackendOrigin::ReplaceOrigin(std::string_view address, std::string_view origin) {
    std::size_t end = OriginEnd(address);
    if (end == std::string_view::npos) return std::string(address);
    return std::string(origin) + std::string(address.substr(end));
}

std::string BackendOrigin::ReplaceOrigins(const std::string& json, std::string_view origin) {
    auto tree = nlohmann::ordered_json::parse(json, nullptr, false);
    if (tree.is_discarded()) return json;
    Visit(tree, origin);
    // The tree is written out afresh with four-space indents, so the layout can change even when
    // no address did; ordered_json keeps the members in their order.
    return tree.dump(4);
}

std::optional<std::string> BackendOrigin::FromEnvironment() {
    const char* value = std::getenv(EnvironmentName);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string text = value;
    while (!text.empty() && text.back() == '/') text.pop_back();
    // An origin only: scheme, host and port, nothing after them.
    if (OriginEnd(text) != text.size()) return std::nullopt;
    return text;
}

void BackendOrigin::Install() {
    // The setting is read as each deployment asset loads, so it needs no start-up order.
    engine::Resources::RegisterLoader(
        typeid(engine::TextAsset), "TextAsset", {".json", ".txt", ".csv", ".bytes"},
        [](const std::filesystem::path& file, const std::string& name) -> std::shared_ptr<engine::Object> {
            std::ifstream in(file, std::ios::binary);
            if (!in) return nullptr;
            std::ostringstream data;
            data << in.rdbuf();
            // An empty file doesn't set the bad bit, so it loads as an empty asset.
            if (in.bad()) return nullptr;
            std::string text = data.str();
            if (IsDeploymentAsset(name)) {
                if (auto origin = FromEnvironment()) {
                    text = ReplaceOrigins(text, *origin);
                } else if (const char* value = std::getenv(EnvironmentName);
                           value != nullptr && *value != '\0') {
                    engine::Console::LogWarning(
                        "BackendOrigin: TIVRA_BACKEND_ORIGIN is no http(s) origin; ignored");
                }
            }
            return std::make_shared<engine::TextAsset>(name, std::move(text));
        });
}

}  // namespace TivraApp
