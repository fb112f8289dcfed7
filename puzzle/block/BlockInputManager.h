#pragma once
// Pointer down, drag and up of its object forwarded to three plain callbacks; an unset
// callback is skipped.
#include <functional>

#include "engine/core/Component.h"
#include "engine/input/PointerEventData.h"

namespace Puzzle::View {

class BlockInputManager : public engine::Behaviour,
                          public engine::IPointerDownHandler,
                          public engine::IDragHandler,
                          public engine::IPointerUpHandler {
  public:
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;

    std::function<void()> OnMouseDownEvent;
    std::function<void()> OnMouseDragEvent;
    std::function<void()> OnMouseUpEvent;
};

}  // namespace Puzzle::View
