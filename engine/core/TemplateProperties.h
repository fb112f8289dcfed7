#pragma once
// What a component reads from its template entry: plain values, and references to
// other objects and components of the tree by child path:
//   {"$ref": "Body/Icon"}                         the object at that path
//   {"$ref": "Body/Icon", "component": "Image"}   a component on it, by registered type name
//   {"$ref": ""}                                  the template's root object
// A missing reference is logged as an error naming the template, the component, the
// property and the path, and read as null.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/TypeName.h"

namespace engine {

using TemplateJson = nlohmann::ordered_json;

// Where a template-made component came from, so it can be made again by a clone.
struct TemplateOrigin {
    std::string templateName;
    std::string typeName;
    TemplateJson properties;
    Ref<GameObject> base;  // the object "$ref" paths start from
};

// Colours by name for templates ("color": "Teal", or "Black@0.6" for an alpha of its own),
// so a style lives in one table. Registering a name again replaces it.
void RegisterNamedColor(std::string name, Color color);
std::optional<Color> FindNamedColor(std::string_view name);

// The object a template path names under `base` ("" and "." name `base` itself).
GameObject* ResolveTemplatePath(GameObject* base, std::string_view path);

class TemplateProperties {
  public:
    using Resolver = std::function<GameObject*(std::string_view path)>;

    TemplateProperties(const TemplateJson& json, std::string templateName, std::string componentType,
                       Resolver resolver);

    const TemplateJson& json() const { return json_; }
    const std::string& templateName() const { return templateName_; }
    const std::string& componentType() const { return componentType_; }
    bool Has(std::string_view key) const;

    // The value converted to T; a value of the wrong kind is logged and the fallback used.
    template <typename T>
    T Get(std::string_view key, T fallback) const {
        const TemplateJson* node = Find(key);
        if (node == nullptr || node->is_null()) return fallback;
        try {
            if constexpr (std::is_same_v<T, bool>) {
                if (!node->is_boolean()) throw std::invalid_argument("not a boolean");
            } else if constexpr (std::is_arithmetic_v<T>) {
                if (!node->is_number()) throw std::invalid_argument("not a number");
            }
            return node->get<T>();
        } catch (const std::exception& e) {
            ReportError(key, WrongType(e.what()));
            return fallback;
        }
    }
    std::string GetString(std::string_view key, std::string fallback = {}) const {
        return Get<std::string>(key, std::move(fallback));
    }
    // [x, y] / [x, y, z] (missing parts from the fallback) or {"x": .., "y": .., "z": ..}.
    Vector2 GetVector2(std::string_view key, Vector2 fallback = {}) const;
    Vector3 GetVector3(std::string_view key, Vector3 fallback = {}) const;
    // [r, g, b(, a)] in 0..1, "#RRGGBB" / "#RRGGBBAA", or a registered colour name.
    Color GetColor(std::string_view key, Color fallback = Color::white()) const;

    // A reference property: the object, or a T component on it (T may be GameObject).
    template <typename T>
    T* GetReference(std::string_view key) const {
        const TemplateJson* node = Find(key);
        if (node == nullptr || node->is_null()) return nullptr;
        return ResolveAs<T>(*node, std::string(key));
    }
    // An array of references; broken entries are reported and left out.
    template <typename T>
    std::vector<T*> GetReferences(std::string_view key) const {
        std::vector<T*> out;
        const TemplateJson* node = Find(key);
        if (node == nullptr || node->is_null()) return out;
        if (!node->is_array()) {
            ReportError(key, "is not an array of references");
            return out;
        }
        for (std::size_t i = 0; i < node->size(); ++i) {
            if (T* t = ResolveAs<T>((*node)[i], std::string(key) + "[" + std::to_string(i) + "]"))
                out.push_back(t);
        }
        return out;
    }

    // Resolves a {"$ref": ...} node; reports and returns nullptr when it is broken.
    GameObject* ResolveObject(const TemplateJson& node, const std::string& label,
                              std::string* componentName) const;
    // A component of the object by registered type name ("Transform" built in).
    static Component* FindComponentByTypeName(GameObject* object, std::string_view typeName);
    void ReportError(std::string_view property, std::string_view problem) const;

  private:
    const TemplateJson* Find(std::string_view key) const;
    static std::string WrongType(const char* what) {
        return std::string("has the wrong type (") + what + ")";
    }

    template <typename T>
    T* ResolveAs(const TemplateJson& node, const std::string& label) const {
        std::string componentName;
        GameObject* target = ResolveObject(node, label, &componentName);
        if (target == nullptr) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return target;
        } else {
            Component* c = componentName.empty() ? target->GetComponent<T>()
                                                 : FindComponentByTypeName(target, componentName);
            T* typed = dynamic_cast<T*>(c);
            if (typed == nullptr) {
                ReportMissingComponent(label, node, componentName.empty() ? TypeName<T>() : componentName);
            }
            return typed;
        }
    }
    void ReportMissingComponent(const std::string& label, const TemplateJson& node,
                                const std::string& type) const;

    const TemplateJson& json_;
    std::string templateName_;
    std::string componentType_;
    Resolver resolver_;
};

}  // namespace engine
