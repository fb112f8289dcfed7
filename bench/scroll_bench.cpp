// The recycling list's per-frame update while the content scrolls down and back up
// without stopping, on 1,000 and on 100,000 items of varying height, views reused.
// Goal: the cost follows the items entering and leaving the view, not the list's length,
// so both runs cost about the same; well under 10 us a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/ui/RectTransform.h"
#include "presentation/scroll/VerticalAutoContent.h"

namespace {

class PooledRows : public TivraModule::IAutoContentGenerator {
  public:
    explicit PooledRows(int count) {
        for (int i = 0; i < count; ++i) {
            sizes_.push_back(60.0f + static_cast<float>((i * 7919) % 140));
            total_ += sizes_.back();
        }
    }
    void OnRelease(engine::RectTransform* view) override {
        view->gameObject()->SetActive(false);
        free_.push_back(view);
    }
    engine::RectTransform* OnInstantiate() override {
        if (!free_.empty()) {
            engine::RectTransform* view = free_.back();
            free_.pop_back();
            return view;
        }
        return engine::GameObject::Create("Row")->AddComponent<engine::RectTransform>();
    }
    void OnUpdateItemInfo(std::int32_t, engine::RectTransform*) override {}
    float GetTotalSize() override { return total_; }
    float GetSize(std::int32_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sizes_.size()
                   ? sizes_[static_cast<std::size_t>(index)]
                   : 0.0f;
    }

  private:
    std::vector<float> sizes_;
    std::vector<engine::RectTransform*> free_;
    float total_ = 0;
};

void BM_RecyclingListScroll(benchmark::State& state) {
    engine::MainThread::Capture();
    engine::Application::SetPlaying(true);
    PooledRows rows(static_cast<int>(state.range(0)));
    engine::GameObject* viewGo = engine::GameObject::Create("Viewport");
    auto* viewport = viewGo->AddComponent<engine::RectTransform>();
    viewport->SetPivot({0, 1});
    viewport->SetSizeDelta({720, 1280});
    auto* content =
        engine::GameObject::Create("Content", viewGo->transform())->AddComponent<engine::RectTransform>();
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0, 1});
    content->SetAnchoredPosition({0, 0});
    auto* list = content->gameObject()->AddComponent<TivraModule::VerticalAutoContent>();
    list->viewRectArea = viewport;
    list->SetGenerator(&rows);
    list->UpdateItems();
    // Down over the first 100,000 units (the whole of the short list) and back, 23 units a frame.
    const float span = std::min(rows.GetTotalSize() - 1280.0f, 100000.0f);
    float y = 0, step = 23.0f;
    for (auto _ : state) {
        y += step;
        if (y > span || y < 0) {
            step = -step;
            y += 2 * step;
        }
        content->SetLocalPosition({0, y, 0});
        list->UpdateItems();
        benchmark::DoNotOptimize(list->displayedMax);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["goal_ns"] = 10000;
    state.counters["live_views"] = static_cast<double>(list->createdObjects.size());
    list->SetGenerator(nullptr);
    engine::DestroyImmediate(viewGo);
}
BENCHMARK(BM_RecyclingListScroll)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

}  // namespace
