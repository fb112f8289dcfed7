/*
 * Holds an object's local position, rotation and scale, and derives world values by walking the
 * parent links on each call, with no cache. The hierarchy itself lives in GameObject and Scene: a
 * parent or scene owns its children through unique pointers, and SetParent and SetSiblingIndex
 * move that ownership. Both must keep a parent's childActive_ flags in step with its children_,
 * index by index. Setters raise hasChanged on this transform alone, not on its descendants, whose
 * world values move with it.
 */
#include "engine/core/Transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"

namespace engine {
namespace {

// A zero scale cannot be undone, so that axis becomes 0 instead of infinity or NaN, which would
// spread through later results.
float SafeDivide(float a, float b) {
    return b != 0 ? a / b : 0.0f;
}

Vector3 DivideScale(Vector3 v, Vector3 s) {
    return {SafeDivide(v.x, s.x), SafeDivide(v.y, s.y), SafeDivide(v.z, s.z)};
}

// Depth-first search with backtracking: the first full match in child order wins. An index past
// the last segment means the whole path has matched.
Transform* FindPath(const Transform* from, const std::vector<std::string_view>& segments, std::size_t index) {
    if (index == segments.size()) return const_cast<Transform*>(from);
    // Every child of that name is tried, so a later namesake can still lead on.
    for (int i = 0; i < from->childCount(); ++i) {
        Transform* child = from->GetChild(i);
        if (child->gameObject()->GetName() != segments[index]) continue;
        if (Transform* found = FindPath(child, segments, index + 1)) return found;
    }
    return nullptr;
}

}  // namespace

void Transform::SetLocalPosition(Vector3 position) {
    localPosition_ = position;
    hasChanged = true;
}

void Transform::SetLocalRotation(Quaternion rotation) {
    localRotation_ = rotation.normalized();
    hasChanged = true;
}

void Transform::SetLocalScale(Vector3 scale) {
    localScale_ = scale;
    hasChanged = true;
}

Vector3 Transform::position() const {
    Transform* p = parent();
    return p != nullptr ? p->TransformPoint(localPosition_) : localPosition_;
}

// Converts the world point into the parent's space. Under an unrotated parent at x = 10 with scale
// 2, world x = 14 is stored as (14 - 10) / 2 = 2.
void Transform::SetPosition(Vector3 position) {
    Transform* p = parent();
    SetLocalPosition(p != nullptr ? p->InverseTransformPoint(position) : position);
}

Quaternion Transform::rotation() const {
    Quaternion r = localRotation_;
    // Each ancestor multiplies from the left, so the root's rotation is applied last. Quaternion
    // products do not commute, so the order matters.
    for (Transform* t = parent(); t != nullptr; t = t->parent()) r = t->localRotation_ * r;
    return r;
}

void Transform::SetRotation(Quaternion rotation) {
    Transform* p = parent();
    SetLocalRotation(p != nullptr ? Quaternion::Inverse(p->rotation()) * rotation : rotation);
}

// Multiplies the scales axis by axis and ignores rotations, so below a rotated parent with uneven
// scale it is only an approximation; localToWorldMatrix keeps the skew.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* t = parent(); t != nullptr; t = t->parent()) s = Vector3::Scale(t->localScale_, s);
    return s;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    for (Transform* t = parent(); t != nullptr; t = t->parent()) {
        m = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_) * m;
    }
    return m;
}

// At each level the point is scaled, rotated, then moved, which takes it into the next parent's
// space; past the root it is in world space.
Vector3 Transform::TransformPoint(Vector3 p) const {
    for (const Transform* t = this; t != nullptr; t = t->parent()) {
        p = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, p);
    }
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // The inverse has to start at the root, but links only lead upwards, so the chain is collected
    // first and walked backwards.
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->parent()) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform* t = *it;
        p = DivideScale(Quaternion::Inverse(t->localRotation_) * (p - t->localPosition_), t->localScale_);
    }
    return p;
}

// Leaves positions out, as a vector has direction and length but no place; scale still applies.
Vector3 Transform::TransformVector(Vector3 v) const {
    for (const Transform* t = this; t != nullptr; t = t->parent())
        v = t->localRotation_ * Vector3::Scale(t->localScale_, v);
    return v;
}

Vector3 Transform::InverseTransformVector(Vector3 v) const {
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->parent()) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        v = DivideScale(Quaternion::Inverse((*it)->localRotation_) * v, (*it)->localScale_);
    }
    return v;
}

Transform* Transform::parent() const {
    GameObject* go = gameObject();
    return (go != nullptr && go->parent_ != nullptr) ? go->parent_->transform_ : nullptr;
}

// Returns true without any notification when the parent is already the one asked for. A null
// newParent, or one with no object, means moving to the scene's roots.
bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (go == nullptr) return false;
    GameObject* np = newParent != nullptr ? newParent->gameObject() : nullptr;
    if (np == go->parent_) return true;
    if (np != nullptr) {
        if (np->destroying_) {
            Console::LogError(fmt::format("SetParent: '{}' is being destroyed", np->GetName()));
            return false;
        }
        // Starts at the new parent itself, so putting an object under itself is refused as well as
        // under a descendant. Either would make a cycle, and the walks up the parent links would
        // not end.
        for (GameObject* a = np; a != nullptr; a = a->parent_) {
            if (a == go) {
                Console::LogError(fmt::format("SetParent: '{}' cannot go under its own descendant '{}'",
                                              go->GetName(), np->GetName()));
                return false;
            }
        }
    }
    // Read before Detach, while the old parent chain is still in place to compute them from.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();
    Scene* oldScene = go->scene();
    GameObject* oldParent = go->parent_;
    // Ownership passes to this local pointer until one of the branches below stores it in its new
    // list.
    std::unique_ptr<GameObject> owned = ObjectSystem::Detach(go);
    if (!owned) return false;
    if (np != nullptr) {
        go->parent_ = np;
        np->children_.push_back(std::move(owned));
        // Pushed together with the child so both lists keep the same length and order.
        np->childActive_.push_back(go->activeSelf_ ? 1 : 0);
    } else {
        Scene* scene = oldScene != nullptr ? oldScene : &SceneManager::CreationScene();
        go->scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    // Solves for the local values that give the old world values under the new parent: world scale
    // 1 under a parent of lossy scale 2 becomes 0.5. Otherwise the local values stay, and the
    // object may shift in the world.
    if (worldPositionStays) {
        Transform* p = parent();
        localPosition_ = p != nullptr ? p->InverseTransformPoint(worldPosition) : worldPosition;
        localRotation_ =
            (p != nullptr ? Quaternion::Inverse(p->rotation()) * worldRotation : worldRotation).normalized();
        localScale_ = p != nullptr ? DivideScale(worldScale, p->lossyScale()) : worldScale;
    }
    hasChanged = true;
    // Activation may end with the object gone, so it is touched again only if this reference still
    // holds.
    Ref<GameObject> alive(go);
    ObjectSystem::RefreshActivation(go);
    if (alive) ObjectSystem::NotifyParentChanged(go);
    if (oldParent != nullptr) ObjectSystem::NotifyChildrenChanged(oldParent);
    if (np != nullptr) ObjectSystem::NotifyChildrenChanged(np);
    return true;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

int Transform::childCount() const {
    GameObject* go = gameObject();
    return go != nullptr ? static_cast<int>(go->children_.size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    GameObject* go = gameObject();
    if (go == nullptr || index < 0 || index >= static_cast<int>(go->children_.size())) return nullptr;
    return go->children_[index]->transform_;
}

// Empty segments are dropped, so "A//B/" searches for A then B, while "" and "/" give null. The
// segments are views into path, used only during this call.
Transform* Transform::Find(std::string_view path) const {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) segments.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (segments.empty()) return nullptr;
    return FindPath(this, segments, 0);
}

// A linear search; 0 is also the answer when there is no list to search, so it does not prove the
// object is first.
int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    if (go == nullptr) return 0;
    const auto* list = go->parent_ != nullptr ? &go->parent_->children_
                                              : (go->scene_ != nullptr ? &go->scene_->roots_ : nullptr);
    if (list == nullptr) return 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].get() == go) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (go == nullptr) return;
    auto* list = go->parent_ != nullptr ? &go->parent_->children_
                                        : (go->scene_ != nullptr ? &go->scene_->roots_ : nullptr);
    if (list == nullptr || list->empty()) return;
    int from = GetSiblingIndex();
    // The target is the final index, counted after removal: moving A to 2 in A, B, C, D leaves B,
    // C, D, and inserting at 2 gives B, C, A, D. Clamping to size - 1 keeps the insert in range of
    // the shortened list.
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    auto owned = std::move((*list)[from]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(owned));
    // Scene roots have no such flag list, so only a child's flag has to move with it.
    if (go->parent_ != nullptr) {
        auto& flags = go->parent_->childActive_;
        const std::uint8_t flag = flags[static_cast<std::size_t>(from)];
        flags.erase(flags.begin() + from);
        flags.insert(flags.begin() + to, flag);
    }
    hasChanged = true;
    if (go->parent_ != nullptr) ObjectSystem::NotifyChildrenChanged(go->parent_);
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to turn this large number into the last index.
    SetSiblingIndex(1 << 30);
}

// The current position and scale serve as fallbacks, so {"x": 5} changes x alone. Rotation is
// stored as a quaternion with no Euler angles to fall back on, so its key is tested first and
// parts left out take the default vector's values.
void Transform::ReadProperties(const TemplateProperties& properties) {
    localPosition_ = properties.GetVector3("position", localPosition_);
    if (properties.Has("rotation")) localRotation_ = Quaternion::Euler(properties.GetVector3("rotation", {}));
    localScale_ = properties.GetVector3("scale", localScale_);
    hasChanged = true;
}

Component* Transform::CloneInto(GameObject& target) const {
    // The target's own transform is used unless the factory below yields a Transform.
    Transform* copy = target.transform();
    const TemplateOrigin* origin = templateOrigin();
    // A transform type made by a template factory (a rect transform) is made again.
    if (origin != nullptr && origin->typeName != "Transform") {
        if (auto* made =
                dynamic_cast<Transform*>(TemplateRegistry::CreateComponent(origin->typeName, target))) {
            copy = made;
            // The clone gets its own copy of the origin, so it can be cloned the same way in turn.
            copy->SetTemplateOrigin(std::make_shared<TemplateOrigin>(*origin));
        }
    }
    copy->CopyLocalFrom(*this);
    return copy;
}

// The copied state is position, rotation and scale, none of which points at another object, so
// there is nothing to remap.
void Transform::CopyReferences(const Component&, const CloneContext&) {}

// Parent and sibling order are left alone; only the local values are taken over.
void Transform::CopyLocalFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
    hasChanged = true;
}

}  // namespace engine
