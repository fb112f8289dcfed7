/*
 * Turns pointer events into shrink and grow runs, one pair per shadow. LookUp collects the shadows
 * once with their starting offsets, and every later distance is computed from that base. The
 * pointer handlers set their flag first and then start runs; the Step methods read both flags and
 * end a run that no longer fits them, so a start may be asked for freely. A start takes the first
 * step itself, and Update takes the later ones.
 */
#include "presentation/widgets/SelectableEffectShadow.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/widgets/Selectable.h"
#include "engine/ui/widgets/Shadow.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {
namespace {

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// elapsed / duration in 0..1; a run of no length is at its end.
float Progress(float elapsed, float duration) {
    // Testing the duration first avoids a division by zero and makes an instant run finish in its
    // first step.
    return duration > 0 ? Clamp01(elapsed / duration) : 1.0f;
}

}  // namespace

engine::Selectable* SelectableEffectShadow::selectableTarget() {
    if (!selectableTarget_)
        selectableTarget_ = engine::Ref<engine::Selectable>(GetComponent<engine::Selectable>());
    return selectableTarget_.Get();
}

void SelectableEffectShadow::LookUp() {
    if (lookedUp_) return;
    // Raised before the search, so a failed lookup warns once and is not repeated.
    lookedUp_ = true;
    engine::Selectable* control = selectableTarget();
    engine::Graphic* target = control != nullptr ? control->targetGraphic() : nullptr;
    if (target == nullptr) {
        engine::Console::LogWarning("SelectableEffectShadow: no control with a target graphic on '" +
                                    gameObject()->GetName() + "'");
        return;
    }
    // The base must be read before any run has changed the offset; OnEnable and both runs restore
    // or scale from it.
    for (engine::Shadow* shadow : target->GetComponentsInChildren<engine::Shadow>())
        entries_.push_back({engine::Ref<engine::Shadow>(shadow), shadow->effectDistance, {}, {}});
}

std::vector<engine::Shadow*> SelectableEffectShadow::shadows() {
    LookUp();
    std::vector<engine::Shadow*> out;
    for (Entry& e : entries_)
        if (e.shadow) out.push_back(e.shadow.Get());
    return out;
}

// Does not run the lookup itself: before LookUp, or for an unknown shadow, the result is a zero
// offset.
engine::Vector2 SelectableEffectShadow::BaseDistance(const engine::Shadow* shadow) const {
    for (const Entry& e : entries_)
        if (e.shadow.Get() == shadow) return e.base;
    return {};
}

bool SelectableEffectShadow::IsShrinking(const engine::Shadow* shadow) const {
    for (const Entry& e : entries_)
        if (e.shadow.Get() == shadow) return e.down.running;
    return false;
}

bool SelectableEffectShadow::IsGrowing(const engine::Shadow* shadow) const {
    for (const Entry& e : entries_)
        if (e.shadow.Get() == shadow) return e.up.running;
    return false;
}

float SelectableEffectShadow::FadeDuration() {
    engine::Selectable* control = selectableTarget();
    // Runs last as long as the control's own colour fade; without a control they take no time and
    // finish in one step.
    return control != nullptr ? control->colors().fadeDuration : 0.0f;
}

void SelectableEffectShadow::Awake() {
    TIVRA_GUARD_ZERO(Utility) {
        LookUp();
    };
}

void SelectableEffectShadow::OnEnable() {
    TIVRA_GUARD_ZERO(Utility) {
        LookUp();
        for (Entry& e : entries_) {
            e.down = {};
            e.up = {};
            if (e.shadow) e.shadow->effectDistance = e.base;
        }
    };
}

// Entering alone does not shrink anything: StepShrink ends the new run at once unless the button
// is pressed too. Whichever of enter and press comes second starts the real run.
void SelectableEffectShadow::OnPointerEnter(engine::PointerEventData&) {
    hovered_ = true;
    TIVRA_GUARD_ZERO(Utility) {
        for (Entry& e : entries_) StartShrink(e);
    };
}

void SelectableEffectShadow::OnPointerDown(engine::PointerEventData&) {
    pressed_ = true;
    TIVRA_GUARD_ZERO(Utility) {
        for (Entry& e : entries_) StartShrink(e);
    };
}

void SelectableEffectShadow::OnPointerUp(engine::PointerEventData&) {
    pressed_ = false;
    TIVRA_GUARD_ZERO(Utility) {
        for (Entry& e : entries_) StartGrow(e);
    };
}

void SelectableEffectShadow::OnPointerExit(engine::PointerEventData&) {
    hovered_ = false;
    TIVRA_GUARD_ZERO(Utility) {
        for (Entry& e : entries_) StartGrow(e);
    };
}

void SelectableEffectShadow::StartShrink(Entry& e) {
    if (e.down.running || !e.shadow) return;
    float base = e.base.magnitude();
    float current = e.shadow->effectDistance.magnitude();
    // The share of the offset still left sets the time: base (3, 4) has length 5, so a current
    // length of 2.5 with a 0.1 s fade gives 0.05 s. A zero base gives no duration instead of a
    // division by zero.
    e.down = {true, 0.0f, base > 0 ? current / base * FadeDuration() : 0.0f, engine::Time::frameCount()};
    StepShrink(e);
}

void SelectableEffectShadow::StartGrow(Entry& e) {
    if (e.up.running || !e.shadow) return;
    float base = e.base.magnitude();
    float current = e.shadow->effectDistance.magnitude();
    // Here the missing part counts: length 2 of a base of 5 leaves 3/5 of the fade time.
    e.up = {true, 0.0f, base > 0 ? (base - current) / base * FadeDuration() : 0.0f,
            engine::Time::frameCount()};
    StepGrow(e);
}

bool SelectableEffectShadow::StepShrink(Entry& e) {
    engine::Shadow* shadow = e.shadow.Get();
    if (shadow == nullptr) {
        e.down.running = false;
        return false;
    }
    engine::Vector2 offset = shadow->effectDistance;
    // The flags are checked at each step, so a release or exit stops the shrink without writing
    // the offset again, leaving it to the grow run.
    if ((offset.x <= 0 && offset.y <= 0) || !(pressed_ && hovered_)) {
        e.down.running = false;
        return false;
    }
    e.down.elapsed += static_cast<float>(engine::Time::deltaTime());
    shadow->effectDistance = e.base * (1.0f - Progress(e.down.elapsed, e.down.duration));
    return true;
}

bool SelectableEffectShadow::StepGrow(Entry& e) {
    engine::Shadow* shadow = e.shadow.Get();
    if (shadow == nullptr) {
        e.up.running = false;
        return false;
    }
    engine::Vector2 offset = shadow->effectDistance;
    if ((offset.x >= e.base.x && offset.y >= e.base.y) || (pressed_ && hovered_)) {
        e.up.running = false;
        return false;
    }
    e.up.elapsed += static_cast<float>(engine::Time::deltaTime());
    shadow->effectDistance = e.base * Progress(e.up.elapsed, e.up.duration);
    return true;
}

void SelectableEffectShadow::Update() {
    TIVRA_GUARD_ZERO(Utility) {
        const int frame = engine::Time::frameCount();
        for (Entry& e : entries_) {
            // The start frame is skipped because StartShrink or StartGrow already took that
            // frame's step; a second one would count its delta time twice.
            if (e.down.running && e.down.startFrame != frame) StepShrink(e);
            if (e.up.running && e.up.startFrame != frame) StepGrow(e);
        }
    };
}

}  // namespace TivraModule
