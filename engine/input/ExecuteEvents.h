#pragma once
// Delivers one kind of event to the handlers on an object: every enabled component of
// the object that implements the interface, in component order.
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class ExecuteEvents {
  public:
    static bool CanHandle(const Component* component) {
        if (component == nullptr) return false;
        if (auto* b = dynamic_cast<const Behaviour*>(component)) return b->isActiveAndEnabled();
        return component->gameObject() != nullptr && component->gameObject()->activeInHierarchy();
    }

    template <typename H>
    static bool HasHandler(const GameObject* go) {
        if (go == nullptr || !go->activeInHierarchy()) return false;
        for (int i = 0; i < go->componentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            if (dynamic_cast<H*>(c) != nullptr && CanHandle(c)) return true;
        }
        return false;
    }

    // Calls `call(handler)` on each handler; true when there was one.
    template <typename H, typename F>
    static bool Execute(GameObject* go, F&& call) {
        if (go == nullptr || !go->activeInHierarchy()) return false;
        std::vector<Ref<Component>> targets;
        for (int i = 0; i < go->componentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            if (dynamic_cast<H*>(c) != nullptr && CanHandle(c)) targets.emplace_back(c);
        }
        bool any = false;
        for (const Ref<Component>& ref : targets) {
            Component* c = ref.Get();
            if (c == nullptr || !CanHandle(c)) continue;  // an earlier handler removed it
            call(*dynamic_cast<H*>(c));
            any = true;
        }
        return any;
    }

    // The object itself or its nearest ancestor with a handler; nullptr if none.
    template <typename H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (GameObject* o = go; o != nullptr;) {
            if (HasHandler<H>(o)) return o;
            Transform* parent = o->transform()->parent();
            o = parent != nullptr ? parent->gameObject() : nullptr;
        }
        return nullptr;
    }

    // Executes on the first object up the chain that handles it; returns that object.
    template <typename H, typename F>
    static GameObject* ExecuteHierarchy(GameObject* go, F&& call) {
        GameObject* target = GetEventHandler<H>(go);
        if (target != nullptr) Execute<H>(target, call);
        return target;
    }
};

}  // namespace engine
