/*
 * Spreads a button's state colour over a whole group of graphics. A state change first runs the
 * base button's transition, then picks the colour for the state and cross-fades the graphics that
 * graphics() returns, which are collected once and held by reference.
 */
#include "presentation/widgets/ButtonGraphics.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/widgets/GraphicTint.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

std::vector<engine::Graphic*> ButtonGraphics::graphics() {
    if (!lookedUp_) {
        engine::Graphic* target = targetGraphic();
        // The flag is set only once a target exists, so a call made too early is tried again
        // later. After that, graphics added under the target or a changed target are not picked
        // up.
        if (target != nullptr) {
            lookedUp_ = true;
            for (engine::Graphic* g : target->GetComponentsInChildren<engine::Graphic>())
                graphics_.emplace_back(g);
        }
    }
    std::vector<engine::Graphic*> out;
    for (const auto& g : graphics_)
        if (g) out.push_back(g.Get());
    return out;
}

void ButtonGraphics::DoStateTransition(engine::SelectionState state, bool instant) {
    engine::Button::DoStateTransition(state, instant);
    TIVRA_GUARD_ZERO(Utility) {
        if (!gameObject()->activeInHierarchy() || transition() != Transition::ColorTint) return;
        const engine::ColorBlock& block = colors();
        // Stands in for a state value that none of the cases covers.
        engine::Color tint = block.normalColor;
        switch (state) {
            case engine::SelectionState::Normal:
                tint = block.normalColor;
                break;
            case engine::SelectionState::Highlighted:
                tint = block.highlightedColor;
                break;
            case engine::SelectionState::Pressed:
                tint = block.pressedColor;
                break;
            case engine::SelectionState::Selected:
                tint = block.selectedColor;
                break;
            case engine::SelectionState::Disabled:
                tint = block.disabledColor;
                break;
        }
        const float duration = instant ? 0.0f : block.fadeDuration;
        for (engine::Graphic* g : graphics()) engine::CrossFadeColor(g, tint, duration, true, true);
    };
}

}  // namespace TivraModule
