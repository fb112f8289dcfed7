/*
 * Keeps a tint that fades over time and multiplies it into a graphic's vertices when the mesh is
 * modified. FadeTo sets the goal, Update advances the current tint, and ModifyMesh applies it; the
 * cross-fade functions find or add the tint first.
 */
#include "engine/ui/widgets/GraphicTint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

namespace engine {

void GraphicTint::FadeTo(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb) {
    Color t = current_;
    if (useRgb) {
        t.r = target.r;
        t.g = target.g;
        t.b = target.b;
    }
    if (useAlpha) t.a = target.a;
    // Starting from the tint as it stands lets a new fade interrupt a running one without a jump.
    start_ = current_;
    target_ = t;
    ignoreTimeScale_ = ignoreTimeScale;
    // Written as a negation so that a NaN duration also sets the tint at once.
    if (!(duration > 0)) {
        current_ = t;
        duration_ = 0;
        elapsed_ = 0;
        return;
    }
    duration_ = duration;
    elapsed_ = 0;
}

void GraphicTint::Update() {
    if (!fading()) return;
    elapsed_ += static_cast<float>(ignoreTimeScale_ ? Time::unscaledDeltaTime() : Time::deltaTime());
    float t = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
    current_ = Color::Lerp(start_, target_, t);
}

void GraphicTint::ModifyMesh(VertexHelper& vh) {
    // White multiplies by one, so the vertices can stay untouched. Otherwise a channel of 0.5
    // under a tint of 0.5 comes out near 0.25.
    if (current_ == Color::white()) return;
    for (UIVertex& v : vh.vertices()) v.color = Color32::FromColor(v.color.ToColor() * current_);
}

Component* GraphicTint::CloneInto(GameObject& target) const {
    auto* copy = target.AddComponent<GraphicTint>();
    if (copy != nullptr) copy->FadeTo(current_, 0, true, true);
    return copy;
}

GraphicTint* GraphicTint::For(Graphic* graphic) {
    if (graphic == nullptr || graphic->gameObject() == nullptr) return nullptr;
    // Reusing the tint keeps successive fades on one state instead of stacking several
    // multiplications.
    if (auto* tint = graphic->GetComponent<GraphicTint>()) return tint;
    return graphic->gameObject()->AddComponent<GraphicTint>();
}

void CrossFadeColor(Graphic* graphic, Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                    bool useRgb) {
    if (GraphicTint* tint = GraphicTint::For(graphic))
        tint->FadeTo(target, duration, ignoreTimeScale, useAlpha, useRgb);
}

void CrossFadeAlpha(Graphic* graphic, float alpha, float duration, bool ignoreTimeScale) {
    // The ones are placeholders: with useRgb false only alpha is taken.
    CrossFadeColor(graphic, Color{1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

}  // namespace engine
