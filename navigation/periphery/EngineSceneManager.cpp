/*
 * Runs a scene change as one coroutine that polls the load once per frame and reports to the
 * observer. The ramp timer drives both the reported progress and the moment activation is allowed,
 * so even an instant load is shown as a gradual rise. The old scene is unloaded only after the new
 * one is active, and any exception on the way ends in a Fail status.
 */
#include "navigation/periphery/EngineSceneManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {
namespace {

constexpr float kHeldProgress = 0.9f;

// Rises from 0 to 1 over two seconds: a timer of 1.0 gives 0.5, and 2.0 or more gives 1.
float Ramp(float timer) {
    return std::clamp(timer * 0.5f, 0.0f, 1.0f);
}

void Report(IChangeScene* observer, float progress) {
    if (observer == nullptr)
        throw TivraModule::NullReferenceException("EngineSceneManager changeScene is null");
    observer->OnChangeSceneUpdate(progress);
}

}  // namespace

engine::Task<std::int32_t> EngineSceneManager::Change(std::string sceneName, IChangeScene* changeScene) {
    float start = GuardStart();
    std::int32_t status = TivraConstants::Fail;
    try {
        std::string oldScene = engine::SceneManager::GetActiveScene().name();
        TivraModule::Debugger::Verbose("CurrentScene: " + oldScene);
        std::shared_ptr<engine::SceneLoadOperation> load =
            engine::SceneManager::LoadSceneAsync(sceneName, engine::LoadSceneMode::Additive);
        if (!load) throw TivraModule::TivraException("EngineSceneManager cannot load scene " + sceneName);
        // Keeps the loaded scene from activating until the ramp has reached its end.
        load->allowSceneActivation = false;
        float timer = 0.0f;
        while (!load->isDone()) {
            engine::Task<void> frame = engine::NextFrame();
            co_await frame;
            timer += static_cast<float>(engine::Time::deltaTime());
            float progress = load->progress();
            if (progress >= kHeldProgress) {
                float shown = Ramp(timer);
                Report(changeScene, shown);
                // Two floats differ by less than the smallest positive float only when they are
                // equal, so activation waits for the clamped value of exactly 1.
                if (std::fabs(shown - 1.0f) < std::numeric_limits<float>::denorm_min())
                    load->allowSceneActivation = true;
            } else {
                // Scales real progress by the ramp: progress 0.6 with the timer at 1.0 shows 0.3,
                // and it reaches 0.6 once the timer gets to 2.0.
                float shown = progress * Ramp(timer);
                Report(changeScene, shown);
                // Caught up with the load: the ramp starts again from zero.
                if (shown >= load->progress()) timer = 0.0f;
            }
        }
        TivraModule::Debugger::Verbose("CleanUp: " + oldScene);
        // The old scene's name was stored at the start, because after this line the active scene
        // is the new one.
        engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName(sceneName));
        std::shared_ptr<engine::AsyncOperation> unload = engine::SceneManager::UnloadSceneAsync(oldScene);
        if (!unload) throw TivraModule::TivraException("EngineSceneManager cannot unload scene " + oldScene);
        while (!unload->isDone()) {
            engine::Task<void> frame = engine::NextFrame();
            co_await frame;
        }
        engine::Task<void> last = engine::NextFrame();
        co_await last;
        // Report makes the same check, but only inside the load loop, which is skipped if the load
        // was done at once.
        if (changeScene == nullptr)
            throw TivraModule::NullReferenceException("EngineSceneManager changeScene is null");
        changeScene->OnChangeSceneComplete();
        status = TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
        status = TivraConstants::Fail;
    }
    GuardEnd("Change", start);
    co_return status;
}

}  // namespace Navlor
