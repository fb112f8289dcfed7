#pragma once
// What the cheat pad's tool views are made of: field elements that keep their values as
// preferences under their keys (an empty key keeps nothing), the gesture detectors that open
// the pad, and PreserveSceneObject, which keeps the pad across scene loads.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace Tools {

class CheatPadElement : public engine::Behaviour {
  public:
    const std::string& key() const { return key_; }
    void SetKey(std::string key) { key_ = std::move(key); }
    virtual bool Interactable() const = 0;
    virtual void SetInteractable(bool value) = 0;
    virtual void Load() = 0;
    virtual void Save() = 0;

    // "key".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override { Load(); }
    bool HasStored() const;

  private:
    std::string key_;
};

class CheatPadButton : public CheatPadElement {
  public:
    static constexpr const char* kTemplateName = "CheatPadButton";
    engine::Button* button() const { return button_.Get(); }
    engine::Text* buttonName() const { return buttonName_.Get(); }
    bool Interactable() const override;
    void SetInteractable(bool value) override;
    void Load() override {}
    void Save() override {}
    // "button", "buttonName" (a Text) as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    // A hidden button goes back to the pool: it forgets its click handlers.
    void OnDisable() override;

  private:
    engine::Ref<engine::Button> button_;
    engine::Ref<engine::Text> buttonName_;
};

// A text field: the typed text, shown by its label. Saved as a text preference.
class CheatPadInputField : public CheatPadElement {
  public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    bool Interactable() const override { return interactable_; }
    void SetInteractable(bool value) override { interactable_ = value; }
    void Load() override;
    void Save() override;
    // "text" (a Text reference showing the value), "interactable".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    engine::Ref<engine::Text> label_;
    std::string text_;
    bool interactable_ = true;
};

class CheatPadLabel : public CheatPadElement {
  public:
    bool Interactable() const override { return false; }
    void SetInteractable(bool) override {}
    void Load() override {}
    void Save() override {}
};

class CheatPadSliderField : public CheatPadElement {
  public:
    engine::Slider* slider() const { return slider_.Get(); }
    engine::Text* sliderText() const { return sliderText_.Get(); }
    bool isInteger() const { return isInteger_; }
    float Value() const;
    void SetValue(float value);
    bool Interactable() const override;
    void SetInteractable(bool value) override;
    void Load() override;
    void Save() override;
    // Settles on one decimal (ties to even) and redraws the label.
    void OnChangeSlider(float value);
    // "x3" (truncated toward zero) or "x1.3".
    std::string LabelText() const;

    // "slider", "sliderText" as references, "isInteger".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Redraw();
    engine::Ref<engine::Slider> slider_;
    engine::Ref<engine::Text> sliderText_;
    bool isInteger_ = false;
    engine::EventToken token_ = 0;
};

class CheatPadToggle : public CheatPadElement {
  public:
    engine::Toggle* toggle() const { return toggle_.Get(); }
    bool IsOn() const;
    void SetIsOn(bool value);
    bool Interactable() const override;
    void SetInteractable(bool value) override;
    void Load() override;
    void Save() override;
    // "toggle" as a reference.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    engine::Ref<engine::Toggle> toggle_;
};

// Fires onGestureAccepted once per hold longer than gestureSecond (unscaled time).
class BaseGestureDetector : public engine::Behaviour {
  public:
    engine::Event<> onGestureAccepted;
    float gestureSecond() const { return gestureSecond_; }
    float gestureElapsed() const { return gestureElapsed_; }
    bool gestureAccepted() const { return gestureAccepted_; }
    virtual bool HasGestureInput() const = 0;
    // "gestureSecond".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Update() override;

  private:
    float gestureSecond_ = 0.5f;
    float gestureElapsed_ = 0;
    bool gestureAccepted_ = false;
};

class MultiTouchGestureDetector : public BaseGestureDetector {
  public:
    bool HasGestureInput() const override;
    // Also "gestureTouchCount".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    int gestureTouchCount_ = 2;
};

class RightClickGestureDetector : public BaseGestureDetector {
  public:
    bool HasGestureInput() const override;
};

class PreserveSceneObject : public engine::Behaviour {
  protected:
    void Awake() override;
};

}  // namespace Tools
