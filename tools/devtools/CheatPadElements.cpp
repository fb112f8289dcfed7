/*
 * Cheat pad fields tie a widget to a stored preference. ReadProperties fills in the key and the
 * widget references, Awake relies on them to load the stored value, and Save writes the current
 * one back. A slider that is moved settles its value, redraws its label and saves itself. The
 * gesture detectors work apart from the fields: their shared Update times how long HasGestureInput
 * stays true and raises an event once per hold.
 */
#include "tools/devtools/CheatPadElements.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Slider.h"
#include "engine/ui/widgets/Toggle.h"

namespace Tools {

using engine::PlayerPrefs;

void CheatPadElement::ReadProperties(const engine::TemplateProperties& properties) {
    key_ = properties.GetString("key", key_);
}

bool CheatPadElement::HasStored() const {
    return !key_.empty() && PlayerPrefs::HasKey(key_);
}

// --- button ---

bool CheatPadButton::Interactable() const {
    engine::Button* b = button_.Get();
    return b != nullptr && b->interactable();
}
void CheatPadButton::SetInteractable(bool value) {
    if (engine::Button* b = button_.Get()) b->SetInteractable(value);
}
void CheatPadButton::ReadProperties(const engine::TemplateProperties& properties) {
    CheatPadElement::ReadProperties(properties);
    button_ = properties.GetReference<engine::Button>("button");
    buttonName_ = properties.GetReference<engine::Text>("buttonName");
}
// Drops every click listener, whoever added it, so handlers must be attached again after the
// button is re-enabled.
void CheatPadButton::OnDisable() {
    if (engine::Button* b = button_.Get()) b->onClick.Clear();
}

// --- input field ---

void CheatPadInputField::SetText(std::string text) {
    text_ = std::move(text);
    if (engine::Text* label = label_.Get()) label->SetText(text_);
}
// Goes through SetText so that the label and text_ stay equal; the current text is the fallback.
void CheatPadInputField::Load() {
    if (HasStored()) SetText(PlayerPrefs::GetStringChecked(key(), text_));
}
void CheatPadInputField::Save() {
    if (!key().empty()) PlayerPrefs::SetString(key(), text_);
}
void CheatPadInputField::ReadProperties(const engine::TemplateProperties& properties) {
    CheatPadElement::ReadProperties(properties);
    label_ = properties.GetReference<engine::Text>("text");
    interactable_ = properties.Get<bool>("interactable", interactable_);
    // The label's template text becomes the initial value, so a field with no stored preference
    // starts with what it already shows.
    if (engine::Text* label = label_.Get()) text_ = label->text();
}

// --- slider ---

float CheatPadSliderField::Value() const {
    engine::Slider* s = slider_.Get();
    return s != nullptr ? s->value() : 0.0f;
}
void CheatPadSliderField::SetValue(float value) {
    if (engine::Slider* s = slider_.Get()) s->SetValue(value);
}
bool CheatPadSliderField::Interactable() const {
    engine::Slider* s = slider_.Get();
    return s != nullptr && s->interactable();
}
void CheatPadSliderField::SetInteractable(bool value) {
    if (engine::Slider* s = slider_.Get()) s->SetInteractable(value);
}
void CheatPadSliderField::Load() {
    if (!HasStored()) return;
    // Set without notifying, because a change event would run OnChangeSlider and write the value
    // straight back to the preferences.
    if (engine::Slider* s = slider_.Get()) s->SetValueWithoutNotify(PlayerPrefs::GetFloat(key(), s->value()));
}
void CheatPadSliderField::Save() {
    if (!key().empty()) PlayerPrefs::SetFloat(key(), Value());
}
void CheatPadSliderField::ReadProperties(const engine::TemplateProperties& properties) {
    CheatPadElement::ReadProperties(properties);
    slider_ = properties.GetReference<engine::Slider>("slider");
    sliderText_ = properties.GetReference<engine::Text>("sliderText");
    isInteger_ = properties.Get<bool>("isInteger", isInteger_);
}
// Replaces the base Awake, so it has to call Load itself. The closing Redraw is needed because
// Load moves the slider silently and leaves the label untouched.
void CheatPadSliderField::Awake() {
    Load();
    if (engine::Slider* s = slider_.Get()) {
        s->SetWholeNumbers(isInteger_);
        engine::Ref<CheatPadSliderField> self(this);
        // A zero token means not subscribed. Removing the earlier handler first keeps a repeated
        // Awake from handling each change twice.
        if (token_ != 0) s->onValueChanged.Remove(token_);
        token_ = s->onValueChanged.Add([self](float value) {
            if (CheatPadSliderField* field = self.Get()) field->OnChangeSlider(value);
        });
    }
    Redraw();
}
void CheatPadSliderField::OnDestroy() {
    if (engine::Slider* s = slider_.Get(); s != nullptr && token_ != 0) s->onValueChanged.Remove(token_);
    token_ = 0;
}
void CheatPadSliderField::OnChangeSlider(float value) {
    // nearbyint rounds ties to even in the default rounding mode.
    float settled = std::isfinite(value)
                        ? static_cast<float>(std::nearbyint(static_cast<double>(value) * 10.0) / 10.0)
                        : 0.0f;
    // Silent, since a notifying set could enter this handler again. It must come before Redraw and
    // Save, which both read the value back from the slider.
    if (engine::Slider* s = slider_.Get()) s->SetValueWithoutNotify(settled);
    Redraw();
    Save();
}
std::string CheatPadSliderField::LabelText() const {
    float value = Value();
    if (isInteger_) {
        double truncated = std::trunc(static_cast<double>(value));
        long long whole = 0;
        // Converting a double outside the range of long long is undefined behaviour, so NaN,
        // infinities and magnitudes from 9.0e15 up skip the cast and show as "x0".
        if (std::isfinite(truncated) && std::fabs(truncated) < 9.0e15)
            whole = static_cast<long long>(truncated);
        return fmt::format("x{0}", whole);
    }
    return fmt::format("x{0:.1f}", value);
}
void CheatPadSliderField::Redraw() {
    if (engine::Text* label = sliderText_.Get()) label->SetText(LabelText());
}

// --- toggle ---

bool CheatPadToggle::IsOn() const {
    engine::Toggle* t = toggle_.Get();
    return t != nullptr && t->isOn();
}
void CheatPadToggle::SetIsOn(bool value) {
    if (engine::Toggle* t = toggle_.Get()) t->SetIsOn(value);
}
bool CheatPadToggle::Interactable() const {
    engine::Toggle* t = toggle_.Get();
    return t != nullptr && t->interactable();
}
void CheatPadToggle::SetInteractable(bool value) {
    if (engine::Toggle* t = toggle_.Get()) t->SetInteractable(value);
}
void CheatPadToggle::Load() {
    if (!HasStored()) return;
    // Any stored non-zero integer counts as on, though Save writes only 1 or 0.
    if (engine::Toggle* t = toggle_.Get()) t->SetIsOnWithoutNotify(PlayerPrefs::GetIntChecked(key(), 0) != 0);
}
void CheatPadToggle::Save() {
    if (!key().empty()) PlayerPrefs::SetInt(key(), IsOn() ? 1 : 0);
}
void CheatPadToggle::ReadProperties(const engine::TemplateProperties& properties) {
    CheatPadElement::ReadProperties(properties);
    toggle_ = properties.GetReference<engine::Toggle>("toggle");
}

// --- gestures ---

void BaseGestureDetector::ReadProperties(const engine::TemplateProperties& properties) {
    gestureSecond_ = properties.Get<float>("gestureSecond", gestureSecond_);
}

// Losing the input for a single frame restarts the hold from zero. With the default 0.5 s and
// frames of 0.2 s, the elapsed time goes 0.2, 0.4, 0.6 and the event fires on the third frame.
void BaseGestureDetector::Update() {
    if (!HasGestureInput()) {
        gestureAccepted_ = false;
        gestureElapsed_ = 0;
        return;
    }
    // Counted even after acceptance, so gestureElapsed() covers the whole hold.
    gestureElapsed_ += static_cast<float>(engine::Time::unscaledDeltaTime());
    if (gestureAccepted_) return;
    if (gestureElapsed_ > gestureSecond_) {
        // Set before raising, so listeners already see the gesture as accepted.
        gestureAccepted_ = true;
        onGestureAccepted.Raise();
    }
}

// The comparison is strict: the default count of 2 needs at least three touches.
bool MultiTouchGestureDetector::HasGestureInput() const {
    return engine::Input::touchCount() > gestureTouchCount_;
}
void MultiTouchGestureDetector::ReadProperties(const engine::TemplateProperties& properties) {
    BaseGestureDetector::ReadProperties(properties);
    gestureTouchCount_ = properties.Get<int>("gestureTouchCount", gestureTouchCount_);
}

bool RightClickGestureDetector::HasGestureInput() const {
    return engine::Input::GetMouseButton(1);
}

void PreserveSceneObject::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

}  // namespace Tools
