/*
 * Implements the object tree: creation, destruction, activation, components, messages and lookup.
 * A scene owns its root objects, each object owns its children and components, and the transform
 * sits at index 0 of the components. Creation, activation and component changes first update the
 * tree's own fields and then call ObjectSystem, so that it sees a consistent tree. Messages go to
 * a list of receivers gathered beforehand, and lookups by name or tag walk the scenes' roots depth
 * first.
 */
#include "engine/core/GameObject.h"

#include <fmt/format.h>

#include "engine/core/Console.h"
#include "engine/core/LayerMask.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

// Lists a parent before its children. When inactive objects are excluded, an inactive one returns
// before the descent, so its whole subtree is left out.
void CollectAll(GameObject* go, bool includeInactive, std::vector<GameObject*>& out) {
    if (!includeInactive && !go->activeInHierarchy()) return;
    out.push_back(go);
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) CollectAll(t->GetChild(i)->gameObject(), includeInactive, out);
}

// Keeps Refs instead of raw pointers, because a message handler may destroy components that are
// still waiting in the list; Deliver then gets null for them and moves on.
std::vector<Ref<Component>> Snapshot(const std::vector<GameObject*>& objects) {
    std::vector<Ref<Component>> out;
    for (GameObject* go : objects) {
        for (int i = 0; i < go->componentCount(); ++i) out.emplace_back(go->GetComponentAt(i));
    }
    return out;
}

// Returns how many components accepted the message, not how many were asked.
int Deliver(const std::vector<Ref<Component>>& components, std::string_view name, const std::any& argument) {
    int count = 0;
    for (auto& ref : components) {
        Component* c = ref.Get();
        if (c == nullptr || c->IsBeingDestroyed()) continue;
        if (c->ReceiveMessage(name, argument)) ++count;
    }
    return count;
}

}  // namespace

// The transform is added before anything else, which gives it index 0; ReplaceTransform relies on
// that slot. Its gameObject_ is set before ObjectSystem hears of it.
GameObject::GameObject(std::string name) {
    name_ = std::move(name);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
    ObjectSystem::OnComponentJoined(transform_);
}

GameObject::~GameObject() {
    // Routines anywhere below stop while the whole subtree still lives: one hosted on a
    // child may unwind into its parent's components.
    if (!hostsTornDown_) TearDownSubtree(this);
    // Children first, then components last to first, the transform last of all.
    while (!children_.empty()) {
        // children_ and childActive_ run in parallel by index, so both shrink together.
        children_.pop_back();
        childActive_.pop_back();
    }
    while (!components_.empty()) components_.pop_back();
    transform_ = nullptr;
}

// Walks the subtree with an explicit stack instead of recursion, and destroys no object itself.
// Marking each object as done keeps the destructors of the children from starting the same walk
// again.
void GameObject::TearDownSubtree(GameObject* root) {
    std::vector<GameObject*> pending{root};
    while (!pending.empty()) {
        GameObject* go = pending.back();
        pending.pop_back();
        go->hostsTornDown_ = true;
        go->TearDownHosted();
        for (auto& c : go->components_) c->TearDownHosted();
        for (auto& child : go->children_) pending.push_back(child.get());
    }
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return CreateInternal(std::move(name), parent, true);
}

// The object is linked under its parent, or into a scene's roots, before its activation is
// refreshed. With a null parent, or one being destroyed, it becomes a root of the creation scene.
GameObject* GameObject::CreateInternal(std::string name, Transform* parent, bool activeSelf) {
    ObjectSystem::EnsureInstalled();
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    go->activeSelf_ = activeSelf;
    GameObject* p = parent != nullptr ? parent->gameObject() : nullptr;
    if (p != nullptr && p->destroying_) {
        Console::LogError(fmt::format("GameObject '{}': parent '{}' is being destroyed; made a root instead",
                                      go->GetName(), p->GetName()));
        p = nullptr;
    }
    if (p != nullptr) {
        go->parent_ = p;
        p->children_.push_back(std::move(owned));
        // Mirrors the child's own active flag, at the same index as the entry just added to
        // children_.
        p->childActive_.push_back(activeSelf ? 1 : 0);
    } else {
        Scene& scene = SceneManager::CreationScene();
        go->scene_ = &scene;
        scene.roots_.push_back(std::move(owned));
    }
    // Refreshing activation can end with the object destroyed. The Ref detects this: the parent is
    // then not notified and the caller gets null, not a dangling pointer.
    Ref<GameObject> alive(go);
    ObjectSystem::RefreshActivation(go);
    if (p != nullptr && alive) ObjectSystem::NotifyChildrenChanged(p);
    return alive.Get();
}

// Climbs to the root because creation sets scene_ on root objects only; a child's own field is not
// consulted.
Scene* GameObject::scene() const {
    const GameObject* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    return root->scene_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // The parent's copy of the flag is brought up to date before ObjectSystem recomputes
    // activation.
    if (parent_ != nullptr) parent_->SyncChildActive(this);
    ObjectSystem::RefreshActivation(this);
}

void GameObject::SyncChildActive(const GameObject* child) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            childActive_[i] = child->activeSelf_ ? 1 : 0;
            return;
        }
    }
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= LayerMask::kLayerCount) {
        Console::LogError(fmt::format("GameObject '{}': layer {} is outside 0..31", GetName(), layer));
        return;
    }
    layer_ = layer;
}

// Reports the refusal itself, so a caller only needs to test the result.
bool GameObject::AcceptsComponents() const {
    if (!destroying_) return true;
    Console::LogError(fmt::format("AddComponent: '{}' is being destroyed", GetName()));
    return false;
}

// Takes ownership and returns a borrowed pointer. The component is linked to its object and stored
// in the list before ObjectSystem is told about it.
Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    if (raw->hookClass_ == nullptr) ObjectSystem::OnComponentJoined(raw);
    ObjectSystem::SyncComponent(raw);
    return raw;
}

// Swaps the transform for another one in the same slot, carrying over the local values while the
// old one is still intact. The old one stays alive in a local until its OnDestroy has run, by
// which time transform_ and components_[0] already refer to the new one.
Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> transform) {
    Transform* old = transform_;
    transform->gameObject_ = this;
    if (transform->hookClass_ == nullptr) ObjectSystem::OnComponentJoined(transform.get());
    transform->CopyLocalFrom(*old);
    std::unique_ptr<Component> previous = std::move(components_[0]);
    // Read before the move on the next line, which leaves the unique_ptr null.
    transform_ = transform.get();
    components_[0] = std::move(transform);
    old->destroying_ = true;
    // OnDestroy is only for a transform that has awoken; one that never did is released without
    // the call.
    if (old->awoken_) ObjectSystem::Guard(old, "OnDestroy", [old] { old->OnDestroy(); });
    previous.reset();
    Ref<Transform> alive(transform_);
    ObjectSystem::SyncComponent(transform_);
    return alive.Get();
}

int GameObject::SendMessage(std::string_view name, const std::any& argument) {
    if (!activeInHierarchy_) return 0;
    return Deliver(Snapshot({this}), name, argument);
}

// Receivers are gathered in full before the first delivery, so objects added by a handler do not
// get this message. An inactive object collects nothing and gives 0.
int GameObject::BroadcastMessage(std::string_view name, const std::any& argument) {
    std::vector<GameObject*> objects;
    CollectAll(this, false, objects);
    return Deliver(Snapshot(objects), name, argument);
}

int GameObject::SendMessageUpwards(std::string_view name, const std::any& argument) {
    std::vector<GameObject*> objects;
    // An inactive object is skipped but the climb goes on, so the loop ends only at the root.
    for (GameObject* go = this; go != nullptr; go = go->parent_) {
        if (go->activeInHierarchy_) objects.push_back(go);
    }
    return Deliver(Snapshot(objects), name, argument);
}

// A plain name matches an active object at any depth, the first in scene order. With a slash, the
// first segment must name a root and the rest is looked up below it.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') == std::string_view::npos) {
        for (GameObject* go : AllGameObjects(false)) {
            if (go->name_ == nameOrPath) return go;
        }
        return nullptr;
    }
    std::string_view path = nameOrPath;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // "/Root/Arm/Hand" gives first "Root" and rest "Arm/Hand". The npos test is needed because
    // npos + 1 wraps to 0, which would make rest the whole path again.
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (Scene* scene : SceneManager::AllScenes()) {
        for (auto& root : scene->roots_) {
            if (root->name_ != first || !root->activeInHierarchy_) continue;
            if (rest.empty()) return root.get();
            Transform* t = root->transform_->Find(rest);
            // A miss under one root does not end the search: another root of the same name, in
            // this or a later scene, may still hold the path.
            if (t != nullptr && t->gameObject()->activeInHierarchy_) return t->gameObject();
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : AllGameObjects(false)) {
        if (go->tag_ == tag) return go;
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : AllGameObjects(false)) {
        if (go->tag_ == tag) out.push_back(go);
    }
    return out;
}

std::vector<GameObject*> AllGameObjects(bool includeInactive) {
    std::vector<GameObject*> out;
    for (Scene* scene : SceneManager::AllScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) CollectAll(root, includeInactive, out);
    }
    return out;
}

void Destroy(Object* object, double delaySeconds) {
    ObjectSystem::Destroy(object, delaySeconds);
}

void DestroyImmediate(Object* object) {
    ObjectSystem::DestroyImmediate(object);
}

// Accepts only roots, since a child is owned by its parent and not by a scene. Null and objects
// being destroyed are ignored without a message.
void DontDestroyOnLoad(GameObject* object) {
    if (object == nullptr || object->IsBeingDestroyed()) return;
    if (object->transform()->parent() != nullptr) {
        Console::LogWarning(fmt::format(
            "DontDestroyOnLoad: '{}' is not a root object; move it to the root first", object->GetName()));
        return;
    }
    SceneManager::MoveGameObjectToScene(object, &SceneManager::GetDontDestroyOnLoadScene());
}

}  // namespace engine
