// Cost of stepping many running tweens once per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/tween/Tweens.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Endless yoyo float tweens, so every one of them stays running through the benchmark.
void StartFloatTweens(std::vector<float>& values) {
    // Each tween's lambdas hold a reference into the vector, so it must neither be resized nor
    // destroyed while they run; a reallocation would leave them writing to freed memory.
    for (auto& v : values) {
        engine::Tweens::To<float>([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.5f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void BM_StepTenThousandTweens(benchmark::State& state) {
    engine::FrameLoop::ResetForTests();
    std::vector<float> values(static_cast<std::size_t>(state.range(0)), 0.0f);
    StartFloatTweens(values);
    for (auto _ : state) {
        // The tweens are stepped directly here, so the time leaves out the rest of the frame loop.
        engine::Tweens::Update(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = static_cast<double>(engine::Tweens::ActiveCount());
    // The rate counter divides by the measured time: 100 iterations over 10,000 tweens make
    // 1,000,000 steps, which over 0.5 s reads as 2,000,000 per second.
    state.counters["tweens/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsRate);
    // Must come before values goes out of scope, since the setters write into it.
    engine::Tweens::KillAll();
}
BENCHMARK(BM_StepTenThousandTweens)->Arg(10000);

// The same tweens, grouped ten to a sequence, stepped through whole frames of the loop.
void BM_FrameWithTenThousandSequencedTweens(benchmark::State& state) {
    engine::FrameLoop::ResetForTests();
    std::vector<float> values(10000, 0.0f);
    // Steps of ten over 10,000 values make 1,000 sequences.
    for (std::size_t i = 0; i < values.size(); i += 10) {
        engine::Sequence seq = engine::Tweens::CreateSequence().SetLoops(-1, engine::LoopType::Yoyo);
        for (std::size_t j = i; j < i + 10; ++j) {
            float& v = values[j];
            // Insert positions run from 0 to 0.45 in steps of 0.05, so the ten tweens of a
            // sequence are staggered.
            seq.Insert(0.05f * static_cast<float>(j - i),
                       engine::Tweens::To<float>([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.5f));
        }
    }
    for (auto _ : state) {
        engine::FrameLoop::RunFrame(kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["sequences"] = static_cast<double>(engine::Tweens::ActiveCount());
    engine::FrameLoop::ResetForTests();
}
BENCHMARK(BM_FrameWithTenThousandSequencedTweens);

}  // namespace
