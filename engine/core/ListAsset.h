#pragma once
// A packaged list of assets by name, "<name>.list": JSON naming its list type and, per
// field, an array of asset names, e.g. {"type": "SpriteCacheScriptable",
// "atlases": ["Atlases/cells"], "sprites": ["coin"]}. Each list type is registered with
// its fields and their element types; the names are resolved when the list loads (through
// the element type's resolver, else Resources), and a name that finds nothing stays as
// an empty entry (nullptr) after a warning.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class ListAsset : public Object {
  public:
    struct ListField {
        std::string name;
        std::type_index elementType;
    };
    using Resolver = std::function<std::shared_ptr<Object>(const std::string& name)>;

    // Registers (or replaces) a list type; lists of unregistered types do not load.
    static void RegisterType(std::string typeName, std::vector<ListField> fields);
    // How names of an element type are found; without one, Resources.Load of the name.
    static void RegisterResolver(std::type_index elementType, Resolver resolver);
    // Makes "<name>.list" loadable (idempotent).
    static void EnsureRegistered();

    // nullptr with an error when the text is not a list of a registered type.
    // With `failure` given, a reason the text is no list goes there instead of to the console.
    static std::shared_ptr<ListAsset> FromJson(std::string name, std::string_view jsonText,
                                               std::string* failure = nullptr);

    const std::string& type() const { return type_; }
    // The field's entries in order (empty entries included); empty for an unknown field.
    const std::vector<std::shared_ptr<Object>>& Field(std::string_view field) const;
    template <typename T>
    std::vector<std::shared_ptr<T>> FieldAs(std::string_view field) const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& entry : Field(field)) out.push_back(std::dynamic_pointer_cast<T>(entry));
        return out;
    }

  private:
    std::string type_;
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<Object>>>> fields_;
};

}  // namespace engine
