/*
 * Keeps a widget's look in step with pointer, selection and interactability. The event handlers
 * record flags such as pointerInside_ and pointerDown_, currentSelectionState ranks those flags
 * into one state, and Evaluate passes that state, or the override if one is set, to
 * DoStateTransition, which tints or swaps the target graphic. Update runs the same evaluation
 * again, so Evaluate has to be cheap when nothing changed. OnDisable clears the flags and OnEnable
 * shows the state afresh without a fade.
 */
#include "engine/ui/widgets/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/EventSystem.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/widgets/GraphicTint.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {

Selectable::Selectable() {
    // Creating a widget from code also sets up the module. Install returns at once after its first
    // run, so repeating the call per widget costs next to nothing.
    WidgetsModule::Install();
}

void Selectable::SetInteractable(bool value) {
    if (interactable_ == value) return;
    interactable_ = value;
    // A widget that can't be used must not keep the selection. This runs after interactable_ is
    // cleared, so an evaluation set off by the deselection already yields Disabled.
    if (!value && EventSystem::currentSelectedGameObject() == gameObject())
        EventSystem::SetSelectedGameObject(nullptr);
    Evaluate(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::InheritedInteractable(gameObject());
}

Image* Selectable::image() const {
    return dynamic_cast<Image*>(targetGraphic_.Get());
}

// The order of the tests is the priority: Disabled beats a press, a press beats selection, and
// selection beats hover. While the button is held but the pointer has left, a selected widget
// shows Selected and an unselected one stays Pressed; moving back inside gives Pressed in both
// cases.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerDown_) return selected_ ? SelectionState::Selected : SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::SetStateOverride(std::optional<SelectionState> state) {
    override_ = state;
    // Instant, so the pinned or released look appears without a fade, even if it equals the state
    // already shown. On a disabled component the override is just stored, and OnEnable shows it
    // later.
    Evaluate(true);
}

void Selectable::Evaluate(bool instant) {
    if (!isActiveAndEnabled()) return;
    SelectionState state = override_.value_or(currentSelectionState());
    // Without this test the call from Update would restart the fade on every frame. shownOnce_
    // lets the first evaluation after a disable through even when the state equals the stale
    // shown_, and instant calls pass regardless.
    if (shownOnce_ && state == shown_ && !instant) return;
    shown_ = state;
    shownOnce_ = true;
    DoStateTransition(state, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    Graphic* graphic = targetGraphic_.Get();
    if (graphic == nullptr) return;
    switch (transition_) {
        case Transition::None:
            return;
        case Transition::ColorTint: {
            Color c = colors_.normalColor;
            switch (state) {
                case SelectionState::Normal:
                    c = colors_.normalColor;
                    break;
                case SelectionState::Highlighted:
                    c = colors_.highlightedColor;
                    break;
                case SelectionState::Pressed:
                    c = colors_.pressedColor;
                    break;
                case SelectionState::Selected:
                    c = colors_.selectedColor;
                    break;
                case SelectionState::Disabled:
                    c = colors_.disabledColor;
                    break;
            }
            // The multiplier scales alpha as well as the colour channels: a disabled alpha of 0.5
            // with a multiplier of 2 gives 1.0.
            float m = colors_.colorMultiplier;
            Color tinted{c.r * m, c.g * m, c.b * m, c.a * m};
            CrossFadeColor(graphic, tinted, instant ? 0.0f : colors_.fadeDuration, true, true);
            return;
        }
        case Transition::SpriteSwap: {
            Image* img = image();
            if (img == nullptr) return;
            // The normal sprite is captured once, before the first swap replaces it. Reading it
            // again later could pick up a pressed or highlighted sprite and make that the normal
            // look.
            if (!normalSpriteKnown_) {
                normalSprite_ = img->sprite();
                normalSpriteKnown_ = true;
            }
            std::shared_ptr<Sprite> sprite = normalSprite_;
            if (state == SelectionState::Highlighted) sprite = spriteState_.highlightedSprite;
            if (state == SelectionState::Pressed) sprite = spriteState_.pressedSprite;
            if (state == SelectionState::Selected) sprite = spriteState_.selectedSprite;
            if (state == SelectionState::Disabled) sprite = spriteState_.disabledSprite;
            // A state without a sprite of its own falls back to the normal one, so a widget may
            // define, say, just pressedSprite.
            img->SetSprite(sprite ? sprite : normalSprite_);
            return;
        }
    }
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    Evaluate(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    Evaluate(false);
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    if (IsInteractable()) EventSystem::SetSelectedGameObject(gameObject());
    // Set even when the widget is not interactable, where Disabled hides it. If the widget becomes
    // interactable while the button is held inside it, it shows Pressed.
    pointerDown_ = true;
    Evaluate(false);
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    pointerDown_ = false;
    Evaluate(false);
}

void Selectable::OnSelect() {
    selected_ = true;
    Evaluate(false);
}

void Selectable::OnDeselect() {
    selected_ = false;
    Evaluate(false);
}

void Selectable::Awake() {
    // A graphic assigned earlier, by the template or a setter, wins over the one found on the
    // widget's own object.
    if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    Evaluate(true);
}

void Selectable::OnDisable() {
    // No pointer or selection flag survives a disable, so the widget comes back as Normal, or
    // Disabled if it is not interactable. The override is kept and still applies on the next
    // enable.
    pointerInside_ = false;
    pointerDown_ = false;
    selected_ = false;
    shownOnce_ = false;
    if (targetGraphic_ && transition_ == Transition::ColorTint) {
        // Sets the tint directly, because Evaluate does nothing for a component that is not active
        // and enabled.
        CrossFadeColor(targetGraphic_.Get(), colors_.normalColor, 0, true, true);
    }
}

void Selectable::Update() {
    // Canvas groups above can change interactability without telling anyone.
    Evaluate(false);
}

void Selectable::ReadProperties(const TemplateProperties& p) {
    // Passing the current value as the default keeps a field unchanged when its key is absent. The
    // fields are written without evaluating, so the look follows from a later evaluation such as
    // the one in OnEnable.
    interactable_ = p.Get<bool>("interactable", interactable_);
    if (p.Has("transition")) {
        std::string t = p.GetString("transition");
        if (t == "None")
            transition_ = Transition::None;
        else if (t == "ColorTint")
            transition_ = Transition::ColorTint;
        else if (t == "SpriteSwap")
            transition_ = Transition::SpriteSwap;
        else
            p.ReportError("transition", "is not None, ColorTint or SpriteSwap");
    }
    if (p.Has("targetGraphic")) targetGraphic_ = p.GetReference<Graphic>("targetGraphic");
    if (p.Has("colors") && p.json().at("colors").is_object()) {
        // The nested object gets its own reader, so a template may list just the colours it
        // changes; the others keep their values.
        TemplateProperties c(p.json().at("colors"), p.templateName(), p.componentType(), {});
        colors_.normalColor = c.GetColor("normalColor", colors_.normalColor);
        colors_.highlightedColor = c.GetColor("highlightedColor", colors_.highlightedColor);
        colors_.pressedColor = c.GetColor("pressedColor", colors_.pressedColor);
        colors_.selectedColor = c.GetColor("selectedColor", colors_.selectedColor);
        colors_.disabledColor = c.GetColor("disabledColor", colors_.disabledColor);
        colors_.colorMultiplier = c.Get<float>("colorMultiplier", colors_.colorMultiplier);
        colors_.fadeDuration = c.Get<float>("fadeDuration", colors_.fadeDuration);
    }
    auto sprite = [&](const char* key, std::shared_ptr<Sprite>& out) {
        // An absent key leaves the sprite alone. A lookup that yields null stores null, which
        // DoStateTransition then replaces with the normal sprite.
        if (p.Has(key)) out = SpriteLibrary::Find(p.GetString(key));
    };
    sprite("highlightedSprite", spriteState_.highlightedSprite);
    sprite("pressedSprite", spriteState_.pressedSprite);
    sprite("selectedSprite", spriteState_.selectedSprite);
    sprite("disabledSprite", spriteState_.disabledSprite);
}

}  // namespace engine
