#pragma once
// Sits on a scroll view inside a tab: a drag that starts mostly horizontal is handed to
// the swiper above (the inner scroll view is off meanwhile), a vertical one is left to the
// scroll view. The begin-drag is not handed on, so the swiper follows a handed-over drag
// only when its pointer id equals the swiper's own.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"

namespace engine {
class ScrollRect;
}

namespace TivraModule {

class SwipeConflictHandler : public engine::Behaviour,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
  public:
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    bool IsHorizontalSwipe() const { return isHorizontalSwipe; }
    engine::IDragHandler* ParentDragHandler() const { return parentDragHandler; }
    engine::IEndDragHandler* ParentEndDragHandler() const { return parentEndDragHandler; }

    float dragSensitivity = 0.1f;

    // "dragSensitivity".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Start() override;

  private:
    engine::IDragHandler* parentDragHandler = nullptr;
    engine::IEndDragHandler* parentEndDragHandler = nullptr;
    // Who owns the two receivers, so a destroyed ancestor is not called.
    engine::Ref<engine::Component> dragOwner;
    engine::Ref<engine::Component> endDragOwner;
    engine::Ref<engine::ScrollRect> scrollRect;
    bool isHorizontalSwipe = false;
    std::int32_t pointerId = 0;
};

}  // namespace TivraModule
