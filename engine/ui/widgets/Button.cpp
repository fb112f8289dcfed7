/*
 * Funnels left clicks and direct calls through Press, whose state check guards both before onClick
 * is raised.
 */
#include "engine/ui/widgets/Button.h"

#include "engine/core/GameObject.h"

namespace engine {

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    Press();
}

}  // namespace engine
