#include "engine/core/ObjectSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"
#include "engine/core/UnhandledFailure.h"

namespace engine {
namespace {

struct PendingDestroy {
    Ref<Object> target;
    double due;
};

// Vectors lent to one walk at a time and kept for the next: hooks run during a walk may
// start another (re-parenting, activating or destroying), which borrows its own.
template <typename T>
class ScratchPool {
  public:
    class Lease {
      public:
        explicit Lease(ScratchPool& pool) : pool_(pool) {
            if (pool.free_.empty()) {
                vector_ = std::make_unique<std::vector<T>>();
            } else {
                vector_ = std::move(pool.free_.back());
                pool.free_.pop_back();
            }
        }
        ~Lease() {
            vector_->clear();
            pool_.free_.push_back(std::move(vector_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::vector<T>& operator*() const { return *vector_; }

      private:
        ScratchPool& pool_;
        std::unique_ptr<std::vector<T>> vector_;
    };

  private:
    std::vector<std::unique_ptr<std::vector<T>>> free_;
};

constexpr int kUpdateLists = 4;  // FixedUpdate, Update, LateUpdate, OnGUI
constexpr int kHookCount = 6;    // and the two transform notifications

}  // namespace

// What is known of one component class: the hooks it keeps empty (their defaults), decided
// when its first instance joins an object.
struct HookClass {
    std::uint8_t empty = 0;
    std::uint32_t typeSlot = 0;  // its number for ComponentCast
};

namespace {

struct SystemState {
    // Per update hook, the behaviours that are started, active and enabled, in the order
    // they joined, less those whose hook turned out empty; removed ones leave a null until
    // the list is compacted outside iteration.
    std::vector<Behaviour*> updates[kUpdateLists];
    std::size_t holes[kUpdateLists] = {};
    int iterating = 0;
    std::vector<Ref<Behaviour>> pendingStarts;
    std::vector<PendingDestroy> pendingDestroys;
    ScratchPool<Ref<Component>> componentScratch;
    // Classes by their type; kept for the run (what a class leaves empty never changes).
    std::unordered_map<const std::type_info*, std::unique_ptr<HookClass>> classes;
    // Per hook, the live components whose class may implement it.
    std::int64_t mayImplement[kHookCount] = {};
    ScratchPool<Ref<GameObject>> objectScratch;
    bool installed = false;
};

// Runs a hook, logging what it throws (Guard without the std::function).
template <typename F>
void GuardHook(const Component* c, const char* hook, F&& fn);

SystemState& S() {
    static auto* state = new SystemState();  // outlives objects torn down at exit
    return *state;
}

// A hint only: the activation walks touch many objects once each, mostly out of cache.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

constexpr int kMaxRounds = 64;  // bounds cascades (a Start adding components, a destroy destroying)

std::string Describe(const Component* c) {
    std::string object = (c != nullptr && c->gameObject() != nullptr) ? c->gameObject()->GetName() : "?";
    return fmt::format("{} on '{}'", c != nullptr ? TypeNameOf(typeid(*c)) : "?", object);
}

void LogHookFailure(const Component* c, const char* hook, const char* what) {
    Console::LogException(fmt::format("{}.{} failed: {}", Describe(c), hook, what));
}

template <typename F>
void GuardHook(const Component* c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogHookFailure(c, hook, e.what());
        UnhandledFailure::Report(std::current_exception());
    } catch (...) {
        LogHookFailure(c, hook, "unknown exception");
        UnhandledFailure::Report(std::current_exception());
    }
}

}  // namespace

void ObjectSystem::AddToUpdates(Behaviour* b) {
    auto& s = S();
    for (int k = 0; k < kUpdateLists; ++k) {
        if (b->updateIndex_[k] >= 0 || ((b->hookClass_->empty >> k) & 1u) != 0) continue;
        b->updateIndex_[k] = static_cast<int>(s.updates[k].size());
        s.updates[k].push_back(b);
    }
}

void ObjectSystem::CompactList(int k) {
    auto& s = S();
    if (s.iterating > 0 || s.holes[k] == 0) return;
    auto& list = s.updates[k];
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b == nullptr) continue;
        b->updateIndex_[k] = static_cast<int>(out);
        list[out++] = b;
    }
    list.resize(out);
    s.holes[k] = 0;
}

void ObjectSystem::CompactUpdates() {
    for (int k = 0; k < kUpdateLists; ++k) CompactList(k);
}

void ObjectSystem::EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    FrameLoop::AddSystemHook(FramePhase::FixedUpdate, [] {
        RunStarts();
        RunUpdates(0);
    });
    FrameLoop::AddSystemHook(FramePhase::Update, [] {
        RunStarts();
        RunUpdates(1);
    });
    FrameLoop::AddSystemHook(FramePhase::Routines, [] { InvokeScheduler::Process(); });
    FrameLoop::AddSystemHook(FramePhase::LateUpdate, [] { RunUpdates(2); });
    FrameLoop::AddSystemHook(FramePhase::Render, [] { RunUpdates(3); });
    FrameLoop::AddSystemHook(FramePhase::Destroy, [] {
        RunPendingDestroys();
        SceneManager::ProcessFrame();
    });
    // First of the test resets: the objects go without their hooks.
    TestResets::AddFirst("engine::ObjectSystem", &ObjectSystem::ResetForTests);
}

void ObjectSystem::Guard(const Component* component, const char* hook, const std::function<void()>& fn) {
    GuardHook(component, hook, fn);
}

void ObjectSystem::SyncComponent(Component* c) {
    if (c == nullptr || c->gameObject_ == nullptr) return;
    Ref<Component> alive(c);
    if (c->gameObject_->activeInHierarchy_ && !c->awoken_ && !c->destroying_) {
        c->awoken_ = true;
        GuardHook(c, "Awake", [c] { c->Awake(); });
        if (!alive) return;
    }
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        bool want = b->gameObject_->activeInHierarchy_ && b->enabled_ && b->awoken_ && !b->destroying_;
        if (want && !b->enabledCalled_) {
            b->enabledCalled_ = true;
            GuardHook(b, "OnEnable", [b] { b->OnEnable(); });
            if (!alive) return;
            if (b->enabledCalled_) {  // its OnEnable may have switched it off again
                if (b->started_) {
                    AddToUpdates(b);
                } else if (!b->startQueued_) {
                    b->startQueued_ = true;
                    S().pendingStarts.emplace_back(b);
                }
            }
        } else if (!want && b->enabledCalled_) {
            b->enabledCalled_ = false;
            OnBehaviourDestroyed(b);  // leaves the update list
            GuardHook(b, "OnDisable", [b] { b->OnDisable(); });
            if (!alive) return;
        }
    }
    if (c->invokeCount_ > 0 && (c->destroying_ || !c->gameObject_->activeInHierarchy_)) {
        InvokeScheduler::Cancel(c, {});
    }
}

void ObjectSystem::RefreshActivation(GameObject* object) {
    if (object == nullptr) return;
    const bool parentActive = object->parent_ != nullptr ? object->parent_->activeInHierarchy_ : true;
    // Many calls switch a child of an inactive object: nothing changes, nothing to borrow.
    if ((parentActive && object->activeSelf_ && !object->destroying_) == object->activeInHierarchy_) return;
    auto& s = S();
    ScratchPool<Ref<GameObject>>::Lease changedLease(s.objectScratch);
    std::vector<Ref<GameObject>>& changed = *changedLease;
    struct Walker {
        static void Run(GameObject* go, bool parentActive, std::vector<Ref<GameObject>>& out) {
            bool now = parentActive && go->activeSelf_ && !go->destroying_;
            // Below an unchanged object everything already agrees with it.
            if (now == go->activeInHierarchy_) return;
            go->activeInHierarchy_ = now;
            out.emplace_back(go);
            // Each child's flags are read below, one object each, and a changed object's
            // components after the walk: asked for together first, so the reads overlap
            // instead of waiting one after another.
            for (auto& child : go->children_) Prefetch(&child->activeSelf_);
            for (auto& c : go->components_) Prefetch(c.get());
            for (auto& child : go->children_) Run(child.get(), now, out);
        }
    };
    Walker::Run(object, parentActive, changed);
    if (changed.empty()) return;
    ScratchPool<Ref<Component>>::Lease componentsLease(s.componentScratch);
    std::vector<Ref<Component>>& components = *componentsLease;
    for (auto& ref : changed) {
        GameObject* go = ref.Get();
        if (go == nullptr) continue;
        components.clear();
        for (auto& c : go->components_) {
            // Its handle, then its flags, which may start the next line.
            Prefetch(c.get());
            Prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(c.get()) + 64));
        }
        for (auto& c : go->components_) components.emplace_back(c.get());
        for (auto& c : components) {
            Component* comp = c.Get();
            if (comp == nullptr) continue;
            // An awoken plain component without pending calls has nothing to bring in line.
            if (comp->awoken_ && !comp->isBehaviour_ && comp->invokeCount_ == 0) continue;
            SyncComponent(comp);
        }
    }
}

void ObjectSystem::RunStarts() {
    auto& s = S();
    for (int round = 0; round < kMaxRounds && !s.pendingStarts.empty(); ++round) {
        auto batch = std::move(s.pendingStarts);
        s.pendingStarts.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            if (b == nullptr) continue;
            b->startQueued_ = false;
            if (b->started_ || !b->enabledCalled_) continue;  // queued again when next enabled
            b->started_ = true;
            GuardHook(b, "Start", [b] { b->Start(); });
            if (ref && b->enabledCalled_) AddToUpdates(b);
        }
    }
}

template <void (Behaviour::*Hook)()>
void ObjectSystem::RunList(int k, const char* name) {
    auto& s = S();
    ++s.iterating;
    // Behaviours that join during the loop run from the next pass.
    const std::size_t count = s.updates[k].size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = s.updates[k][i];
        if (b == nullptr) continue;
        GuardHook(b, name, [b] { (b->*Hook)(); });
    }
    --s.iterating;
}

void ObjectSystem::RunUpdates(int which) {
    struct Compactor {
        ~Compactor() { CompactUpdates(); }
    } compactAfter;
    switch (which) {
        case 0:
            RunList<&Behaviour::FixedUpdate>(0, "FixedUpdate");
            break;
        case 1:
            RunList<&Behaviour::Update>(1, "Update");
            break;
        case 2:
            RunList<&Behaviour::LateUpdate>(2, "LateUpdate");
            break;
        default:
            RunList<&Behaviour::OnGUI>(3, "OnGUI");
            break;
    }
}

std::uint8_t ObjectSystem::EmptyByOverrider(Component* c) {
    std::uint8_t empty = 0;
#if defined(__GNUC__) && !defined(__clang__)
    // GCC names the function a virtual call would reach; where a class keeps the default,
    // that is the default itself. Elsewhere every hook is called, as it comes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using ComponentHook = void (*)(Component*);
    if ((ComponentHook)(c->*(&Component::OnTransformParentChanged)) ==
        (ComponentHook)(&Component::OnTransformParentChanged))
        empty |= 1u << kParentChangedHook;
    if ((ComponentHook)(c->*(&Component::OnTransformChildrenChanged)) ==
        (ComponentHook)(&Component::OnTransformChildrenChanged))
        empty |= 1u << kChildrenChangedHook;
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        using BehaviourHook = void (*)(Behaviour*);
        if ((BehaviourHook)(b->*(&Behaviour::FixedUpdate)) == (BehaviourHook)(&Behaviour::FixedUpdate))
            empty |= 1u << 0;
        if ((BehaviourHook)(b->*(&Behaviour::Update)) == (BehaviourHook)(&Behaviour::Update))
            empty |= 1u << 1;
        if ((BehaviourHook)(b->*(&Behaviour::LateUpdate)) == (BehaviourHook)(&Behaviour::LateUpdate))
            empty |= 1u << 2;
        if ((BehaviourHook)(b->*(&Behaviour::OnGUI)) == (BehaviourHook)(&Behaviour::OnGUI)) empty |= 1u << 3;
    }
#pragma GCC diagnostic pop
#else
    (void)c;
#endif
    return empty;
}

bool ObjectSystem::MayImplement(const Component* c, int hook) {
    return c->hookClass_ == nullptr || ((c->hookClass_->empty >> hook) & 1u) == 0;
}

void ObjectSystem::OnComponentJoined(Component* c) {
    auto& s = S();
    std::unique_ptr<HookClass>& known = s.classes[&typeid(*c)];
    if (!known) {
        known = std::make_unique<HookClass>();
        known->empty = EmptyByOverrider(c);
        known->typeSlot = detail::ComponentTypeSlot(typeid(*c));
    }
    c->hookClass_ = known.get();
    c->typeSlot_ = known->typeSlot;
    for (int h = 0; h < kHookCount; ++h) {
        if (((known->empty >> h) & 1u) == 0) ++s.mayImplement[h];
    }
}

void ObjectSystem::OnComponentGone(Component* c) {
    auto& s = S();
    HookClass* known = c->hookClass_;
    c->hookClass_ = nullptr;
    for (int h = 0; h < kHookCount; ++h) {
        if (((known->empty >> h) & 1u) == 0) --s.mayImplement[h];
    }
}

void ObjectSystem::RemoveFromList(Behaviour* b, int k) {
    auto& s = S();
    int index = b->updateIndex_[k];
    if (index < 0) return;
    b->updateIndex_[k] = -1;
    auto& list = s.updates[k];
    if (static_cast<std::size_t>(index) < list.size() && list[index] == b) {
        list[index] = nullptr;
        ++s.holes[k];
    }
    // Compacting here would make tearing down n objects cost n^2; do it when half empty.
    if (s.iterating == 0 && s.holes[k] * 2 > list.size()) CompactList(k);
}

void ObjectSystem::OnBehaviourDestroyed(Behaviour* b) {
    for (int k = 0; k < kUpdateLists; ++k) RemoveFromList(b, k);
}

void ObjectSystem::Destroy(Object* object, double delaySeconds) {
    if (object == nullptr) return;
    if (!Application::isPlaying()) {
        DestroyImmediate(object);
        return;
    }
    auto* component = dynamic_cast<Component*>(object);
    if (component != nullptr && component->gameObject_ != nullptr &&
        component == component->gameObject_->transform_) {
        Console::LogError(
            fmt::format("Destroy: the Transform of '{}' cannot be destroyed; destroy the GameObject",
                        component->gameObject_->GetName()));
        return;
    }
    if (component == nullptr && dynamic_cast<GameObject*>(object) == nullptr) {
        Console::LogWarning(
            fmt::format("Destroy: {} '{}' is not a scene object; release its references instead",
                        TypeNameOf(typeid(*object)), object->GetName()));
        return;
    }
    double delay = delaySeconds > 0 ? delaySeconds : 0;
    S().pendingDestroys.push_back({Ref<Object>(object), Time::time() + delay});
}

void ObjectSystem::RunPendingDestroys() {
    auto& s = S();
    for (int round = 0; round < kMaxRounds && !s.pendingDestroys.empty(); ++round) {
        const double now = Time::time() + 1e-9;
        std::vector<Ref<Object>> due;
        std::vector<PendingDestroy> later;
        for (auto& p : s.pendingDestroys) {
            if (!p.target) continue;
            if (p.due <= now)
                due.push_back(p.target);
            else
                later.push_back(p);
        }
        s.pendingDestroys = std::move(later);
        if (due.empty()) break;
        for (auto& d : due) {
            if (Object* o = d.Get()) DestroyImmediate(o);
        }
    }
}

void ObjectSystem::DestroyImmediate(Object* object) {
    if (object == nullptr) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroying_) return;
        Ref<GameObject> root(go);
        struct Walk {
            static void Mark(GameObject* g, std::vector<Ref<GameObject>>& out) {
                g->destroying_ = true;
                out.emplace_back(g);
                for (auto& child : g->children_) Mark(child.get(), out);
            }
        };
        std::vector<Ref<GameObject>> subtree;
        Walk::Mark(go, subtree);
        RefreshActivation(go);  // OnDisable down the tree
        // OnDestroy for every component that woke, parents first.
        std::vector<Ref<Component>> components;
        for (auto& ref : subtree) {
            if (GameObject* g = ref.Get()) {
                for (auto& c : g->components_) components.emplace_back(c.get());
            }
        }
        for (auto& ref : components) {
            Component* c = ref.Get();
            if (c == nullptr || c->destroying_) continue;
            c->destroying_ = true;
            if (c->invokeCount_ > 0) InvokeScheduler::Cancel(c, {});
            if (c->awoken_) GuardHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
        if (!root) return;  // a hook tore down an ancestor, and this with it
        // Routine frames unwinding may still reach into the subtree: stop them first.
        GameObject::TearDownSubtree(go);
        if (!root) return;
        GameObject* parent = go->parent_;
        std::unique_ptr<GameObject> owned = Detach(go);
        owned.reset();
        if (parent != nullptr) NotifyChildrenChanged(parent);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        GameObject* go = c->gameObject_;
        if (c->destroying_ || go == nullptr || go->destroying_) return;
        if (c == go->transform_) {
            Console::LogError(fmt::format(
                "Destroy: the Transform of '{}' cannot be destroyed; destroy the GameObject", go->GetName()));
            return;
        }
        Ref<Component> alive(c);
        c->destroying_ = true;
        SyncComponent(c);  // OnDisable, and pending calls dropped
        if (!alive) return;
        if (c->awoken_) GuardHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        if (!alive) return;
        c->TearDownHosted();
        if (!alive) return;
        go = c->gameObject_;
        auto& list = go->components_;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == c) {
                std::unique_ptr<Component> owned = std::move(*it);
                list.erase(it);
                owned.reset();
                break;
            }
        }
        return;
    }
    Console::LogWarning(fmt::format("DestroyImmediate: {} '{}' is not a scene object",
                                    TypeNameOf(typeid(*object)), object->GetName()));
}

std::unique_ptr<GameObject> ObjectSystem::Detach(GameObject* object) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (object->parent_ != nullptr)
        list = &object->parent_->children_;
    else if (object->scene_ != nullptr)
        list = &object->scene_->roots_;
    if (list == nullptr) return nullptr;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() == object) {
            if (object->parent_ != nullptr) {
                auto& flags = object->parent_->childActive_;
                flags.erase(flags.begin() + (it - list->begin()));
            }
            std::unique_ptr<GameObject> owned = std::move(*it);
            list->erase(it);
            object->parent_ = nullptr;
            object->scene_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void ObjectSystem::NotifyParentChanged(GameObject* object) {
    if (S().mayImplement[kParentChangedHook] == 0) return;
    ScratchPool<Ref<Component>>::Lease lease(S().componentScratch);
    std::vector<Ref<Component>>& components = *lease;
    struct Walk {
        static void Run(GameObject* g, std::vector<Ref<Component>>& out) {
            for (auto& c : g->components_) {
                if (MayImplement(c.get(), kParentChangedHook)) out.emplace_back(c.get());
            }
            for (auto& child : g->children_) Run(child.get(), out);
        }
    };
    Walk::Run(object, components);
    for (auto& ref : components) {
        if (Component* c = ref.Get())
            GuardHook(c, "OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
    }
}

void ObjectSystem::NotifyChildrenChanged(GameObject* object) {
    if (object == nullptr || object->destroying_ || S().mayImplement[kChildrenChangedHook] == 0) return;
    ScratchPool<Ref<Component>>::Lease lease(S().componentScratch);
    std::vector<Ref<Component>>& components = *lease;
    for (auto& c : object->components_) {
        if (MayImplement(c.get(), kChildrenChangedHook)) components.emplace_back(c.get());
    }
    for (auto& ref : components) {
        if (Component* c = ref.Get())
            GuardHook(c, "OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
    }
}

void ObjectSystem::ResetForTests() {
    auto& s = S();
    // The list goes first, so the behaviours torn down below find nothing to leave.
    for (int k = 0; k < kUpdateLists; ++k) {
        for (Behaviour* b : s.updates[k]) {
            if (b == nullptr) continue;
            b->updateIndex_[k] = -1;
        }
        s.updates[k].clear();
        s.holes[k] = 0;
    }
    s.iterating = 0;
    s.pendingStarts.clear();
    s.pendingDestroys.clear();
    // Objects go without their hooks: a test's hooks may point at state already gone.
    SceneManager::ResetForTests();
    InvokeScheduler::ResetForTests();
    LayerMask::ResetNames();
}

}  // namespace engine
