#pragma once
// Scene objects: a named node of a scene's tree with one transform and its components.
// A scene owns its root objects, an object its children and components; everyone else
// holds Ref<T>. Destroy() takes effect at the end of the frame.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

enum class HideFlags : unsigned {
    None = 0,
    HideInHierarchy = 1,  // left out of the scene's root listing
    DontSave = 2,         // survives single scene loads
    HideAndDontSave = 3,
};
inline HideFlags operator|(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool HasFlag(HideFlags flags, HideFlags flag) {
    return (static_cast<unsigned>(flags) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

class GameObject final : public Object {
  public:
    // A new active object under `parent`, or a root of the active scene (of the scene
    // being built while a scene builder runs).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    // The scene of the object's root; nullptr only while it is being torn down.
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; others are refused with an error
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    HideFlags hideFlags() const { return hideFlags_; }
    void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

    bool IsBeingDestroyed() const { return destroying_; }
    bool IsRoutineHostActive() const override { return activeInHierarchy_; }

    // Awake runs inside the call when the object is active in the hierarchy, then
    // OnEnable; otherwise on first activation. A derived Transform replaces the current
    // transform (keeping its local values). nullptr on a destroyed object.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // Depth-first, self first; inactive objects only when asked.
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    // Self, then the ancestors.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* GetComponentAt(int index) const {  // nullptr out of range
        if (index < 0 || index >= static_cast<int>(components_.size())) return nullptr;
        return components_[static_cast<std::size_t>(index)].get();
    }

    // The child objects in order, for walks that skip the transforms: childActiveSelf is the
    // child's activeSelf kept beside the list, so passing over a switched-off child reads
    // nothing of it. Indices 0 <= index < childObjectCount().
    int childObjectCount() const { return static_cast<int>(children_.size()); }
    GameObject* childObjectAt(int index) const { return children_[static_cast<std::size_t>(index)].get(); }
    bool childActiveSelf(int index) const { return childActive_[static_cast<std::size_t>(index)] != 0; }

    // To this object's components that registered the name; returns how many got it.
    // Inactive objects receive nothing.
    int SendMessage(std::string_view name, const std::any& argument = {});
    // To this object and every active descendant, depth-first.
    int BroadcastMessage(std::string_view name, const std::any& argument = {});
    // To this object and its ancestors.
    int SendMessageUpwards(std::string_view name, const std::any& argument = {});

    // The first active loaded object with the name; a name with '/' is a path from a root.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class ObjectSystem;
    friend class TemplateBuilder;

    explicit GameObject(std::string name);
    static GameObject* CreateInternal(std::string name, Transform* parent, bool activeSelf);
    static void TearDownSubtree(GameObject* root);
    Component* AttachComponent(std::unique_ptr<Component> component);
    Transform* ReplaceTransform(std::unique_ptr<Transform> transform);
    bool AcceptsComponents() const;
    void SyncChildActive(const GameObject* child);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::uint8_t> childActive_;               // children_[i]->activeSelf_, kept in step
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the transform
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool hostsTornDown_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    HideFlags hideFlags_ = HideFlags::None;
};

// Destroys an object or a component at the end of the frame (after `delaySeconds` of
// scaled time), or at once when the application is not playing. A destroyed object's
// children and components go with it: OnDisable, then OnDestroy. Refs test false after.
void Destroy(Object* object, double delaySeconds = 0);
template <typename T>
void Destroy(const Ref<T>& object, double delaySeconds = 0) {
    Destroy(object.Get(), delaySeconds);
}
void DestroyImmediate(Object* object);
// Moves a root object into the DontDestroyOnLoad scene, which single loads keep.
void DontDestroyOnLoad(GameObject* object);
inline void DontDestroyOnLoad(Component* component) {
    if (component != nullptr) DontDestroyOnLoad(component->gameObject());
}

// Every loaded object (all scenes, the kept ones last), depth-first.
std::vector<GameObject*> AllGameObjects(bool includeInactive = false);

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (GameObject* go : AllGameObjects(includeInactive)) {
        if constexpr (std::is_same_v<T, GameObject>) {
            out.push_back(go);
        } else {
            for (int i = 0; i < go->componentCount(); ++i) {
                if (auto* c = ComponentCast<T>(go->GetComponentAt(i))) out.push_back(c);
            }
        }
    }
    return out;
}

template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

// --- templates of GameObject ---

template <typename T, typename... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    if (!AcceptsComponents()) return nullptr;
    if constexpr (std::is_base_of_v<Transform, T>) {
        if (auto* existing = dynamic_cast<T*>(transform_)) return existing;
        return static_cast<T*>(ReplaceTransform(std::make_unique<T>(std::forward<Args>(args)...)));
    } else {
        Ref<T> ref(static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...))));
        return ref.Get();  // Awake may have destroyed it
    }
}

template <typename T>
T* GameObject::GetComponent() const {
    for (auto& c : components_) {
        if (auto* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
    return out;
}

template <typename T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_) {
        if (auto* t = ComponentCast<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (auto& child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* go = this; go != nullptr; go = go->parent_) {
        if (!includeInactive && !go->activeInHierarchy_) continue;
        if (auto* t = go->GetComponent<T>()) return t;
    }
    return nullptr;
}

// --- component lookups, forwarded to the object ---

template <typename T>
T* Component::GetComponent() const {
    return gameObject_ != nullptr ? gameObject_->GetComponent<T>() : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_ != nullptr ? gameObject_->GetComponents<T>() : std::vector<T*>{};
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_ != nullptr ? gameObject_->GetComponentsInChildren<T>(includeInactive)
                                  : std::vector<T*>{};
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ != nullptr ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_ != nullptr ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace engine
