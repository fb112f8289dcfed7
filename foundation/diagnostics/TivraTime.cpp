/*
 * Measures running time with a process-wide stopwatch, read live by worker threads and at most
 * once per frame by the recorded main thread. Its total is the length of the finished runs plus,
 * while it runs, the time since the latest start. A persistent scene node subscribes to the
 * application's pause event and passes each change to UpdateStopwatch, which stops or starts the
 * watch. A sequence counter lets readers normally avoid the lock that writers take.
 */
#include "foundation/diagnostics/TivraTime.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/ManagedThread.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {
namespace {

// Workers read the stopwatch while the main thread stops and starts it. Writers take the
// lock and bump the sequence around their change (odd while it is under way); readers take
// no lock, and read again when the sequence moved meanwhile, so every reading is one the
// locked read would have given.
struct Stopwatch {
    std::mutex mutex;
    // The fields below are atomic as well, because a reader may load them while a writer stores;
    // the sequence only tells it to discard what it got.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> created{false};
    std::atomic<bool> running{false};
    // Monotonic seconds at the latest start; used only while running.
    std::atomic<double> startedAt{0};
    // Seconds of the finished runs, without the current one.
    std::atomic<double> accumulated{0};

    // Under the lock.
    template <typename Change>
    void Write(Change change) {
        // A sequence of 4 becomes 5 during the change and 6 after it. The release fence keeps the
        // new fields from being seen without the odd number, and the last store publishes them
        // with the even one. Overlapping writers would break the parity, hence the lock.
        const std::uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        change();
        sequence.store(s + 2, std::memory_order_release);
    }
    // Makes the first use start the watch, running from zero; later calls change nothing.
    void CreateLocked() {
        if (created.load(std::memory_order_relaxed)) return;
        const double now = engine::Clock::MonotonicSeconds();
        Write([&] {
            created.store(true, std::memory_order_relaxed);
            running.store(true, std::memory_order_relaxed);
            startedAt.store(now, std::memory_order_relaxed);
            accumulated.store(0, std::memory_order_relaxed);
        });
    }
    double ReadLocked() {
        CreateLocked();
        const double acc = accumulated.load(std::memory_order_relaxed);
        // With 5 seconds accumulated, a start at 100 and a clock at 103, the result is 8; stopped,
        // it stays 5.
        return acc + (running.load(std::memory_order_relaxed)
                          ? engine::Clock::MonotonicSeconds() - startedAt.load(std::memory_order_relaxed)
                          : 0.0);
    }
    double Read() {
        // The attempts are bounded so that steady writing cannot hold a reader here for ever;
        // after 64 it waits for the lock.
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::uint32_t before = sequence.load(std::memory_order_acquire);
            if (before % 2 != 0) {
                std::this_thread::yield();
                continue;
            }
            if (!created.load(std::memory_order_relaxed)) break;
            const double acc = accumulated.load(std::memory_order_relaxed);
            const bool run = running.load(std::memory_order_relaxed);
            const double started = startedAt.load(std::memory_order_relaxed);
            const double reading = acc + (run ? engine::Clock::MonotonicSeconds() - started : 0.0);
            // The fence keeps the field loads before the second look at the sequence. An unchanged
            // number then rules out a mixture, such as a total that already includes the last run
            // together with the old running flag, which would count that run twice.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return reading;
        }
        // Not created yet, or a writer kept changing it: read under the lock.
        std::lock_guard lock(mutex);
        return ReadLocked();
    }
    void Stop() {
        std::lock_guard lock(mutex);
        CreateLocked();
        // A repeated pause must not add the same run again.
        if (!running.load(std::memory_order_relaxed)) return;
        const double now = engine::Clock::MonotonicSeconds();
        Write([&] {
            // 5 seconds accumulated and a run from 103 to 110 make 12.
            const double ran = now - startedAt.load(std::memory_order_relaxed);
            accumulated.store(accumulated.load(std::memory_order_relaxed) + ran, std::memory_order_relaxed);
            running.store(false, std::memory_order_relaxed);
        });
    }
    void Start() {
        std::lock_guard lock(mutex);
        CreateLocked();
        // Moving startedAt during a run would lose the seconds not yet accumulated. A watch just
        // created above is already running and returns here too.
        if (running.load(std::memory_order_relaxed)) return;
        const double now = engine::Clock::MonotonicSeconds();
        Write([&] {
            startedAt.store(now, std::memory_order_relaxed);
            running.store(true, std::memory_order_relaxed);
        });
    }
    void ResetStopped() {
        std::lock_guard lock(mutex);
        Write([&] {
            // Marked as created so that the next reading does not start it: it stays at 0 until
            // Start or Restart. The old startedAt is not read while stopped.
            created.store(true, std::memory_order_relaxed);
            running.store(false, std::memory_order_relaxed);
            accumulated.store(0, std::memory_order_relaxed);
        });
    }
    void Restart() {
        std::lock_guard lock(mutex);
        const double now = engine::Clock::MonotonicSeconds();
        Write([&] {
            created.store(true, std::memory_order_relaxed);
            running.store(true, std::memory_order_relaxed);
            accumulated.store(0, std::memory_order_relaxed);
            startedAt.store(now, std::memory_order_relaxed);
        });
    }
};

Stopwatch& Watch() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TivraTime", &TivraTime::ResetForTests);
    // Never freed, so threads still reading the clock during exit find it alive.
    static auto* watch = new Stopwatch();
    return *watch;
}

// Main thread only.
float cachedTime = 0;
// No frame read yet, so the first main-thread call goes to the stopwatch.
int lastUpdateFrame = -1;

// Registers the reset during static initialisation, without waiting for a first call to Watch or
// Node.
const bool kResetRegistered = [] {
    engine::TestResets::Add("TivraModule::TivraTime", &TivraTime::ResetForTests);
    return true;
}();

// The persistent node's component: it follows the application's pause and resume.
class TivraTimeNode final : public engine::Behaviour {
  protected:
    void Awake() override {
        engine::Ref<TivraTimeNode> self(this);
        // The token is kept because OnDestroy needs it to remove this very handler.
        token_ = engine::Application::pauseChanged().Add([self](bool paused) {
            if (self) TivraTime::UpdateStopwatch(paused);
        });
    }
    void OnDestroy() override { engine::Application::pauseChanged().Remove(token_); }

  private:
    engine::EventToken token_ = 0;
};

engine::Ref<TivraTimeNode>& Node() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TivraTime", &TivraTime::ResetForTests);
    static engine::Ref<TivraTimeNode> node;
    return node;
}

void CreateSceneNodeAtStartup() {
    TivraTime::CreateSceneNode();
}

}  // namespace

ENGINE_STARTUP_HOOK(AfterSceneLoad, CreateSceneNodeAtStartup);

void TivraTime::CreateSceneNode() {
    // One node is enough; a second would subscribe another pause handler.
    if (Node()) return;
    auto* go = engine::GameObject::Create("TivraTime");
    // Node stays empty, so a later call can try again; until then nothing here stops the clock on
    // a pause.
    if (go == nullptr) return;
    // If the node went away with its scene, pauses would no longer reach the stopwatch.
    engine::DontDestroyOnLoad(go);
    Node() = go->AddComponent<TivraTimeNode>();
}

float TivraTime::UnscaledTime() {
    try {
        int mainId = TivraLogger::MainThreadId();
        // The cache has no lock, so it is used only once a main thread is recorded and only on
        // that thread.
        if (mainId != -1 && ManagedThread::CurrentId() == mainId) {
            int frame = engine::Time::frameCount();
            // Ten calls in frame 7 share one reading; the first call in frame 8 takes a new one.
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
        // Another thread must leave the cache alone, as it belongs to the main thread.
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
    // Without this, a call later in the same frame would answer the cached 0 and not read the
    // restarted watch.
    lastUpdateFrame = -1;
}

}  // namespace TivraModule
