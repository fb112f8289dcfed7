#pragma once
// An on/off widget: a click flips it, onValueChanged reports each change; the check
// graphic is shown while on (faded, or at once with toggleTransition None). Toggles of
// one group are exclusive: turning one on turns the others off.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/widgets/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Notifies when the value changes.
    void SetIsOn(bool value);
    // Changes the value (and the check graphic) without raising onValueChanged.
    void SetIsOnWithoutNotify(bool value);

    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* graphic);
    ToggleTransition toggleTransition() const { return toggleTransition_; }
    void SetToggleTransition(ToggleTransition t) { toggleTransition_ = t; }
    ToggleGroup* group() const;
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;

    // Selectable's properties and "isOn", "graphic" (a reference), "toggleTransition"
    // ("None", "Fade"), "group" (a reference).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override;

  private:
    void Set(bool value, bool notify);
    void PlayEffect(bool instant);

    bool isOn_ = false;
    Ref<Graphic> graphic_;
    Ref<Component> group_;
    ToggleTransition toggleTransition_ = ToggleTransition::Fade;
};

class ToggleGroup : public Behaviour {
  public:
    // Whether the last toggle that is on may be turned off.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool value) { allowSwitchOff_ = value; }
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

    // "allowSwitchOff".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    friend class Toggle;
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    void NotifyOn(Toggle* toggle, bool notify);

    std::vector<Ref<Toggle>> toggles_;
    bool allowSwitchOff_ = false;
};

}  // namespace engine
