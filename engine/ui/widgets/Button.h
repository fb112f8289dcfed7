#pragma once
// A pressable widget: a click (left button, released over it without a drag taking the
// gesture) raises onClick while it is active and interactable.
#include "engine/core/Event.h"
#include "engine/ui/widgets/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<> onClick;

    // What a click does; code may call it (it checks the same conditions).
    void Press();
    void OnPointerClick(PointerEventData& data) override;
};

}  // namespace engine
