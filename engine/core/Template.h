#pragma once
// Templates: JSON trees of objects with transforms and components, instantiated by name.
//   {"name": "Cell", "active": true, "layer": 5, "tag": "Board",
//    "transform": {"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]},
//    "components": [{"type": "CellView", "enabled": true, "properties": {...}}],
//    "children": [ ...nodes... ]}
// "transform" may name a registered transform type ({"type": "RectTransform", ...}).
// Components come from factories registered by type name; the registry stays open to
// other modules. Properties are read after the whole tree exists and before Awake.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"

namespace engine {

class Template {
  public:
    Template(std::string name, TemplateJson root) : name_(std::move(name)), root_(std::move(root)) {}
    // nullptr, with an error naming it, unless the text is a JSON object. A text read from a
    // packaged file names the file and reports through the console's data-failure line.
    static std::shared_ptr<const Template> Parse(std::string name, std::string_view jsonText,
                                                 const std::filesystem::path& file = {});

    const std::string& name() const { return name_; }
    const TemplateJson& root() const { return root_; }

  private:
    std::string name_;
    TemplateJson root_;
};

// Source-to-copy map of a clone in progress. What lies outside the cloned tree maps to
// itself, so references out of the tree keep pointing where they did.
class CloneContext {
  public:
    GameObject* Map(GameObject* source) const;
    Component* Map(Component* source) const;
    template <typename T>
    T* Map(T* source) const requires(std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>) {
        return dynamic_cast<T*>(Map(static_cast<Component*>(source)));
    }

  private:
    friend class TemplateBuilder;
    std::map<const GameObject*, GameObject*> objects_;
    std::map<const Component*, Component*> components_;
};

class TemplateRegistry {
  public:
    // Makes the component on the target (usually target.AddComponent<T>()).
    using Create = std::function<Component*(GameObject& target)>;
    // Reads properties into it; when empty, the component's own ReadProperties runs.
    using Read = std::function<void(Component& component, const TemplateProperties& properties)>;
    using TypeCheck = std::function<bool(const Component& component)>;

    template <typename T>
    static void RegisterComponent(std::string typeName) {
        static_assert(std::is_base_of_v<Component, T>, "templates make components");
        RegisterComponent(
            std::move(typeName), [](GameObject& target) -> Component* { return target.AddComponent<T>(); },
            Read(), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    // Registering a name again replaces it. Without a type check, the name matches
    // components whose class name is typeName.
    static void RegisterComponent(std::string typeName, Create create, Read read = {}, TypeCheck isType = {});
    static bool IsComponentRegistered(std::string_view typeName);
    static bool IsComponentOfType(const Component& component, std::string_view typeName);
    // nullptr when the type is unknown or its factory failed (both logged).
    static Component* CreateComponent(std::string_view typeName, GameObject& target);
    // The registered reader, else the component's ReadProperties; failures are logged.
    static void ReadComponent(std::string_view typeName, Component& component,
                              const TemplateProperties& properties);

    // Registered templates come before ones found in Resources under the folder.
    static std::shared_ptr<const Template> RegisterTemplate(std::string name, std::string_view jsonText);
    // Drops a registered template: the name finds the one in Resources again.
    static void UnregisterTemplate(std::string_view name);
    static void SetResourceFolder(std::string folder);  // "Templates" unless set
    // A registered template, else "<folder>/<name>" from Resources (cached); nullptr if none.
    static std::shared_ptr<const Template> Get(std::string_view name);
};

// A copy of the template named "<template name>(Clone)" under `parent` (or a root of
// the active scene). Returns nullptr for an unusable template.
GameObject* Instantiate(const Template& source, Transform* parent = nullptr);
GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
// A copy of an object tree named "<name>(Clone)". Components are copied through
// CloneInto/CopyReferences: template-made ones are rebuilt from their type and
// properties (so field changes made after Awake are not carried over); others are
// left out with a warning unless they override CloneInto. Message handlers are not
// copied (register them in Awake).
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
// Clones the component's object and returns the copy's matching component.
template <typename T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent = nullptr) {
    if (original == nullptr || original->gameObject() == nullptr) return nullptr;
    const GameObject* source = original->gameObject();
    GameObject* copy = Instantiate(source, parent);
    if (copy == nullptr) return nullptr;
    auto sources = source->GetComponents<T>();
    auto copies = copy->GetComponents<T>();
    for (std::size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
        if (sources[i] == original) return copies[i];
    }
    return nullptr;
}

}  // namespace engine
