#include "engine/core/ObjectSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {

struct PendingDestroy {
    Ref<Object> target;
    double due;
};

struct SystemState {
    // Behaviours that are started, active and enabled; removed ones leave a null until
    // the list is compacted outside iteration.
    std::vector<Behaviour*> updates;
    std::size_t holes = 0;
    int iterating = 0;
    std::vector<Ref<Behaviour>> pendingStarts;
    std::vector<PendingDestroy> pendingDestroys;
    bool installed = false;
};

SystemState& S() {
    static auto* state = new SystemState();  // outlives objects torn down at exit
    return *state;
}

constexpr int kMaxRounds = 64;  // bounds cascades (a Start adding components, a destroy destroying)

std::string Describe(const Component* c) {
    std::string object = (c != nullptr && c->gameObject() != nullptr) ? c->gameObject()->GetName() : "?";
    return fmt::format("{} on '{}'", c != nullptr ? TypeNameOf(typeid(*c)) : "?", object);
}

void LogHookFailure(const Component* c, const char* hook, const char* what) {
    Console::LogException(fmt::format("{}.{} failed: {}", Describe(c), hook, what));
}

}  // namespace

void ObjectSystem::AddToUpdates(Behaviour* b) {
    if (b->updateIndex_ >= 0) return;
    b->updateIndex_ = static_cast<int>(S().updates.size());
    S().updates.push_back(b);
}

void ObjectSystem::CompactUpdates() {
    auto& s = S();
    if (s.iterating > 0 || s.holes == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.updates.size(); ++i) {
        Behaviour* b = s.updates[i];
        if (b == nullptr) continue;
        b->updateIndex_ = static_cast<int>(out);
        s.updates[out++] = b;
    }
    s.updates.resize(out);
    s.holes = 0;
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
    FrameLoop::AddResetListener([] { ResetForTests(); });
}

void ObjectSystem::Guard(const Component* component, const char* hook, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogHookFailure(component, hook, e.what());
    } catch (...) {
        LogHookFailure(component, hook, "unknown exception");
    }
}

void ObjectSystem::SyncComponent(Component* c) {
    if (c == nullptr || c->gameObject_ == nullptr) return;
    Ref<Component> alive(c);
    if (c->gameObject_->activeInHierarchy_ && !c->awoken_ && !c->destroying_) {
        c->awoken_ = true;
        Guard(c, "Awake", [c] { c->Awake(); });
        if (!alive) return;
    }
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        bool want = b->gameObject_->activeInHierarchy_ && b->enabled_ && b->awoken_ && !b->destroying_;
        if (want && !b->enabledCalled_) {
            b->enabledCalled_ = true;
            Guard(b, "OnEnable", [b] { b->OnEnable(); });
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
            Guard(b, "OnDisable", [b] { b->OnDisable(); });
            if (!alive) return;
        }
    }
    if (c->invokeCount_ > 0 && (c->destroying_ || !c->gameObject_->activeInHierarchy_)) {
        InvokeScheduler::Cancel(c, {});
    }
}

void ObjectSystem::RefreshActivation(GameObject* object) {
    if (object == nullptr) return;
    std::vector<Ref<GameObject>> changed;
    struct Walker {
        static void Run(GameObject* go, bool parentActive, std::vector<Ref<GameObject>>& out) {
            bool now = parentActive && go->activeSelf_ && !go->destroying_;
            // Below an unchanged object everything already agrees with it.
            if (now == go->activeInHierarchy_) return;
            go->activeInHierarchy_ = now;
            out.emplace_back(go);
            for (auto& child : go->children_) Run(child.get(), now, out);
        }
    };
    bool parentActive = object->parent_ != nullptr ? object->parent_->activeInHierarchy_ : true;
    Walker::Run(object, parentActive, changed);
    for (auto& ref : changed) {
        GameObject* go = ref.Get();
        if (go == nullptr) continue;
        std::vector<Ref<Component>> components;
        components.reserve(go->components_.size());
        for (auto& c : go->components_) components.emplace_back(c.get());
        for (auto& c : components) {
            if (Component* comp = c.Get()) SyncComponent(comp);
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
            Guard(b, "Start", [b] { b->Start(); });
            if (ref && b->enabledCalled_) AddToUpdates(b);
        }
    }
}

namespace {

template <void (Behaviour::*Hook)()>
void RunList(const char* name) {
    auto& s = S();
    ++s.iterating;
    // Behaviours that join during the loop run from the next pass.
    const std::size_t count = s.updates.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = s.updates[i];
        if (b == nullptr) continue;
        try {
            (b->*Hook)();
        } catch (const std::exception& e) {
            LogHookFailure(b, name, e.what());
        } catch (...) {
            LogHookFailure(b, name, "unknown exception");
        }
    }
    --s.iterating;
}

}  // namespace

void ObjectSystem::RunUpdates(int which) {
    struct Compactor {
        ~Compactor() { CompactUpdates(); }
    } compactAfter;
    switch (which) {
        case 0:
            RunList<&Behaviour::FixedUpdate>("FixedUpdate");
            break;
        case 1:
            RunList<&Behaviour::Update>("Update");
            break;
        case 2:
            RunList<&Behaviour::LateUpdate>("LateUpdate");
            break;
        default:
            RunList<&Behaviour::OnGUI>("OnGUI");
            break;
    }
}

void ObjectSystem::OnBehaviourDestroyed(Behaviour* b) {
    auto& s = S();
    int index = b->updateIndex_;
    if (index < 0) return;
    b->updateIndex_ = -1;
    if (static_cast<std::size_t>(index) < s.updates.size() && s.updates[index] == b) {
        s.updates[index] = nullptr;
        ++s.holes;
    }
    // Compacting here would make tearing down n objects cost n^2; do it when half empty.
    if (s.iterating == 0 && s.holes * 2 > s.updates.size()) CompactUpdates();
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
            if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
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
        if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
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
    std::vector<Ref<Component>> components;
    struct Walk {
        static void Run(GameObject* g, std::vector<Ref<Component>>& out) {
            for (auto& c : g->components_) out.emplace_back(c.get());
            for (auto& child : g->children_) Run(child.get(), out);
        }
    };
    Walk::Run(object, components);
    for (auto& ref : components) {
        if (Component* c = ref.Get())
            Guard(c, "OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
    }
}

void ObjectSystem::NotifyChildrenChanged(GameObject* object) {
    if (object == nullptr || object->destroying_) return;
    std::vector<Ref<Component>> components;
    for (auto& c : object->components_) components.emplace_back(c.get());
    for (auto& ref : components) {
        if (Component* c = ref.Get())
            Guard(c, "OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
    }
}

void ObjectSystem::ResetForTests() {
    auto& s = S();
    // The list goes first, so the behaviours torn down below find nothing to leave.
    for (Behaviour* b : s.updates) {
        if (b != nullptr) b->updateIndex_ = -1;
    }
    s.updates.clear();
    s.holes = 0;
    s.iterating = 0;
    s.pendingStarts.clear();
    s.pendingDestroys.clear();
    // Objects go without their hooks: a test's hooks may point at state already gone.
    SceneManager::ResetForTests();
    InvokeScheduler::ResetForTests();
    LayerMask::ResetNames();
}

}  // namespace engine
