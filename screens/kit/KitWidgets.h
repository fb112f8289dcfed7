#pragma once
// The kit's small widget behaviours: the toggle's on and off faces, the fitted title and the
// progress bar.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace Screens::Kit {

// Shows the "on" face while the toggle on the same object is on, the "off" face otherwise.
class KitToggleView : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> on;
    engine::Ref<engine::GameObject> off;

    void Refresh();
    // "on", "off": references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override { Refresh(); }
    // A value set without notifying (SetIsOnWithoutNotify) is drawn by the next frame, so the
    // knob's side always matches the track's colour.
    void LateUpdate() override;

  private:
    int shown_ = -1;  // the state drawn: -1 none yet, else 0 / 1
};

// A title drawn at one size (`maxSize`) and shrunk only as far as its text needs to fit its
// rect's width (never under `minSize`): one ribbon-title size across the popups.
class KitFitText : public engine::Behaviour {
  public:
    float maxSize = 48;
    float minSize = 28;
    // "maxSize", "minSize".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void LateUpdate() override { Fit(); }

  private:
    void Fit();
    std::string fitted_;
    float fittedWidth_ = -1;
};

// A fill anchored from the left edge to the value, and an optional "58%" label.
class KitProgressBar : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> fill;
    engine::Ref<engine::Text> label;

    float value() const { return value_; }
    // Clamped to 0..1 (not-a-number counts as 0); the fill hides at 0.
    void SetValue(float value);
    // "fill", "label": references; "value".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    // Applied once the whole tree has read its properties.
    void Awake() override { SetValue(value_); }

  private:
    float value_ = 0;
};

}  // namespace Screens::Kit
