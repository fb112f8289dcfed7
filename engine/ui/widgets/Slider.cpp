/*
 * Turns pointer positions and setter calls into one bounded value and shows it through the anchors
 * of a fill and a handle. A press or drag goes through UpdateDrag to SetNormalizedValue and on to
 * Set, which clamps, stores, redraws and then raises onValueChanged. ReadProperties bypasses Set
 * and writes the value silently, leaving OnEnable to draw it.
 */
#include "engine/ui/widgets/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::ClampValue(float v) const {
    // NaN and infinity become the minimum before clamping. The bounds are then sorted, so a
    // reversed range works too: with min 10 and max 0, an input of 12 becomes 10.
    if (!std::isfinite(v)) v = min_;
    float lo = std::fmin(min_, max_), hi = std::fmax(min_, max_);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    // Needed even when Set changed nothing, since the position depends on the range: a value of 5
    // sits at 0.5 in 0..10 but at 0.25 once the maximum is 20.
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    float next = ClampValue(v);
    // An unchanged value causes no redraw and no event, which also ends the recursion when a
    // handler sets the same value again.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    // Raised last, so handlers see the new value and the visuals already updated.
    if (notify) onValueChanged.Raise(value_);
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero on an empty range. A reversed range needs no special case: min 10,
    // max 0 and value 2.5 give -7.5 / -10 = 0.75.
    if (Mathf::Approximately(min_, max_)) return 0;
    return Mathf::Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float v) {
    // Whole-number rounding happens later in ClampValue: 0.34 on a range of 0..10 becomes 3.4 and
    // is stored as 3.
    SetValue(Mathf::LerpUnclamped(min_, max_, Mathf::Clamp01(v)));
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    fillRect_ = rect;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    handleRect_ = rect;
    UpdateVisuals();
}

Color Slider::fillColor() const {
    RectTransform* fill = fillRect_.Get();
    Graphic* g = fill != nullptr ? fill->GetComponent<Graphic>() : nullptr;
    return g != nullptr ? g->color() : Color::white();
}

void Slider::SetFillColor(Color color) {
    RectTransform* fill = fillRect_.Get();
    if (Graphic* g = fill != nullptr ? fill->GetComponent<Graphic>() : nullptr) g->SetColor(color);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int a = axis();
    if (RectTransform* fill = fillRect_.Get()) {
        auto* image = fill->GetComponent<Image>();
        // A filled image shows the value by its fill amount alone; its anchors stay as they are
        // and direction_ has no effect on it.
        if (image != nullptr && image->type() == Image::Type::Filled) {
            image->SetFillAmount(n);
        } else {
            // The fill spans its parent fully across the slider and partly along it. At n = 0.25
            // the anchors run from 0 to 0.25, or from 0.75 to 1 when reversed.
            Vector2 lo{0, 0}, hi{1, 1};
            if (reversed()) {
                (a == 0 ? lo.x : lo.y) = 1 - n;
            } else {
                (a == 0 ? hi.x : hi.y) = n;
            }
            fill->SetAnchors(lo, hi);
        }
    }
    if (RectTransform* handle = handleRect_.Get()) {
        // Both anchors meet at one point along the slider, while the handle keeps its own anchors
        // across it.
        Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
        float at = reversed() ? 1 - n : n;
        (a == 0 ? lo.x : lo.y) = at;
        (a == 0 ? hi.x : hi.y) = at;
        handle->SetAnchors(lo, hi);
    }
}

void Slider::UpdateDrag(const PointerEventData& data) {
    // The fill's or handle's parent is the track the value runs along.
    RectTransform* track = nullptr;
    if (RectTransform* fill = fillRect_.Get()) track = dynamic_cast<RectTransform*>(fill->parent());
    if (track == nullptr) {
        if (RectTransform* handle = handleRect_.Get()) track = dynamic_cast<RectTransform*>(handle->parent());
    }
    if (track == nullptr) track = dynamic_cast<RectTransform*>(transform());
    if (track == nullptr) return;
    const BaseRaycaster* module = data.pointerCurrentRaycast.module.Get();
    // The pointer may be over nothing during a drag, so the raycaster of the original press stands
    // in to supply the camera.
    if (module == nullptr) module = data.pointerPressRaycast.module.Get();
    const Camera* camera = module != nullptr ? module->eventCamera() : nullptr;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, data.position, camera, local))
        return;
    Rect r = track->rect();
    int a = axis();
    float size = a == 0 ? r.width : r.height;
    // Written as a negation so that a NaN size is rejected along with zero and negative ones,
    // before the division below.
    if (!(size > 0)) return;
    // With xMin -100, width 200 and a local x of 50, t is 150 / 200 = 0.75; a reversed slider then
    // uses 0.25.
    float t = ((a == 0 ? local.x - r.xMin() : local.y - r.yMin())) / size;
    t = Mathf::Clamp01(t);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    // The base class handles selection and the pressed state first; the value then jumps to the
    // pressed point without waiting for a drag.
    Selectable::OnPointerDown(data);
    if (data.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(data);
}

void Slider::OnDrag(PointerEventData& data) {
    if (data.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) {
    // Lets the drag begin without first passing the movement threshold, so small adjustments
    // count.
    data.useDragThreshold = false;
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::ReadProperties(const TemplateProperties& p) {
    Selectable::ReadProperties(p);
    min_ = p.Get<float>("minValue", min_);
    max_ = p.Get<float>("maxValue", max_);
    wholeNumbers_ = p.Get<bool>("wholeNumbers", wholeNumbers_);
    // Read after the bounds and wholeNumbers_, because ClampValue uses them. Assigned directly, so
    // loading raises no event.
    value_ = ClampValue(p.Get<float>("value", value_));
    if (p.Has("direction")) {
        std::string d = p.GetString("direction");
        if (d == "LeftToRight")
            direction_ = Direction::LeftToRight;
        else if (d == "RightToLeft")
            direction_ = Direction::RightToLeft;
        else if (d == "BottomToTop")
            direction_ = Direction::BottomToTop;
        else if (d == "TopToBottom")
            direction_ = Direction::TopToBottom;
        else
            p.ReportError("direction", "is not a slider direction");
    }
    if (p.Has("fillRect")) fillRect_ = p.GetReference<RectTransform>("fillRect");
    if (p.Has("handleRect")) handleRect_ = p.GetReference<RectTransform>("handleRect");
    // Has to follow fillRect, since SetFillColor looks up the graphic through it and does nothing
    // without one.
    if (p.Has("fillColor")) SetFillColor(p.GetColor("fillColor"));
}

}  // namespace engine
