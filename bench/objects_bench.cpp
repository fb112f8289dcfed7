// Frame time of the object layer: 10,000 active behaviours updated each frame, and the
// cost of making and destroying objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"

namespace {

// The update is a single float addition, so the measured frame time is mostly the engine's own
// cost of reaching each component.
class Spinner : public engine::Behaviour {
  public:
    float angle = 0;

  protected:
    void Update() override { angle += 1.0f; }
};

void BM_FrameWith10kActiveComponents(benchmark::State& state) {
    // The frame loop is static and shared by both benchmarks in the process, so each one resets it
    // before and after its run.
    engine::FrameLoop::ResetForTests();
    engine::Application::SetPlaying(true);
    const int objects = static_cast<int>(state.range(0));
    const int perObject = static_cast<int>(state.range(1));
    for (int i = 0; i < objects; ++i) {
        auto* go = engine::GameObject::Create("Spinner");
        for (int c = 0; c < perObject; ++c) go->AddComponent<Spinner>();
    }
    // Run before the timed loop so that this one-time work stays out of the samples.
    engine::FrameLoop::RunFrame(1.0 / 60.0);  // runs every Start
    for (auto _ : state) engine::FrameLoop::RunFrame(1.0 / 60.0);
    state.counters["components"] = objects * perObject;
    engine::FrameLoop::ResetForTests();
}
// Both cases total 10,000 components, as 10000 x 1 and 100 x 100, so their difference shows the
// cost per object.
BENCHMARK(BM_FrameWith10kActiveComponents)->Args({10000, 1})->Args({100, 100})->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroyObjects(benchmark::State& state) {
    engine::FrameLoop::ResetForTests();
    engine::Application::SetPlaying(true);
    for (auto _ : state) {
        auto* root = engine::GameObject::Create("Root");
        for (int i = 0; i < 1000; ++i)
            engine::GameObject::Create("Child", root->transform())->AddComponent<Spinner>();
        // Only the root is passed in; the 1,000 children hang under its transform. The frame that
        // follows is timed too.
        engine::Destroy(root);
        engine::FrameLoop::RunFrame(1.0 / 60.0);
    }
    engine::FrameLoop::ResetForTests();
}
BENCHMARK(BM_CreateAndDestroyObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
