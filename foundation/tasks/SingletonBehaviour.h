#pragma once
// A component of which one instance serves the process: it survives scene loads, is found
// or created on demand, and destroys duplicates as they are created.
//   class PoolManager : public SingletonBehaviour<PoolManager> { protected: void Init() override; };
// Derived classes that override Awake call SingletonBehaviour<T>::Awake() first.
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {

template <typename T>
class SingletonBehaviour : public engine::Behaviour {
  public:
    // The registered instance; else a live one found among the loaded objects; else a new
    // object "Temp Instance of {type}" (with a warning) whose component registers itself
    // and runs Init before this returns. Null, with an error line, when none can be made.
    static T* Instance();

    // Instance is live and is this component (asking may create a temporary instance).
    bool IsValid();
    std::int32_t Idle() { return TivraConstants::Success; }

  protected:
    void Awake() override { OnCreate(); }
    // Keeps the object across scene loads; a duplicate writes "Destory for
    // SingletonBehaviour" and is destroyed, otherwise it registers and runs Init once.
    virtual void OnCreate();
    virtual void Init() {}

  private:
    struct Registry {
        engine::Ref<T> instance;
        bool clearedAfterQuit = false;
    };
    static Registry& R() {
        static Registry registry;
        return registry;
    }
    // The instance is forgotten once the application quits.
    static engine::Ref<T>& Registered() {
        auto& r = R();
        if (engine::Application::HasQuit()) {
            if (!r.clearedAfterQuit) {
                r.instance.Reset();
                r.clearedAfterQuit = true;
            }
        } else {
            r.clearedAfterQuit = false;
        }
        return r.instance;
    }
};

template <typename T>
T* SingletonBehaviour<T>::Instance() {
    auto& instance = Registered();
    if (!instance || instance->IsBeingDestroyed()) {
        instance.Reset();
        for (T* found : engine::FindObjectsOfType<T>()) {
            if (!found->IsBeingDestroyed()) {
                instance = found;
                break;
            }
        }
    }
    if (!instance) {
        engine::Console::LogWarning(fmt::format("No instance of {}, a temporary one is created.",
                                                engine::Demangle(typeid(T).name())));
        engine::GameObject* go = engine::GameObject::Create("Temp Instance of " + engine::TypeName<T>());
        T* created = go != nullptr ? go->template AddComponent<T>() : nullptr;
        if (!instance && created != nullptr) instance = created;
    }
    if (!instance) {
        engine::Console::LogError(fmt::format("Problem during the creation of {}", engine::TypeName<T>()));
    }
    return instance.Get();
}

template <typename T>
bool SingletonBehaviour<T>::IsValid() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsValid", false, [&] {
        T* current = Instance();
        return current != nullptr && current == static_cast<T*>(this);
    });
}

template <typename T>
void SingletonBehaviour<T>::OnCreate() {
    GuardRun(GuardStyle::ProfiledPlatform, "OnCreate", [&] {
        engine::DontDestroyOnLoad(gameObject());
        auto& instance = Registered();
        T* self = static_cast<T*>(this);
        if (instance && instance.Get() != self && !instance->IsBeingDestroyed()) {
            engine::Console::LogError("Destory for SingletonBehaviour");
            engine::Destroy(this);
            return;
        }
        instance = self;
        GuardRun(GuardStyle::ProfiledPlatform, "Init", [&] { Init(); });
    });
}

}  // namespace TivraModule
