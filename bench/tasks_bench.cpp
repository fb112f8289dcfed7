// Cost of task resumption through the frame loop: one task resumed every frame, and
// 10,000 delays pending at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

engine::Task<void> EveryFrame(const bool* stop, long* resumes) {
    while (!*stop) {
        co_await engine::NextFrame();
        ++*resumes;
    }
}

engine::Task<void> DelayOnce(double seconds, long* done) {
    co_await engine::Delay(seconds);
    ++*done;
}

// Keeps re-arming its delay, so the pending set stays full while frames run.
engine::Task<void> DelayForever(double seconds, const bool* stop) {
    while (!*stop) co_await engine::Delay(seconds);
}

void Fresh() {
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
}

}  // namespace

static void BM_TaskResumedEveryFrame(benchmark::State& state) {
    Fresh();
    bool stop = false;
    long resumes = 0;
    auto task = EveryFrame(&stop, &resumes);
    for (auto _ : state) engine::FrameLoop::RunFrame(kFrame);
    stop = true;
    engine::FrameLoop::RunFrame(kFrame);
    state.counters["resumes"] = static_cast<double>(resumes);
    Fresh();
}
BENCHMARK(BM_TaskResumedEveryFrame);

// Starts 10,000 delays spread over one second and runs frames until all have resumed.
static void BM_TenThousandDelaysToCompletion(benchmark::State& state) {
    Fresh();
    constexpr int kCount = 10000;
    for (auto _ : state) {
        long done = 0;
        std::vector<engine::Task<void>> tasks;
        tasks.reserve(kCount);
        for (int i = 0; i < kCount; ++i) tasks.push_back(DelayOnce((i % 60 + 1) * kFrame, &done));
        while (done < kCount) engine::FrameLoop::RunFrame(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    Fresh();
}
BENCHMARK(BM_TenThousandDelaysToCompletion)->Unit(benchmark::kMillisecond);

// One frame with 10,000 delays pending, about 1/60 of them due each frame.
static void BM_FrameWithTenThousandPendingDelays(benchmark::State& state) {
    Fresh();
    constexpr int kCount = 10000;
    bool stop = false;
    std::vector<engine::Task<void>> tasks;
    tasks.reserve(kCount);
    for (int i = 0; i < kCount; ++i) tasks.push_back(DelayForever((i % 60 + 1) * kFrame, &stop));
    for (auto _ : state) engine::FrameLoop::RunFrame(kFrame);
    stop = true;
    Fresh();  // drops the pending delays and their frames
}
BENCHMARK(BM_FrameWithTenThousandPendingDelays)->Unit(benchmark::kMicrosecond);
