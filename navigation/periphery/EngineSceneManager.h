#pragma once
// Replaces the whole scene: loads the next one beside the current, holds its activation
// while the observer sees a smoothed progress, activates it, and unloads the old one.
#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"

namespace Navlor {

class IChangeScene {
  public:
    virtual ~IChangeScene() = default;
    virtual void OnChangeSceneUpdate(float progress) = 0;
    virtual void OnChangeSceneComplete() = 0;
};

class EngineSceneManager {
  public:
    // Success once the observer was told of completion; Fail after a caught failure.
    static engine::Task<std::int32_t> Change(std::string sceneName, IChangeScene* changeScene);
};

}  // namespace Navlor
