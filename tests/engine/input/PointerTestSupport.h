#pragma once
// Shared helpers of the input and widget tests: an overlay canvas that takes pointer
// hits, images placed on it in screen pixels, and a component that logs every pointer
// event it receives.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace pointer_test {

// An overlay canvas filling the screen (1 canvas unit = 1 pixel), with a raycaster.
inline engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    go->AddComponent<engine::GraphicRaycaster>();
    engine::Canvas::ForceUpdateCanvases();
    return go;
}

// An image centred at `centre` (screen pixels from the bottom-left) of the given size.
inline engine::Image* MakeImage(const std::string& name, engine::GameObject* parent, engine::Vector2 centre,
                                engine::Vector2 size, engine::Color color = engine::Color::white()) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetPosition({centre.x, centre.y, 0});
    auto* image = go->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

class Recorder : public engine::Behaviour,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler {
  public:
    std::vector<std::string> log;

    void OnPointerEnter(engine::PointerEventData& d) override { Add("enter", d); }
    void OnPointerExit(engine::PointerEventData& d) override { Add("exit", d); }
    void OnPointerDown(engine::PointerEventData& d) override { Add("down", d); }
    void OnPointerUp(engine::PointerEventData& d) override { Add("up", d); }
    void OnPointerClick(engine::PointerEventData& d) override { Add("click", d); }

  protected:
    void Add(const char* what, const engine::PointerEventData& d) {
        log.push_back(fmt::format("{} {} {:.0f},{:.0f}", what, d.pointerId, d.position.x, d.position.y));
    }
};

class DragRecorder : public Recorder,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  public:
    void OnBeginDrag(engine::PointerEventData& d) override { Add("begin", d); }
    void OnDrag(engine::PointerEventData& d) override { Add("drag", d); }
    void OnEndDrag(engine::PointerEventData& d) override { Add("end", d); }
};

}  // namespace pointer_test
