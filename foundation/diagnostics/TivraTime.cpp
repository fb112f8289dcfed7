#include "foundation/diagnostics/TivraTime.h"

#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Startup.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/ManagedThread.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {
namespace {

// Workers read the stopwatch while the main thread stops and starts it: its two fields are
// read and written together under this small lock.
struct Stopwatch {
    std::mutex mutex;
    bool created = false;
    bool running = false;
    double startedAt = 0;
    double accumulated = 0;

    void CreateLocked() {
        if (created) return;
        created = true;
        running = true;
        startedAt = engine::Clock::MonotonicSeconds();
        accumulated = 0;
    }
    double Read() {
        std::lock_guard lock(mutex);
        CreateLocked();
        return accumulated + (running ? engine::Clock::MonotonicSeconds() - startedAt : 0.0);
    }
    void Stop() {
        std::lock_guard lock(mutex);
        CreateLocked();
        if (!running) return;
        accumulated += engine::Clock::MonotonicSeconds() - startedAt;
        running = false;
    }
    void Start() {
        std::lock_guard lock(mutex);
        CreateLocked();
        if (running) return;
        startedAt = engine::Clock::MonotonicSeconds();
        running = true;
    }
    void ResetStopped() {
        std::lock_guard lock(mutex);
        created = true;
        running = false;
        accumulated = 0;
    }
    void Restart() {
        std::lock_guard lock(mutex);
        created = true;
        running = true;
        accumulated = 0;
        startedAt = engine::Clock::MonotonicSeconds();
    }
};

Stopwatch& Watch() {
    static auto* watch = new Stopwatch();
    return *watch;
}

// Main thread only.
float cachedTime = 0;
int lastUpdateFrame = -1;

const bool kResetRegistered = [] {
    engine::FrameLoop::AddResetListener(&TivraTime::ResetForTests);
    return true;
}();

// The persistent node's component: it follows the application's pause and resume.
class TivraTimeNode final : public engine::Behaviour {
  protected:
    void Awake() override {
        engine::Ref<TivraTimeNode> self(this);
        token_ = engine::Application::pauseChanged().Add([self](bool paused) {
            if (self) TivraTime::UpdateStopwatch(paused);
        });
    }
    void OnDestroy() override { engine::Application::pauseChanged().Remove(token_); }

  private:
    engine::EventToken token_ = 0;
};

engine::Ref<TivraTimeNode>& Node() {
    static engine::Ref<TivraTimeNode> node;
    return node;
}

void CreateSceneNodeAtStartup() {
    TivraTime::CreateSceneNode();
}

}  // namespace

ENGINE_STARTUP_HOOK(AfterSceneLoad, CreateSceneNodeAtStartup);

void TivraTime::CreateSceneNode() {
    if (Node()) return;
    auto* go = engine::GameObject::Create("TivraTime");
    if (go == nullptr) return;
    engine::DontDestroyOnLoad(go);
    Node() = go->AddComponent<TivraTimeNode>();
}

float TivraTime::UnscaledTime() {
    try {
        int mainId = TivraLogger::MainThreadId();
        if (mainId != -1 && ManagedThread::CurrentId() == mainId) {
            int frame = engine::Time::frameCount();
            if (frame != lastUpdateFrame) {
                cachedTime = static_cast<float>(Watch().Read());
                lastUpdateFrame = frame;
            }
            return cachedTime;
        }
        return static_cast<float>(Watch().Read());
    } catch (...) {
        // Not logged: the loggers and the guard read this clock.
        Watch().ResetStopped();
        if (TivraLogger::MainThreadId() == ManagedThread::CurrentId()) cachedTime = 0;
        return 0;
    }
}

void TivraTime::UpdateStopwatch(bool paused) {
    if (paused)
        Watch().Stop();
    else
        Watch().Start();
}

void TivraTime::ResetForTests() {
    (void)kResetRegistered;
    Watch().Restart();
    cachedTime = 0;
    lastUpdateFrame = -1;
}

}  // namespace TivraModule
