/*
 * Turns JSON templates into object trees and copies existing trees, in both cases in two passes.
 * The first pass creates the objects and components under an inactive root. The second fills in
 * properties or references, once there is an object for every path or pointer to land on, and only
 * then does the root get its wanted active state. Includes are expanded on the way, each into a
 * private edited copy of the other template's JSON. The factories, the registered templates and
 * the cache of loaded ones sit in one process-wide state that the registry functions share.
 */
#include "engine/core/Template.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <list>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/DataFailure.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/LayerMask.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"

namespace engine {
namespace {

// How one type name is made, read and recognised. An empty read sends ReadComponent to the
// component's own ReadProperties; isType is filled in by RegisterComponent when the caller gives
// none.
struct FactoryEntry {
    TemplateRegistry::Create create;
    TemplateRegistry::Read read;
    TemplateRegistry::TypeCheck isType;
};

// The maps compare with std::less<>, so a string_view can be looked up without building a string
// first.
struct TemplateState {
    std::map<std::string, FactoryEntry, std::less<>> factories;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> registered;
    // Parsed templates from Resources, keyed by bare name without the folder, which is why
    // changing the folder has to empty it.
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> loaded;
    std::string folder = "Templates";
    bool installed = false;
};

// Built on the first call, so a registration made from another file's static initialiser works
// whatever the initialisation order. It is not deleted, so it also outlasts static destructors at
// exit.
TemplateState& Registry() {
    static auto* state = new TemplateState();
    return *state;
}

// Adds the reset hook once per process, however often it is called; RegisterTemplate and Get both
// call it first.
void EnsureInstalled() {
    if (Registry().installed) return;
    Registry().installed = true;
    // Templates read from Resources follow the assets of the test; registered ones stay.
    TestResets::Add("engine::TemplateRegistry loaded", [] { Registry().loaded.clear(); });
}

const TemplateJson& EmptyObject() {
    static const auto* empty = new TemplateJson(TemplateJson::object());
    return *empty;
}

}  // namespace

// Builds and clones object trees; a friend of GameObject for inactive creation.
class TemplateBuilder {
  public:
    // The parameter has been moved from by the time includeStack_ is set up, so the stack is
    // seeded from the member. That relies on templateName_ being declared before includeStack_.
    explicit TemplateBuilder(std::string templateName)
        : templateName_(std::move(templateName)), includeStack_{templateName_} {}

    GameObject* BuildNode(const TemplateJson& node, Transform* parent, bool isRoot, const std::string& path);
    void BindAll(GameObject* root);
    // The root's wanted activity, held back during building; the caller applies it after BindAll.
    bool rootActive() const { return rootActive_; }

    static GameObject* Clone(const GameObject* original, Transform* parent);

  private:
    // A component that exists but has not read its properties yet. The properties pointer leads
    // into the source template, into expanded_ or to EmptyObject, so the source must outlive the
    // builder's work.
    struct Pending {
        Ref<Component> component;
        std::string typeName;
        const TemplateJson* properties;
        Ref<GameObject> base;  // null: the root of the whole tree
    };
    // Counts nested includes, not stack entries: the stack already holds the outer template, so
    // its size is 1 at the first include. The 16th level sees size 16 and passes; the 17th sees 17
    // and is refused.
    static constexpr std::size_t kMaxIncludeDepth = 16;
    using ClonePairs = std::vector<std::pair<Ref<Component>, Ref<Component>>>;

    // Reports a problem and lets building go on. The path is the chain of child names, such as
    // "Panel/Label", and always carries the outer template's name, even for a node that came from
    // an include.
    void Error(const std::string& path, std::string_view problem) const {
        Console::LogError(
            fmt::format("Template '{}': {}: {}", templateName_, path.empty() ? "(root)" : path, problem));
    }
    void BuildChildren(const TemplateJson& node, GameObject* holder, const std::string& path);
    GameObject* BuildInclude(const TemplateJson& node, Transform* parent, bool isRoot,
                             const std::string& path);
    bool ApplyOverrides(TemplateJson& copy, const TemplateJson& overrides, const std::string& path);
    void ReadTransform(GameObject* go, const TemplateJson& section, const std::string& path);
    void ReadComponents(GameObject* go, const TemplateJson& list, const std::string& path);
    static GameObject* CloneNode(const GameObject* source, Transform* parent, bool isRoot,
                                 CloneContext& context, ClonePairs& pairs);

    std::string templateName_;
    // In creation order: a node's transform, then its components, then its children's. BindAll
    // reads properties in this order.
    std::vector<Pending> pending_;
    bool rootActive_ = true;
    // Included templates being expanded, outermost first, to stop a cycle.
    std::vector<std::string> includeStack_;
    // Expanded copies of included templates; the pending entries point into them.
    std::list<TemplateJson> expanded_;
    // The root that references in the nodes now being built start from; null while building nodes
    // of the outermost template.
    Ref<GameObject> base_;
    // Set by BuildInclude so that the next object created becomes base_.
    bool nextNodeIsBase_ = false;
};

// The node's "children" under holder (the node's own object, or what its "into" names).
void TemplateBuilder::BuildChildren(const TemplateJson& node, GameObject* holder, const std::string& path) {
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) {
        Error(path, "\"children\" must be an array");
        return;
    }
    for (auto& child : *it) {
        // This name serves only the error path; "GameObject" matches the default that BuildNode
        // gives an unnamed node.
        std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                    ? child["name"].get<std::string>()
                                    : std::string("GameObject");
        // A child that fails returns null and is skipped, so its siblings are still built.
        BuildNode(child, holder->transform(), false, path.empty() ? childName : path + "/" + childName);
    }
}

// Creates one node and, through BuildChildren, everything below it. Wrong value types are logged
// and the default kept; only a node that is not an object, a failed include or a failed creation
// gives null.
GameObject* TemplateBuilder::BuildNode(const TemplateJson& node, Transform* parent, bool isRoot,
                                       const std::string& path) {
    if (!node.is_object()) {
        Error(path, "a node must be a JSON object");
        return nullptr;
    }
    if (node.contains("include")) return BuildInclude(node, parent, isRoot, path);
    std::string name = "GameObject";
    if (auto it = node.find("name"); it != node.end()) {
        if (it->is_string())
            name = it->get<std::string>();
        else
            Error(path, "\"name\" must be a string");
    }
    // The root's own "name" gives way to the outer template's name, even when the root is an
    // include: "Cell" becomes "Cell(Clone)".
    if (isRoot) name = templateName_ + "(Clone)";
    bool active = true;
    if (auto it = node.find("active"); it != node.end()) {
        if (it->is_boolean())
            active = it->get<bool>();
        else
            Error(path, "\"active\" must be true or false");
    }
    // Built inactive at the root, so no Awake runs before the references are bound.
    GameObject* go = GameObject::CreateInternal(name, parent, isRoot ? false : active);
    if (go == nullptr) return nullptr;
    if (isRoot) rootActive_ = active;
    // The flag is used up before any child is built, so the whole included tree shares this object
    // as its base.
    if (nextNodeIsBase_) {
        nextNodeIsBase_ = false;
        base_ = Ref<GameObject>(go);
    }

    if (auto it = node.find("layer"); it != node.end()) {
        if (it->is_number_integer()) {
            go->SetLayer(it->get<int>());
        } else if (it->is_string()) {
            // A negative result means that no layer has this name; the object then keeps the layer
            // it was created with.
            int layer = LayerMask::NameToLayer(it->get<std::string>());
            if (layer >= 0)
                go->SetLayer(layer);
            else
                Error(path, fmt::format("unknown layer '{}'", it->get<std::string>()));
        } else {
            Error(path, "\"layer\" must be a number or a layer name");
        }
    }
    if (auto it = node.find("tag"); it != node.end()) {
        if (it->is_string())
            go->SetTag(it->get<std::string>());
        else
            Error(path, "\"tag\" must be a string");
    }
    if (auto it = node.find("transform"); it != node.end()) ReadTransform(go, *it, path);
    if (auto it = node.find("components"); it != node.end()) ReadComponents(go, *it, path);
    if (node.contains("into"))
        Error(path, "\"into\" belongs to a node that includes a template; children go to the node itself");
    BuildChildren(node, go, path);
    return go;
}

// {"include": "Other", "name": ..., "active": ..., "transform": {...}, "overrides": {...},
//  "components": [...], "children": [...]}: the other template's tree in place of the node.
// Name, activity, layer and tag replace the included root's; transform keys are merged
// into its transform; "overrides" maps a path inside the included tree to component
// types and the properties to replace ({"Label": {"Text": {"text": "OK"}}}; "active" and
// "name" in place of a type set the target's activity and name). References
// written in the included template resolve from its own root, those written here from
// this template's; the node's own components go on the included root and its children
// under the object "into" names (the root unless given).
GameObject* TemplateBuilder::BuildInclude(const TemplateJson& node, Transform* parent, bool isRoot,
                                          const std::string& path) {
    const TemplateJson& includeName = node["include"];
    if (!includeName.is_string()) {
        Error(path, "\"include\" must name a template");
        return nullptr;
    }
    const std::string name = includeName.get<std::string>();
    // The stack starts with the outer template, so including itself is caught too. If A includes B
    // and B includes A, the message reads "include cycle A > B > A: not expanded".
    if (std::find(includeStack_.begin(), includeStack_.end(), name) != includeStack_.end()) {
        std::string chain;
        for (const auto& n : includeStack_) chain += n + " > ";
        Error(path, fmt::format("include cycle {}{}: not expanded", chain, name));
        return nullptr;
    }
    if (includeStack_.size() > kMaxIncludeDepth) {
        Error(path,
              fmt::format("includes nested deeper than {} at '{}': not expanded", kMaxIncludeDepth, name));
        return nullptr;
    }
    auto source = TemplateRegistry::Get(name);
    if (!source) {
        Error(path, fmt::format("included template '{}' not found", name));
        return nullptr;
    }
    // Edits go into a copy because the template is shared and cached; another use must not see
    // this node's overrides. The list keeps each copy at its address while nested includes add
    // more, which both this reference and the pending pointers depend on.
    TemplateJson& copy = expanded_.emplace_back(source->root());
    // Values are copied without a type check; BuildNode checks them and logs a wrong type when it
    // reads the copy.
    for (const char* key : {"name", "active", "layer", "tag"}) {
        if (auto it = node.find(key); it != node.end()) copy[key] = *it;
    }
    if (auto it = node.find("transform"); it != node.end()) {
        // The merge is by top-level key: {"position": [5, 0, 0]} replaces the whole position and
        // leaves the included scale and rotation alone. If either side is no object, the node's
        // value replaces the section outright.
        if (it->is_object() && copy.contains("transform") && copy["transform"].is_object())
            copy["transform"].update(*it);
        else
            copy["transform"] = *it;
    }
    if (auto it = node.find("overrides"); it != node.end()) {
        if (!ApplyOverrides(copy, *it, path))
            Error(path, fmt::format("some overrides of '{}' were not applied", name));
    }

    // Expanding the include overwrites base_. The old value is put back before the node's own
    // components and children are read, so that their references start from the surrounding
    // template.
    Ref<GameObject> outerBase = base_;
    includeStack_.push_back(name);
    nextNodeIsBase_ = true;
    GameObject* go = BuildNode(copy, parent, isRoot, path);
    // Needed when the include failed before creating any object: a flag left set would make the
    // next unrelated node a base.
    nextNodeIsBase_ = false;
    includeStack_.pop_back();
    base_ = outerBase;
    if (go == nullptr) return nullptr;

    if (auto it = node.find("components"); it != node.end()) ReadComponents(go, *it, path);
    // "into" names the included object that takes the node's children (the root unless set).
    GameObject* holder = go;
    if (auto into = node.find("into"); into != node.end()) {
        holder = into->is_string() ? ResolveTemplatePath(go, into->get<std::string>()) : nullptr;
        if (holder == nullptr) {
            Error(path, fmt::format("\"into\" names no object of '{}'; children go to its root", name));
            holder = go;
        }
    }
    BuildChildren(node, holder, path);
    return go;
}

// Edits the JSON copy before anything is built from it. Returns false if a target path or a
// component type was not found; the other overrides are still applied.
bool TemplateBuilder::ApplyOverrides(TemplateJson& copy, const TemplateJson& overrides,
                                     const std::string& path) {
    if (!overrides.is_object()) {
        Error(path, "\"overrides\" must be an object");
        return false;
    }
    bool all = true;
    for (auto& [target, byType] : overrides.items()) {
        // Walk the included tree by child names.
        TemplateJson* at = &copy;
        std::string_view rest = target;
        // Takes one name per turn: "Panel/Label" gives part "Panel" and rest "Label", then "Label"
        // and an empty rest. An empty target or "." stays on the included root. The walk sees JSON
        // only, so it cannot enter objects that a nested include will add later.
        while (at != nullptr && !rest.empty() && rest != ".") {
            std::string_view part = rest.substr(0, rest.find('/'));
            rest = part.size() < rest.size() ? rest.substr(part.size() + 1) : std::string_view();
            TemplateJson* next = nullptr;
            if (auto kids = at->find("children"); kids != at->end() && kids->is_array()) {
                for (auto& kid : *kids) {
                    // The first child with the name wins; later siblings of the same name cannot
                    // be targeted.
                    if (kid.is_object() && kid.value("name", std::string()) == part) {
                        next = &kid;
                        break;
                    }
                }
            }
            at = next;
        }
        if (at == nullptr || !byType.is_object()) {
            Error(path, fmt::format("override target '{}' not found", target));
            all = false;
            continue;
        }
        for (auto& [type, properties] : byType.items()) {
            TemplateJson* entry = nullptr;
            if (type == "transform") {
                if (!at->contains("transform") || !(*at)["transform"].is_object())
                    (*at)["transform"] = TemplateJson::object();
                if (properties.is_object()) (*at)["transform"].update(properties);
                continue;
            }
            if (type == "active") {
                (*at)["active"] = properties;
                continue;
            }
            // Renames the object (paths below it in this override list use the old name:
            // the keys are applied in name order, "name" after the component types).
            if (type == "name") {
                if (properties.is_string()) (*at)["name"] = properties;
                continue;
            }
            if (auto list = at->find("components"); list != at->end() && list->is_array()) {
                for (auto& c : *list) {
                    // With several components of one type on the node, only the first takes the
                    // override.
                    if (c.is_object() && c.value("type", std::string()) == type) {
                        entry = &c;
                        break;
                    }
                }
            }
            if (entry == nullptr || !properties.is_object()) {
                Error(path, fmt::format("override target '{}' has no {} to override", target, type));
                all = false;
                continue;
            }
            if (!entry->contains("properties") || !(*entry)["properties"].is_object())
                (*entry)["properties"] = TemplateJson::object();
            (*entry)["properties"].update(properties);
        }
    }
    return all;
}

// Picks the transform type and queues the whole section as its properties. Any failure to get the
// named type falls back to the plain Transform, so position and the rest are still read.
void TemplateBuilder::ReadTransform(GameObject* go, const TemplateJson& section, const std::string& path) {
    if (!section.is_object()) {
        Error(path, "\"transform\" must be an object");
        return;
    }
    std::string type = "Transform";
    if (auto it = section.find("type"); it != section.end() && it->is_string()) type = it->get<std::string>();
    if (type != "Transform") {
        if (!TemplateRegistry::IsComponentRegistered(type)) {
            Error(path, fmt::format("unknown transform type '{}'", type));
            type = "Transform";
        } else {
            Component* made = TemplateRegistry::CreateComponent(type, *go);
            // The factory must have made the object's new transform. An ordinary component type
            // passes the registry check too, but its result is not go->transform(), so it is
            // destroyed again.
            if (made == nullptr || made != go->transform()) {
                Error(path, fmt::format("'{}' is not a transform type", type));
                if (made != nullptr && made != go->transform()) DestroyImmediate(made);
                type = "Transform";
            }
        }
    }
    pending_.push_back({Ref<Component>(go->transform()), type, &section, base_});
}

// Creates the listed components at once but leaves their properties for BindAll, since a reference
// may name an object that is built later. A bad entry is logged and skipped, and the rest of the
// list still runs.
void TemplateBuilder::ReadComponents(GameObject* go, const TemplateJson& list, const std::string& path) {
    if (!list.is_array()) {
        Error(path, "\"components\" must be an array");
        return;
    }
    for (auto& entry : list) {
        auto type = entry.is_object() ? entry.find("type") : entry.end();
        if (!entry.is_object() || type == entry.end() || !type->is_string()) {
            Error(path, "a component needs a \"type\" name");
            continue;
        }
        std::string typeName = type->get<std::string>();
        if (!TemplateRegistry::IsComponentRegistered(typeName)) {
            Error(path, fmt::format("unknown component type '{}'", typeName));
            continue;
        }
        Component* c = TemplateRegistry::CreateComponent(typeName, *go);
        // CreateComponent has already logged the reason.
        if (c == nullptr) continue;
        if (auto it = entry.find("enabled"); it != entry.end() && it->is_boolean()) {
            // Set while the root is still inactive, so it is in place before activation. For a
            // component that is no Behaviour, "enabled" has no effect.
            if (auto* b = dynamic_cast<Behaviour*>(c)) b->SetEnabled(it->get<bool>());
        }
        const TemplateJson* properties = &EmptyObject();
        if (auto it = entry.find("properties"); it != entry.end()) {
            if (it->is_object())
                properties = &*it;
            else
                Error(path, fmt::format("{}: \"properties\" must be an object", typeName));
        }
        pending_.push_back({Ref<Component>(c), typeName, properties, base_});
    }
}

// Second pass over the finished tree. Reading one component's properties can run code that
// destroys another, so each entry is checked through its Ref just before use.
void TemplateBuilder::BindAll(GameObject* root) {
    Ref<GameObject> rootBase(root);
    for (auto& p : pending_) {
        Component* c = p.component.Get();
        if (c == nullptr) continue;
        Ref<GameObject> base = p.base ? p.base : rootBase;
        // Paths start at the include's own root where there is one, so a template's references
        // mean the same whether it is instantiated alone or included.
        auto resolver = [base](std::string_view path) { return ResolveTemplatePath(base.Get(), path); };
        TemplateProperties properties(*p.properties, templateName_, p.typeName, resolver);
        TemplateRegistry::ReadComponent(p.typeName, *c, properties);
        // The reader may have destroyed this very component, which would leave c dangling.
        if (!p.component) continue;
        c->SetTemplateOrigin(
            std::make_shared<TemplateOrigin>(TemplateOrigin{templateName_, p.typeName, *p.properties, base}));
    }
}

// CloneNode copies the tree and fills the context first; CopyReferences runs afterwards, because a
// component may refer to one that sits later in the tree and has no copy before then.
GameObject* TemplateBuilder::Clone(const GameObject* original, Transform* parent) {
    CloneContext context;
    ClonePairs pairs;
    GameObject* root = CloneNode(original, parent, true, context, pairs);
    if (root == nullptr) return nullptr;
    Ref<GameObject> alive(root);
    for (auto& [source, copy] : pairs) {
        Component* s = source.Get();
        Component* c = copy.Get();
        if (s == nullptr || c == nullptr) continue;
        ObjectSystem::Guard(c, "CopyReferences", [&] { c->CopyReferences(*s, context); });
    }
    // Activation comes last so the copy wakes with its references set. The Ref covers a hook that
    // destroys the copy, in which case the caller gets null.
    if (alive) alive->SetActive(original->activeSelf());
    return alive.Get();
}

GameObject* TemplateBuilder::CloneNode(const GameObject* source, Transform* parent, bool isRoot,
                                       CloneContext& context, ClonePairs& pairs) {
    // Taken before the copy exists: a copy placed inside its own source is not copied again.
    std::vector<const GameObject*> children;
    for (auto& child : source->children_) children.push_back(child.get());
    std::vector<Component*> components;
    for (auto& c : source->components_) components.push_back(c.get());

    std::string name = source->GetName();
    if (isRoot) name += "(Clone)";
    // The root stays inactive until Clone has copied the references; the objects below keep their
    // own flag, which has no effect under an inactive parent.
    GameObject* go = GameObject::CreateInternal(name, parent, isRoot ? false : source->activeSelf());
    if (go == nullptr) return nullptr;
    go->layer_ = source->layer_;
    go->tag_ = source->tag_;
    context.objects_[source] = go;

    for (Component* c : components) {
        Component* copy = nullptr;
        ObjectSystem::Guard(c, "CloneInto", [&] { copy = c->CloneInto(*go); });
        // A copy placed on some other object counts as none. The transform is exempt from the
        // warning because the new object already has one.
        if (copy == nullptr || copy->gameObject() != go) {
            if (c != source->transform()) {
                Console::LogWarning(
                    fmt::format("Instantiate: {} on '{}' has no clone hook; left out of the copy",
                                TypeNameOf(typeid(*c)), source->GetName()));
            }
            continue;
        }
        auto* sb = dynamic_cast<Behaviour*>(c);
        auto* cb = dynamic_cast<Behaviour*>(copy);
        // CloneInto need not carry the enabled flag; it is copied here for every Behaviour.
        if (sb != nullptr && cb != nullptr) cb->SetEnabled(sb->enabled());
        context.components_[c] = copy;
        pairs.emplace_back(c, copy);
    }
    for (const GameObject* child : children) CloneNode(child, go->transform(), false, context, pairs);
    return go;
}

std::shared_ptr<const Template> Template::Parse(std::string name, std::string_view jsonText,
                                                const std::filesystem::path& file) {
    // Without a file the text came from code and gives a plain error that omits the parser's
    // reason; with one, the data-failure line names the file and adds the reason if there is any.
    auto fail = [&](std::string_view problem, const std::string& reason) {
        if (file.empty()) {
            Console::LogError(fmt::format("Template '{}': {}", name, problem));
        } else {
            Console::LogDataFailure(fmt::format("Template '{}': {} in '{}'{}", name, problem, file.string(),
                                                reason.empty() ? "" : " (" + reason + ")"));
        }
        return nullptr;
    };
    TemplateJson root;
    try {
        root = TemplateJson::parse(jsonText.begin(), jsonText.end());
    } catch (const TemplateJson::exception& e) {
        return fail("not valid JSON", ParseFailureReason(e));
    }
    if (!root.is_object()) return fail("the root must be a JSON object", {});
    return std::make_shared<const Template>(std::move(name), std::move(root));
}

// Null is not in the map, so it comes back as null like any other pointer from outside the tree.
GameObject* CloneContext::Map(GameObject* source) const {
    auto it = objects_.find(source);
    return it != objects_.end() ? it->second : source;
}

Component* CloneContext::Map(Component* source) const {
    auto it = components_.find(source);
    return it != components_.end() ? it->second : source;
}

void TemplateRegistry::RegisterComponent(std::string typeName, Create create, Read read, TypeCheck isType) {
    if (!isType) {
        // Compares the exact class name, so a derived class does not match; the typed overload
        // uses dynamic_cast and accepts derived ones. The name is captured by copy because
        // typeName is moved into the map below.
        isType = [name = typeName](const Component& c) { return TypeNameOf(typeid(c)) == name; };
    }
    Registry().factories[std::move(typeName)] = {std::move(create), std::move(read), std::move(isType)};
}

bool TemplateRegistry::IsComponentRegistered(std::string_view typeName) {
    return Registry().factories.find(typeName) != Registry().factories.end();
}

// False for a name that is not registered, even if the component's class is called that.
bool TemplateRegistry::IsComponentOfType(const Component& component, std::string_view typeName) {
    auto it = Registry().factories.find(typeName);
    return it != Registry().factories.end() && it->second.isType && it->second.isType(component);
}

Component* TemplateRegistry::CreateComponent(std::string_view typeName, GameObject& target) {
    auto it = Registry().factories.find(typeName);
    if (it == Registry().factories.end() || !it->second.create) {
        Console::LogError(fmt::format("Templates: component type '{}' is not registered", typeName));
        return nullptr;
    }
    // Called through a copy, so a factory that registers its own name again does not destroy the
    // function it is running in.
    auto create = it->second.create;
    Component* made = nullptr;
    try {
        made = create(target);
    } catch (const std::exception& e) {
        Console::LogError(
            fmt::format("Templates: making a '{}' on '{}' failed: {}", typeName, target.GetName(), e.what()));
        return nullptr;
    }
    if (made == nullptr) {
        Console::LogError(
            fmt::format("Templates: the factory of '{}' made nothing on '{}'", typeName, target.GetName()));
    }
    return made;
}

void TemplateRegistry::ReadComponent(std::string_view typeName, Component& component,
                                     const TemplateProperties& properties) {
    // Copied for the same reason as the factory. A name no longer registered leaves it empty, and
    // the component's own ReadProperties runs.
    Read read;
    if (auto it = Registry().factories.find(typeName); it != Registry().factories.end())
        read = it->second.read;
    try {
        if (read)
            read(component, properties);
        else
            component.ReadProperties(properties);
    } catch (const std::exception& e) {
        Console::LogError(fmt::format("Template '{}': {} could not read its properties: {}",
                                      properties.templateName(), typeName, e.what()));
    }
}

std::shared_ptr<const Template> TemplateRegistry::RegisterTemplate(std::string name,
                                                                   std::string_view jsonText) {
    EnsureInstalled();
    auto parsed = Template::Parse(name, jsonText);
    // A text that fails to parse leaves an earlier template of the same name in place.
    if (parsed) Registry().registered[std::move(name)] = parsed;
    return parsed;
}

// An unknown name does nothing. Holders of the shared pointer keep the dropped template alive.
void TemplateRegistry::UnregisterTemplate(std::string_view name) {
    auto& registered = Registry().registered;
    if (auto it = registered.find(name); it != registered.end()) registered.erase(it);
}

void TemplateRegistry::SetResourceFolder(std::string folder) {
    Registry().folder = std::move(folder);
    Registry().loaded.clear();
}

// Failures are not cached: a missing or unparsable template is looked up again, and logged again
// if it does not parse, on the next call.
std::shared_ptr<const Template> TemplateRegistry::Get(std::string_view name) {
    EnsureInstalled();
    auto& t = Registry();
    if (auto it = t.registered.find(name); it != t.registered.end()) return it->second;
    if (auto it = t.loaded.find(name); it != t.loaded.end()) return it->second;
    // "Cell" becomes "Templates/Cell" with the default folder; an empty folder leaves the name as
    // the whole path.
    std::string path = t.folder.empty() ? std::string(name) : t.folder + "/" + std::string(name);
    auto text = Resources::Load<TextAsset>(path);
    if (!text) return nullptr;
    auto parsed = Template::Parse(std::string(name), text->text(),
                                  text->file().empty() ? std::filesystem::path(path) : text->file());
    if (parsed) t.loaded[std::string(name)] = parsed;
    return parsed;
}

// The order is fixed: build, bind, activate. Activating earlier would let Awake see unread
// properties.
GameObject* Instantiate(const Template& source, Transform* parent) {
    TemplateBuilder builder(source.name());
    GameObject* root = builder.BuildNode(source.root(), parent, true, "");
    if (root == nullptr) return nullptr;
    builder.BindAll(root);
    Ref<GameObject> alive(root);
    if (alive) alive->SetActive(builder.rootActive());
    // Null if a property reader or a handler run by the activation destroyed the copy.
    return alive.Get();
}

GameObject* Instantiate(std::string_view templateName, Transform* parent) {
    // This shared pointer keeps the template alive during the build, even if code run on the way
    // unregisters it or clears the cache.
    auto source = TemplateRegistry::Get(templateName);
    if (!source) {
        Console::LogError(fmt::format("Instantiate: no template named '{}'", templateName));
        return nullptr;
    }
    return Instantiate(*source, parent);
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (original == nullptr || original->IsBeingDestroyed()) {
        Console::LogError("Instantiate: the original object is null or being destroyed");
        return nullptr;
    }
    return TemplateBuilder::Clone(original, parent);
}

}  // namespace engine
