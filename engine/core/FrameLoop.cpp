#include "engine/core/FrameLoop.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct Hook {
    PhaseHookId id;
    int order;
    std::function<void()> fn;
    bool removed = false;
    bool system = false;
};

struct LoopState {
    std::array<std::vector<std::shared_ptr<Hook>>, static_cast<int>(FramePhase::Count)> hooks;
    PhaseHookId lastId = 0;
    bool inFrame = false;
    FramePhase phase = FramePhase::Input;
};

void ResetLoop();

LoopState& L() {
    static LoopState state;
    [[maybe_unused]] static const bool reset = TestResets::Add("engine::FrameLoop", &ResetLoop);
    return state;
}

// The hooks a phase runs, copied as it starts: hooks added now run from the next frame, and
// one removed while running stays alive until its call returns. A frame run from inside a
// hook (a tool stepping frames) copies into the next buffer, so the buffers are reused
// rather than allocated every phase.
std::vector<std::vector<std::shared_ptr<Hook>>>& PhaseSnapshots() {
    static std::vector<std::vector<std::shared_ptr<Hook>>> snapshots;
    return snapshots;
}
std::size_t g_phaseDepth = 0;

void RunPhase(FramePhase phase) {
    L().phase = phase;
    const auto& live = L().hooks[static_cast<int>(phase)];
    if (live.empty()) return;
    auto& snapshots = PhaseSnapshots();
    if (snapshots.size() <= g_phaseDepth) snapshots.resize(g_phaseDepth + 1);
    // Taken out while it runs, so a nested phase growing the list of buffers cannot move it;
    // put back (emptied, keeping its room) however the phase ends.
    struct Borrowed {
        std::vector<std::shared_ptr<Hook>> hooks;
        std::size_t depth;
        ~Borrowed() {
            hooks.clear();
            g_phaseDepth = depth;
            PhaseSnapshots()[depth] = std::move(hooks);
        }
    } borrowed{std::move(snapshots[g_phaseDepth]), g_phaseDepth};
    borrowed.hooks.assign(live.begin(), live.end());
    ++g_phaseDepth;
    for (auto& h : borrowed.hooks) {
        if (h->removed) continue;
        try {
            h->fn();
        } catch (const std::exception& e) {
            Console::LogException(std::string("Frame hook failed: ") + e.what());
        } catch (...) {
            Console::LogException("Frame hook failed: unknown exception");
        }
    }
}

}  // namespace

namespace {
PhaseHookId Insert(FramePhase phase, std::function<void()> hook, int order, bool system) {
    auto entry = std::make_shared<Hook>(Hook{++L().lastId, order, std::move(hook), false, system});
    auto& list = L().hooks[static_cast<int>(phase)];
    auto pos = std::upper_bound(list.begin(), list.end(), order,
                                [](int o, const std::shared_ptr<Hook>& h) { return o < h->order; });
    list.insert(pos, entry);
    return entry->id;
}
}  // namespace

PhaseHookId FrameLoop::AddHook(FramePhase phase, std::function<void()> hook, int order) {
    return Insert(phase, std::move(hook), order, false);
}

PhaseHookId FrameLoop::AddSystemHook(FramePhase phase, std::function<void()> hook, int order) {
    return Insert(phase, std::move(hook), order, true);
}

void FrameLoop::AddResetListener(std::function<void()> listener) {
    TestResets::Add({}, std::move(listener));
}

void FrameLoop::RemoveHook(PhaseHookId id) {
    for (auto& list : L().hooks) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                list.erase(it);
                return;
            }
        }
    }
}

void FrameLoop::RunFrame(double unscaledDelta) {
    auto& t = Time::S();
    L().inFrame = true;
    if (!(unscaledDelta >= 0)) unscaledDelta = 0;  // also catches NaN
    t.frameCount++;
    t.unscaledDeltaTime = unscaledDelta;
    t.unscaledTime += unscaledDelta;
    double scaled = std::min(unscaledDelta, kMaxDelta) * t.timeScale;
    t.deltaTime = scaled;
    t.time += scaled;

    RunPhase(FramePhase::Input);
    RunPhase(FramePhase::Network);

    t.fixedAccumulator += scaled;
    int steps = 0;
    constexpr double kEpsilon = 1e-9;
    while (t.fixedAccumulator + kEpsilon >= kFixedStep && steps < kMaxFixedSteps) {
        t.inFixedTimeStep = true;
        t.fixedTime += kFixedStep;
        RunPhase(FramePhase::FixedUpdate);
        t.inFixedTimeStep = false;
        t.fixedAccumulator -= kFixedStep;
        ++steps;
    }
    if (steps == kMaxFixedSteps) t.fixedAccumulator = 0;  // catch-up is capped; the rest is dropped
    if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;

    RunPhase(FramePhase::Update);
    RunPhase(FramePhase::Routines);
    RunPhase(FramePhase::LateUpdate);
    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::EndOfFrame);
    RunPhase(FramePhase::Destroy);
    L().inFrame = false;
    Application::ProcessQuitRequest();
}

bool FrameLoop::InFrame() {
    return L().inFrame;
}
FramePhase FrameLoop::CurrentPhase() {
    return L().phase;
}

namespace {

void ResetLoop() {
    for (auto& list : L().hooks) {
        std::vector<std::shared_ptr<Hook>> kept;
        for (auto& h : list) {
            if (h->system)
                kept.push_back(h);
            else
                h->removed = true;
        }
        list = std::move(kept);
    }
    L().inFrame = false;
    Time::ResetForTests();
}

}  // namespace

void FrameLoop::ResetForTests() {
    // The loop's own part when the list is already running; otherwise the whole list.
    if (TestResets::Running())
        ResetLoop();
    else
        TestResets::RunAll();
}

}  // namespace engine
