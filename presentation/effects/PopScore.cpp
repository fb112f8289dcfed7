/*
 * Shows a score on a label that rises and fades, and reports the end through an EffectCompletion.
 * Do needs a text widget and a RectTransform; without either the guard gives up and a silent
 * timeline of the same length carries the callback. The rise starts from the item's current
 * position, so callers place it before each Do.
 */
#include "presentation/effects/PopScore.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/effects/EffectSupport.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

PopScore::PopScore() {
    EffectsModule::RegisterTypes();
}

PopScore::~PopScore() {
    seq.Kill();
}

void PopScore::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    if (auto* t = properties.GetReference<engine::Text>("text")) text = t;
}

engine::Text* PopScore::Label() {
    // Looked up once and kept in text; a failed search throws into the guard of the calling
    // method.
    if (!text) text = GetComponentInChildren<engine::Text>(true);
    if (!text) throw TivraModule::TivraException("PopScore.text: no text widget on " + GetName());
    return text.Get();
}

void PopScore::SetTextColor(engine::Color color) {
    TIVRA_GUARD_ZERO(Game) {
        Label()->SetColor(color);
    };
}

void PopScore::Do(double /*delay*/, std::int64_t score, Callback callback) {
    // Dropped first, or the Kill would run the previous run's callback.
    if (completion_) completion_->Drop();
    seq.Kill();
    engine::Sequence timeline;
    const bool shown = TIVRA_GUARD(Game, false) {
        engine::Text* label = Label();
        auto* rect = dynamic_cast<engine::RectTransform*>(transform());
        if (rect == nullptr)
            throw TivraModule::TivraException("PopScore: " + GetName() + " is not on a canvas");
        // The fade targets this same colour with alpha 0, so only transparency changes.
        const engine::Color c = label->color();
        label->SetText(fmt::format("+{}", score));
        const engine::Vector2 at = rect->anchoredPosition();
        timeline = engine::Tweens::CreateSequence();
        timeline.Append(
            engine::Tweens::AnchorPos(rect, {at.x, at.y + 100}, ShowSeconds).SetEase(engine::Ease::OutExpo));
        // 0.7 plus 0.3 lands on the 1 s end of the rise, so the fade does not lengthen the
        // timeline.
        timeline.Insert(
            0.7f, engine::Tweens::ColorTo(label, {c.r, c.g, c.b, 0}, 0.3f).SetEase(engine::Ease::OutExpo));
        return true;
    };
    if (!shown) {
        timeline.Kill();
        timeline = SilentTimeline(ShowSeconds);
    }
    seq = timeline;
    completion_ = EffectCompletion::Attach(seq, std::move(callback));
}

void PopScore::Release() {
    // Drop is not called, so a pop-up cut short still reports back.
    seq.Kill();
    Recycler::Release();
}

void PopScore::OnDestroy() {
    seq.Kill();
}

}  // namespace Screens
