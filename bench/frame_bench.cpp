// Cost of the frame loop itself, with no hooks and with a few.
#include <benchmark/benchmark.h>

#include "engine/core/FrameLoop.h"

static void BM_EmptyFrame(benchmark::State& state) {
    // The loop is shared static state, so hooks left by an earlier run would be timed too.
    engine::FrameLoop::ResetForTests();
    for (auto _ : state) engine::FrameLoop::RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_EmptyFrame);

static void BM_FrameWithHooks(benchmark::State& state) {
    engine::FrameLoop::ResetForTests();
    int counter = 0;
    // One hook for each value from 0 up to, but not including, Count.
    for (int phase = 0; phase < static_cast<int>(engine::FramePhase::Count); ++phase)
        engine::FrameLoop::AddHook(static_cast<engine::FramePhase>(phase), [&counter] { ++counter; });
    for (auto _ : state) engine::FrameLoop::RunFrame(1.0 / 60.0);
    benchmark::DoNotOptimize(counter);
    // The hooks capture the local counter by reference, so they must not outlive this function.
    engine::FrameLoop::ResetForTests();
}
BENCHMARK(BM_FrameWithHooks);
