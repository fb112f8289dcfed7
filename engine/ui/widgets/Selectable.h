#pragma once
// Base of the widgets a player presses: interactable or not (also through canvas groups
// above it), a visual state (normal, highlighted, pressed, selected, disabled) followed
// by a transition on its target graphic: a colour tint from its colour block, faded in
// unscaled time, or a sprite swap. A state override pins the shown state.
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Graphic;
class Image;
class Sprite;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> selectedSprite;
    std::shared_ptr<Sprite> disabledSprite;
};

enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };

    Selectable();

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    Transition transition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; }
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& colors) { colors_ = colors; }
    const SpriteState& spriteState() const { return spriteState_; }
    void SetSpriteState(SpriteState state) { spriteState_ = std::move(state); }
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* graphic) { targetGraphic_ = graphic; }
    Image* image() const;

    // What the pointer and selection make it now.
    SelectionState currentSelectionState() const;
    // The shown state; nullopt returns to the live one.
    void SetStateOverride(std::optional<SelectionState> state);
    std::optional<SelectionState> stateOverride() const { return override_; }
    // The state last shown.
    SelectionState shownState() const { return shown_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

    // "interactable", "transition" ("None", "ColorTint", "SpriteSwap"), "targetGraphic"
    // (a reference), "colors" {"normalColor", "highlightedColor", "pressedColor",
    // "selectedColor", "disabledColor", "colorMultiplier", "fadeDuration"}, sprite names
    // "highlightedSprite", "pressedSprite", "selectedSprite", "disabledSprite".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Shows the state (instantly: no fade).
    virtual void DoStateTransition(SelectionState state, bool instant);
    void Evaluate(bool instant);

  private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    SpriteState spriteState_;
    std::shared_ptr<Sprite> normalSprite_;
    bool normalSpriteKnown_ = false;
    Ref<Graphic> targetGraphic_;
    std::optional<SelectionState> override_;
    SelectionState shown_ = SelectionState::Normal;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
    bool shownOnce_ = false;
};

}  // namespace engine
