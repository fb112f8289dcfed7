/*
 * Plays a combo badge's flight as a tween sequence and reports its end through an
 * EffectCompletion. Do cancels the earlier run, builds the new timeline inside a guard, and falls
 * back to a silent one of the same length if building fails. Either way the callback is attached
 * last, to the timeline that was kept.
 */
#include "presentation/effects/PopCombo.h"

#include <fmt/format.h>

#include <cmath>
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

namespace {
constexpr engine::Vector3 kFlat{2, 0, 1};  // a flat line twice as wide
}

PopCombo::PopCombo() {
    EffectsModule::RegisterTypes();
}

PopCombo::~PopCombo() {
    seq.Kill();
}

void PopCombo::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    if (auto* i = properties.GetReference<engine::Image>("image")) image = i;
}

void PopCombo::Do(double delay, std::int32_t combo, Callback onDone) {
    // Dropped before the Kill, because killing the sequence ends it and would run the old
    // callback.
    if (completion_) completion_->Drop();
    const bool hadSequence = seq.Valid();
    seq.Kill();
    const float wait = std::isfinite(delay) && delay > 0 ? static_cast<float>(delay) : 0.0f;
    engine::Sequence timeline;
    const bool shown = TIVRA_GUARD(Game, false) {
        if (!image) image = GetComponentInChildren<engine::Image>(true);
        if (!image) throw TivraModule::TivraException("PopCombo.image: no image on " + GetName());
        auto* rect = dynamic_cast<engine::RectTransform*>(image->transform());
        if (rect == nullptr) throw TivraModule::TivraException("PopCombo.image is not on a canvas");
        // A reused badge is flattened again so that it unfolds as it flies in.
        if (hadSequence) rect->SetLocalScale(kFlat);
        // In 64 bits: the largest combo has no next number in 32.
        auto sprite = EffectSprite(fmt::format("{}c", static_cast<std::int64_t>(combo) + 1));
        image->SetSprite(sprite);
        // No badge for this count: nothing drawn rather than a bare rectangle.
        image->SetEnabled(sprite != nullptr);
        rect->SetAnchoredPosition({550, 0});
        timeline = engine::Tweens::CreateSequence();
        // After the wait come 0.2 s in, 0.7 s of hold and 0.2 s out, which add up to ShowSeconds;
        // with a delay of 0.5 the pop-up therefore ends at 1.6 s.
        timeline.AppendInterval(wait);
        timeline.Append(engine::Tweens::AnchorPos(rect, {0, 0}, 0.2f).SetEase(engine::Ease::OutExpo));
        timeline.Join(engine::Tweens::Scale(rect, engine::Vector3{1, 1, 1}, 0.2f));
        timeline.AppendInterval(0.7f);
        timeline.Append(engine::Tweens::AnchorPos(rect, {-550, 0}, 0.2f).SetEase(engine::Ease::OutExpo));
        timeline.Join(engine::Tweens::Scale(rect, kFlat, 0.2f).SetEase(engine::Ease::OutExpo));
        return true;
    };
    if (!shown) {
        // A partly built timeline must not move the badge beside the silent one.
        timeline.Kill();
        timeline = SilentTimeline(wait + ShowSeconds);
    }
    seq = timeline;
    completion_ = EffectCompletion::Attach(seq, std::move(onDone));
}

void PopCombo::Release() {
    // No Drop here, so the callback still runs, unlike a restart.
    seq.Kill();
    Recycler::Release();
}

void PopCombo::OnDestroy() {
    seq.Kill();
}

}  // namespace Screens
