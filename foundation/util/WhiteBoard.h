#pragma once
// A process-wide board on which scene objects are published under a name, so other code
// finds them without holding references or searching the scene. Entries are weak handles:
// an object the engine has destroyed stays on the board but reads as none.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/tasks/Singleton.h"

namespace TivraModule::Utility {

class WhiteBoard : public Singleton<WhiteBoard> {
  public:
    // Replaces an earlier entry of the name; Success.
    std::int32_t Write(std::string_view name, engine::GameObject* object);
    // A missing name changes nothing; Success.
    std::int32_t Erase(std::string_view name);
    // The stored handle (false once its object is destroyed), or none.
    engine::Ref<engine::GameObject> Read(std::string_view name);
    // The stored object's component of type T, when the object still exists.
    template <typename T>
    T* Read(std::string_view name) {
        return GuardRun(GuardStyle::Utility, "Read", [&]() -> T* {
            auto it = boards_.find(name);
            if (it == boards_.end()) return nullptr;
            engine::GameObject* object = it->second.Get();
            return object != nullptr ? object->GetComponent<T>() : nullptr;
        });
    }

    // Empties the board (tests).
    void ResetForTests() { boards_.clear(); }

  private:
    friend class Singleton<WhiteBoard>;
    WhiteBoard();

    std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> boards_;
};

// A component that publishes its own object under its concrete type's simple name while it
// exists: one scene-bound instance per type. The last one made owns the name, and
// destroying any of them erases it.
template <typename T>
class WhiteBoardBehaviour : public engine::Behaviour {
  public:
    static std::string Name() { return engine::TypeName<T>(); }
    static T* Instance() { return WhiteBoard::Instance().Read<T>(Name()); }

  protected:
    void Awake() override { WhiteBoard::Instance().Write(Name(), gameObject()); }
    void OnDestroy() override { WhiteBoard::Instance().Erase(Name()); }
};

}  // namespace TivraModule::Utility
