// Frame time (update plus offscreen render) of a 1080 x 1920 screen of 500 UI objects:
// images in a grid under a scaled canvas, every fifth one a label, each moved a little
// every frame; and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

namespace {

using namespace engine;

// Keeps its object moving so that no two frames in a row are the same. rect has no null check in
// Update, so it must be set before the first frame runs.
class Wobble : public Behaviour {
  public:
    RectTransform* rect = nullptr;
    Vector2 home;
    float phase = 0;

  protected:
    void Update() override {
        phase += 0.1f;
        // The offset is taken from home, not from the current position, so it stays within 4 units
        // and never adds up. At 0.1 a frame one swing takes about 63 frames.
        rect->SetAnchoredPosition({home.x + std::sin(phase) * 4, home.y});
    }
};

// ru_maxrss is the process's high-water mark, so it also counts memory used before this benchmark
// began.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Builds the whole screen once, runs one frame untimed, then times whole frames. Objects are
// created only after the renderer has opened, so the early return leaves none behind.
void BM_ScreenOf500UiObjects(benchmark::State& state) {
    MainThread::Capture();
    FrameLoop::ResetForTests();
    Application::SetPlaying(true);
    UiModule::Install();
    if (!RenderSystem::OpenOffscreen(1080, 1920)) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<CanvasScaler>();  // 720 x 1280 reference: scale 1.5
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject* go = GameObject::Create("Item" + std::to_string(i), canvasObject->transform());
        auto* rect = go->AddComponent<RectTransform>();
        rect->SetSizeDelta({60, 40});
        // Twenty columns, 34 apart, and rows 48 apart going down. Item 47 is column 7, row 2: x =
        // -330 + 238 = -92, y = 600 - 96 = 504. Items are 60 wide, so neighbours in a row overlap.
        Vector2 home{-330.0f + static_cast<float>(i % 20) * 34.0f,
                     600.0f - static_cast<float>(i / 20) * 48.0f};
        rect->SetAnchoredPosition(home);
        if (i % 5 == 4) {
            auto* text = go->AddComponent<Text>();
            text->SetText(std::to_string(i * 7));
            text->SetFontSize(24);
            text->SetAlignment(TextAlignmentOptions::Center);
        } else {
            go->AddComponent<Image>()->SetColor({static_cast<float>(i % 7) / 7.0f, 0.5f, 0.8f, 0.9f});
        }
        auto* wobble = go->AddComponent<Wobble>();
        wobble->rect = rect;
        wobble->home = home;
    }
    // The step is a fixed 1/60 second whatever the real frame time, so each run sees the same
    // sequence of frames.
    FrameLoop::RunFrame(1.0 / 60.0);  // starts, first layout of the labels
    for (auto _ : state) FrameLoop::RunFrame(1.0 / 60.0);
    state.counters["objects"] = count;
    state.counters["peak_rss_MB"] = PeakMegabytes();
    RenderSystem::Close();
    FrameLoop::ResetForTests();
}
BENCHMARK(BM_ScreenOf500UiObjects)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
