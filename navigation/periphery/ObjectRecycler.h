#pragma once
// A small pool of clones of one scene-object template; a clone is free while inactive.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace TivraModule::Core {

using ObjectRecuyclerChangedEventHandler = std::function<void(std::int32_t available, std::int32_t total)>;

class ObjectRecycler {
  public:
    ObjectRecycler();
    ObjectRecycler(engine::GameObject* go, std::int32_t totalObjectsAtStart);

    engine::Event<std::int32_t, std::int32_t> onObjectRecyclerChanged;
    std::vector<engine::Ref<engine::GameObject>> objectList;
    engine::Ref<engine::GameObject> parent;
    engine::Ref<engine::GameObject> objectToRecycle;
    std::int32_t totalObjectsAtStart = 0;

    std::int32_t Init();
    std::int32_t Init(engine::GameObject* parent);
    // Drops the old list (its clones stay as they are) and makes the clones, inactive.
    std::int32_t Init(engine::GameObject* go, std::int32_t totalObjectsAtStart, engine::GameObject* parent);

    // The first free clone, or a new one; activated.
    engine::GameObject* nextFree();
    std::int32_t freeObject(engine::GameObject* objectToFree);
    std::int32_t freeAll();

  private:
    engine::GameObject* MakeClone();
    void Raise();
};

}  // namespace TivraModule::Core
