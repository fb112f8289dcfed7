/*
 * Flips toggles and keeps those sharing a group exclusive. A click or setter ends in Toggle::Set,
 * which may refuse the change, stores it, has the group turn the others off through NotifyOn, and
 * then updates the check graphic and raises the event. The group reaches its members through the
 * same setters, lifting its own last-one-on rule while it does so.
 */
#include "engine/ui/widgets/Toggle.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/widgets/GraphicTint.h"

namespace engine {

ToggleGroup* Toggle::group() const {
    return dynamic_cast<ToggleGroup*>(group_.Get());
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = this->group()) old->Unregister(this);
    group_ = Ref<Component>(group);
    if (group != nullptr) {
        group->Register(this);
        // A toggle that joins while on takes over the group: members already on are switched off,
        // with their events.
        if (isOn_) group->NotifyOn(this, true);
    }
}

void Toggle::SetGraphic(Graphic* graphic) {
    graphic_ = graphic;
    PlayEffect(true);
}

void Toggle::SetIsOn(bool value) {
    Set(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    ToggleGroup* g = group();
    // The last one on in a group that needs one stays on.
    if (!value && g != nullptr && !g->allowSwitchOff() && isActiveAndEnabled()) {
        auto on = g->ActiveToggles();
        if (on.size() == 1 && on.front() == this) return;
    }
    isOn_ = value;
    // isOn_ is already set here, and the others go off before this toggle's own event. If A is on
    // and B is clicked, listeners hear A's false before B's true.
    if (value && g != nullptr) g->NotifyOn(this, notify);
    PlayEffect(toggleTransition_ == ToggleTransition::None);
    if (notify) onValueChanged.Raise(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic_.Get();
    if (g == nullptr) return;
    CrossFadeAlpha(g, isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    PlayEffect(true);
}

void Toggle::ReadProperties(const TemplateProperties& p) {
    Selectable::ReadProperties(p);
    isOn_ = p.Get<bool>("isOn", isOn_);
    if (p.Has("graphic")) graphic_ = p.GetReference<Graphic>("graphic");
    if (p.Has("toggleTransition")) {
        toggleTransition_ =
            p.GetString("toggleTransition") == "None" ? ToggleTransition::None : ToggleTransition::Fade;
    }
    // Read last, so SetGroup sees the final isOn_ and can turn the others off.
    if (p.Has("group")) SetGroup(p.GetReference<ToggleGroup>("group"));
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& ref : toggles_) {
        if (Toggle* t = ref.Get(); t != nullptr && t->isOn()) out.push_back(t);
    }
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool saved = allowSwitchOff_;
    // Lifted for the loop, or Set would refuse to turn off the last toggle; the saved value is put
    // back afterwards.
    allowSwitchOff_ = true;
    // Iterates over a copy, because a callback may move toggles in or out of the group and
    // invalidate iterators into toggles_.
    auto copy = toggles_;
    for (const auto& ref : copy) {
        if (Toggle* t = ref.Get()) sendCallback ? t->SetIsOn(false) : t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff_ = saved;
}

void ToggleGroup::Register(Toggle* toggle) {
    for (const auto& ref : toggles_) {
        if (ref.Get() == toggle) return;
    }
    toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    // Also drops references that have gone null, so they don't pile up.
    std::erase_if(toggles_,
                  [toggle](const Ref<Toggle>& r) { return r.Get() == toggle || r.Get() == nullptr; });
}

void ToggleGroup::NotifyOn(Toggle* toggle, bool notify) {
    bool saved = allowSwitchOff_;
    allowSwitchOff_ = true;
    auto copy = toggles_;
    for (const auto& ref : copy) {
        Toggle* t = ref.Get();
        // Skipping the toggle that was just turned on keeps it on; the rest go off with or without
        // events, as its own change did.
        if (t == nullptr || t == toggle || !t->isOn()) continue;
        notify ? t->SetIsOn(false) : t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff_ = saved;
}

void ToggleGroup::ReadProperties(const TemplateProperties& p) {
    allowSwitchOff_ = p.Get<bool>("allowSwitchOff", allowSwitchOff_);
}

}  // namespace engine
