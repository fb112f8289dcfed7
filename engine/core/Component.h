#pragma once
// What scene objects are made of. A Component belongs to one GameObject, which owns it;
// a Behaviour adds the enabled flag and the per-frame hooks. Include GameObject.h for
// the component lookups declared here.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
struct HookClass;
class TemplateProperties;
class CloneContext;
struct TemplateOrigin;

using MessageHandler = std::function<void(const std::any& argument)>;

class Component : public Object {
  public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // A component's name is its object's name.
    std::string GetName() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Routines on a component stop once its object is inactive in the hierarchy.
    bool IsRoutineHostActive() const override;
    // True from the start of its destruction until the C++ object is gone.
    bool IsBeingDestroyed() const;
    // Its class's number for ComponentCast; 0 until it joins an object.
    std::uint32_t typeSlot() const { return typeSlot_; }

    // Messages by name: only components that registered the name receive it.
    void RegisterMessage(std::string name, MessageHandler handler);
    void UnregisterMessage(std::string_view name);
    bool HasMessage(std::string_view name) const;
    // Calls this component's own handler; false when it has none.
    bool ReceiveMessage(std::string_view name, const std::any& argument = {});
    int SendMessage(std::string_view name, const std::any& argument = {}) const;
    int BroadcastMessage(std::string_view name, const std::any& argument = {}) const;

    // Calls the registered message `name` after `seconds` of scaled time. Pending calls
    // are dropped when the object is deactivated or the component destroyed.
    void Invoke(std::string name, double seconds);
    void InvokeRepeating(std::string name, double seconds, double repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;

    // Templates: reads the component's "properties" object. Runs after the whole tree
    // exists (so references resolve) and before Awake.
    virtual void ReadProperties(const TemplateProperties& properties);
    // Cloning: makes this component's copy on the target object, without references.
    // The default rebuilds template-made components from their type and properties;
    // other components are not copied unless they override this.
    virtual Component* CloneInto(GameObject& target) const;
    // Cloning, second pass: every copy exists; map references into the clone.
    virtual void CopyReferences(const Component& source, const CloneContext& context);
    // Set for components made from a template (type name, properties, the tree's root).
    const TemplateOrigin* templateOrigin() const { return origin_.get(); }
    void SetTemplateOrigin(std::shared_ptr<const TemplateOrigin> origin);

  protected:
    // Once, the first time the object is active in the hierarchy.
    virtual void Awake() {}
    // When destroyed, if Awake ran.
    virtual void OnDestroy() {}
    // Empty by default (defined out of line, so the object system can tell a class that
    // keeps them and skip it).
    virtual void OnTransformParentChanged();
    virtual void OnTransformChildrenChanged();

  private:
    friend class GameObject;
    friend class Behaviour;
    friend class ObjectSystem;
    friend class InvokeScheduler;

    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool destroying_ = false;
    bool isBehaviour_ = false;
    HookClass* hookClass_ = nullptr;  // its class's empty hooks, set once it joins an object
    std::uint32_t typeSlot_ = 0;      // its class's number for ComponentCast, set likewise
    int invokeCount_ = 0;
    std::vector<std::pair<std::string, MessageHandler>> messages_;
    std::shared_ptr<const TemplateOrigin> origin_;
};

class Behaviour : public Component {
  public:
    Behaviour();
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

  protected:
    // After Awake whenever the behaviour becomes active and enabled.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Once, before the first Update, in the frame it was first enabled (or the next
    // frame when enabled during Update or later).
    virtual void Start() {}
    // The per-frame hooks, empty by default (defined out of line, so the object system can
    // tell a class that keeps them and leave it out of that hook's list).
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    // In the render phase, for tooling overlays.
    virtual void OnGUI();

  private:
    friend class ObjectSystem;

    bool enabled_ = true;
    bool enabledCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    int updateIndex_[4] = {-1, -1, -1, -1};  // place in each update list; -1 when not in it
};

namespace detail {
// A small number per component class (from 1), handed out the first time one of its
// instances joins an object; any thread.
std::uint32_t ComponentTypeSlot(const std::type_info& type);
constexpr std::uint32_t kCastMemoSlots = 1024;
constexpr std::int32_t kCastNotA = -1;
constexpr std::int32_t kCastOffsetBias = 1 << 20;
// Per target type T, what dynamic_cast<T*> gives for each component class: 0 not asked
// yet, kCastNotA, or the distance from the Component to the T part plus the bias. A class's
// layout is fixed, so the distance is too. Relaxed atomics: a cell is a fact on its own.
template <typename T>
inline std::atomic<std::int32_t> castMemo[kCastMemoSlots];
}  // namespace detail

// dynamic_cast<T*>(component), answered from a table once the component's class was asked
// about T: the lookups ask every component of an object, and a failed dynamic_cast compares
// type names. Exact for components that joined an object (their class is known then, and
// they sit in its list only while whole); others are cast as usual. Any thread.
template <typename T>
T* ComponentCast(Component* component) {
    if (component == nullptr) return nullptr;
    const std::uint32_t slot = component->typeSlot();
    if (slot == 0 || slot >= detail::kCastMemoSlots) return dynamic_cast<T*>(component);
    std::atomic<std::int32_t>& cell = detail::castMemo<T>[slot];
    const std::int32_t known = cell.load(std::memory_order_relaxed);
    if (known == detail::kCastNotA) return nullptr;
    if (known != 0)
        return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + (known - detail::kCastOffsetBias));
    T* cast = dynamic_cast<T*>(component);
    std::int32_t fact = detail::kCastNotA;
    if (cast != nullptr) {
        const auto distance = reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(component);
        if (distance <= -detail::kCastOffsetBias || distance >= detail::kCastOffsetBias) return cast;
        fact = static_cast<std::int32_t>(distance) + detail::kCastOffsetBias;
    }
    cell.store(fact, std::memory_order_relaxed);
    return cast;
}
template <typename T>
const T* ComponentCast(const Component* component) {
    return ComponentCast<T>(const_cast<Component*>(component));
}

}  // namespace engine
