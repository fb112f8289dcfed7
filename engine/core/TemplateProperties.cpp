/*
 * Turns the JSON of one component's template entry into engine values: vectors, colours, and
 * references to objects or components. The vector and colour getters look their key up through
 * Find, give the caller's fallback when it is absent or null, and log a value of the wrong shape
 * through ReportError before falling back. References go through ResolveObject, which hands the
 * path to the resolver given at construction, then through FindComponentByTypeName when a type is
 * named. Named colours sit apart, in one process-wide table.
 */
#include "engine/core/TemplateProperties.h"

#include <fmt/format.h>

#include <cstdlib>
#include <map>

#include "engine/core/Console.h"
#include "engine/core/Template.h"

namespace engine {
namespace {

// Fills out from an array, or from an object keyed by the letters of names. Parts the node lacks
// are not touched, so the caller loads its defaults first. On false, out may be half written and
// must be dropped.
bool ReadFloats(const TemplateJson& node, float* out, std::size_t count, const char* names) {
    if (node.is_array()) {
        // The 2 to 4 limit holds whatever count is: [1, 2, 3] read with count 2 gives 1 and 2, and
        // the third element is not checked.
        if (node.size() < 2 || node.size() > 4) return false;
        for (std::size_t i = 0; i < node.size() && i < count; ++i) {
            if (!node[i].is_number()) return false;
            out[i] = node[i].get<float>();
        }
        return true;
    }
    if (node.is_object()) {
        for (std::size_t i = 0; i < count; ++i) {
            std::string key(1, names[i]);
            auto it = node.find(key);
            if (it == node.end()) continue;
            if (!it->is_number()) return false;
            out[i] = it->get<float>();
        }
        return true;
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Strips leading "./" pairs first, so "././Body" searches for "Body" and "./" alone ends as the
// base itself.
GameObject* ResolveTemplatePath(GameObject* base, std::string_view path) {
    if (base == nullptr) return nullptr;
    while (path.size() >= 2 && path.substr(0, 2) == "./") path.remove_prefix(2);
    if (path.empty() || path == ".") return base;
    Transform* t = base->transform()->Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
}

// The JSON is held by reference, not copied, so it must outlive this object and the pointers Find
// returns into it.
TemplateProperties::TemplateProperties(const TemplateJson& json, std::string templateName,
                                       std::string componentType, Resolver resolver)
    : json_(json),
      templateName_(std::move(templateName)),
      componentType_(std::move(componentType)),
      resolver_(std::move(resolver)) {}

const TemplateJson* TemplateProperties::Find(std::string_view key) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(std::string(key));
    return it != json_.end() ? &*it : nullptr;
}

// A key set to null counts as present here, though the getters treat it as absent.
bool TemplateProperties::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

Vector2 TemplateProperties::GetVector2(std::string_view key, Vector2 fallback) const {
    const TemplateJson* node = Find(key);
    if (node == nullptr || node->is_null()) return fallback;
    float v[2] = {fallback.x, fallback.y};
    if (!ReadFloats(*node, v, 2, "xy")) {
        ReportError(key, "is not a vector ([x, y])");
        return fallback;
    }
    return {v[0], v[1]};
}

Vector3 TemplateProperties::GetVector3(std::string_view key, Vector3 fallback) const {
    const TemplateJson* node = Find(key);
    if (node == nullptr || node->is_null()) return fallback;
    float v[3] = {fallback.x, fallback.y, fallback.z};
    if (!ReadFloats(*node, v, 3, "xyz")) {
        ReportError(key, "is not a vector ([x, y, z])");
        return fallback;
    }
    return {v[0], v[1], v[2]};
}

namespace {
// Built on first use, so a registration from another file's static initialiser works, and never
// freed, so it stays valid during shutdown.
std::map<std::string, Color, std::less<>>& NamedColors() {
    static auto* colors = new std::map<std::string, Color, std::less<>>();
    return *colors;
}
}  // namespace

void RegisterNamedColor(std::string name, Color color) {
    NamedColors()[std::move(name)] = color;
}

std::optional<Color> FindNamedColor(std::string_view name) {
    std::string_view base = name;
    std::optional<float> alpha;
    if (auto at = name.find('@'); at != std::string_view::npos) {
        base = name.substr(0, at);
        std::string number(name.substr(at + 1));
        char* end = nullptr;
        float a = std::strtof(number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size() || !(a >= 0.0f && a <= 1.0f))
            return std::nullopt;
        alpha = a;
    }
    auto it = NamedColors().find(base);
    if (it == NamedColors().end()) return std::nullopt;
    Color c = it->second;
    if (alpha) c.a = *alpha;
    return c;
}

Color TemplateProperties::GetColor(std::string_view key, Color fallback) const {
    const TemplateJson* node = Find(key);
    if (node == nullptr || node->is_null()) return fallback;
    if (node->is_string()) {
        const std::string& text = node->get_ref<const std::string&>();
        // Seven characters make three pairs and leave alpha at 1; nine make four. "#80FF00" gives
        // 128/255, about 0.502, then 1 and 0. Text of this shape is not tried as a name, even when
        // a digit is bad.
        if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
            float parts[4] = {0, 0, 0, 1};
            bool ok = true;
            for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
                int hi = HexDigit(text[i + 1]);
                int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {parts[0], parts[1], parts[2], parts[3]};
        } else if (auto named = FindNamedColor(text)) {
            return *named;
        }
    } else {
        // A missing alpha means opaque, not the fallback's alpha. Three elements are asked for
        // below because ReadFloats would accept two.
        float v[4] = {fallback.r, fallback.g, fallback.b, 1.0f};
        if (node->is_array() && node->size() >= 3 && ReadFloats(*node, v, 4, "rgba"))
            return {v[0], v[1], v[2], v[3]};
    }
    ReportError(key, "is not a colour ([r, g, b, a], \"#RRGGBBAA\" or a colour name)");
    return fallback;
}

// Writes componentName only when the node has a "component" string; a name left empty tells
// ResolveAs to search by its T instead.
GameObject* TemplateProperties::ResolveObject(const TemplateJson& node, const std::string& label,
                                              std::string* componentName) const {
    auto ref = node.is_object() ? node.find("$ref") : node.end();
    if (!node.is_object() || ref == node.end() || !ref->is_string()) {
        ReportError(label, "is not a reference ({\"$ref\": \"Child/Path\"})");
        return nullptr;
    }
    const std::string& path = ref->get_ref<const std::string&>();
    if (auto c = node.find("component"); c != node.end()) {
        if (!c->is_string()) {
            ReportError(label, "has a \"component\" that is not a type name");
            return nullptr;
        }
        if (componentName != nullptr) *componentName = c->get<std::string>();
    }
    GameObject* target = resolver_ ? resolver_(path) : nullptr;
    if (target == nullptr) ReportError(label, fmt::format("no object at path '{}'", path));
    return target;
}

// A registered name is matched by the registry. An unregistered one must equal the component's
// exact runtime type name, so a derived class does not match under its base's name. The first
// match in component order wins.
Component* TemplateProperties::FindComponentByTypeName(GameObject* object, std::string_view typeName) {
    if (object == nullptr) return nullptr;
    if (typeName == "Transform") return object->transform();
    bool registered = TemplateRegistry::IsComponentRegistered(typeName);
    for (int i = 0; i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        if (registered ? TemplateRegistry::IsComponentOfType(*c, typeName)
                       : TypeNameOf(typeid(*c)) == typeName) {
            return c;
        }
    }
    return nullptr;
}

void TemplateProperties::ReportMissingComponent(const std::string& label, const TemplateJson& node,
                                                const std::string& type) const {
    // The checks come first because operator[] on a const JSON object must not be given a missing
    // key.
    std::string path = node.is_object() && node.contains("$ref") && node["$ref"].is_string()
                           ? node["$ref"].get<std::string>()
                           : std::string();
    ReportError(label, fmt::format("no {} on the object at path '{}'", type, path));
}

void TemplateProperties::ReportError(std::string_view property, std::string_view problem) const {
    Console::LogError(
        fmt::format("Template '{}': {}.{}: {}", templateName_, componentType_, property, problem));
}

}  // namespace engine
