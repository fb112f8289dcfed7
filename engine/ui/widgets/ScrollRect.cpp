/*
 * Moves a content rectangle in response to drags, velocity and edge limits. Bounds are measured in
 * the viewport's local space, and CalculateOffset turns them into the correction that both OnDrag
 * and LateUpdate apply. A press clears the velocity, OnBeginDrag records the starting points, and
 * OnDrag places the content relative to them. LateUpdate measures velocity during a drag and
 * spends it afterwards. The moves all go through SetContentAnchoredPosition, which holds locked
 * axes still and raises the change event.
 */
#include "engine/ui/widgets/ScrollRect.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {
namespace {

// Softens an overshoot so that it approaches viewSize but never reaches it, keeping the sign. With
// a view of 100, an overshoot of 100 gives s = 1.55 and a result of about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    if (!(viewSize > 0)) return 0;
    float s = std::fabs(overStretching) * 0.55f / viewSize + 1;
    return (1 - 1 / s) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

ScrollRect::ScrollRect() {
    WidgetsModule::Install();
}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

ScrollRect::Bounds2 ScrollRect::ViewBounds() const {
    RectTransform* v = viewport();
    if (v == nullptr) return {};
    Rect r = v->rect();
    return {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
}

ScrollRect::Bounds2 ScrollRect::ContentBounds() const {
    RectTransform* c = content_.Get();
    RectTransform* v = viewport();
    if (c == nullptr || v == nullptr) return {};
    Bounds2 b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    // Going through world corners takes the content's scale and rotation into account; the result
    // is the upright box around them in viewport space.
    for (const Vector3& corner : c->GetWorldCorners()) {
        Vector3 p = v->InverseTransformPoint(corner);
        b.min = {std::fmin(b.min.x, p.x), std::fmin(b.min.y, p.y)};
        b.max = {std::fmax(b.max.x, p.x), std::fmax(b.max.y, p.y)};
    }
    // Content smaller than the view grows around its pivot so it has nowhere to scroll.
    Bounds2 view = ViewBounds();
    Vector2 pivot = c->pivot();
    Vector2 excess = view.size() - b.size();
    if (excess.x > 0) {
        // For a view 100 wide, content 60 wide and pivot.x 0.25, the excess of 40 moves min left
        // by 10 and max right by 30.
        b.min.x -= excess.x * pivot.x;
        b.max.x += excess.x * (1 - pivot.x);
    }
    if (excess.y > 0) {
        b.min.y -= excess.y * pivot.y;
        b.max.y += excess.y * (1 - pivot.y);
    }
    return b;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds2 view = ViewBounds();
    Bounds2 content = ContentBounds();
    if (horizontal) {
        // With a view of 0 to 100 and content of 0 to 300, a delta of 20 opens a gap at the left
        // and gives -20, while -220 leaves max at 80 and gives 20. ContentBounds makes the content
        // at least as large as the view, so there is no gap at both ends to choose between.
        float min = content.min.x + delta.x, max = content.max.x + delta.x;
        if (min > view.min.x)
            offset.x = view.min.x - min;
        else if (max < view.max.x)
            offset.x = view.max.x - max;
    }
    if (vertical) {
        float min = content.min.y + delta.y, max = content.max.y + delta.y;
        if (max < view.max.y)
            offset.y = view.max.y - max;
        else if (min > view.min.y)
            offset.y = view.min.y - min;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    Vector2 current = c->anchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    // An unchanged position raises no event, so listeners hear only of real moves.
    if (position == current) return;
    c->SetAnchoredPosition(position);
    onValueChanged.Raise(normalizedPosition());
}

bool ScrollRect::LocalCursor(const PointerEventData& data, Vector2& local) const {
    // The raycaster that took the press is preferred, so the camera stays the same while the
    // pointer passes over other objects.
    const BaseRaycaster* module = data.pointerPressRaycast.module.Get();
    if (module == nullptr) module = data.pointerCurrentRaycast.module.Get();
    const Camera* camera = module != nullptr ? module->eventCamera() : nullptr;
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), data.position, camera, local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != InputButton::Left || !isActiveAndEnabled() || content_.Get() == nullptr) return;
    // If the pointer cannot be mapped, dragging_ stays false and the following OnDrag calls do
    // nothing.
    if (!LocalCursor(data, pointerStart_)) return;
    contentStart_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!dragging_ || data.button != InputButton::Left || !isActiveAndEnabled() || content_.Get() == nullptr)
        return;
    Vector2 local;
    if (!LocalCursor(data, local)) return;
    // Working from the start points rather than from the last event keeps edge corrections from
    // adding up over the drag.
    Vector2 position = contentStart_ + (local - pointerStart_);
    Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    // This puts the content exactly at the edge; Elastic then lets part of the overshoot back in.
    // Dragged 100 too far right in a view of 100, offset.x is -100 and the content ends about 35.5
    // past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Bounds2 view = ViewBounds();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    // The velocity is kept, as LateUpdate needs it for the glide.
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
    // Without this, the first drag after enabling could measure its speed from an outdated
    // position.
    hasPrevious_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    float dt = static_cast<float>(Time::unscaledDeltaTime());
    Vector2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? position.x : position.y;
            float& v = axis == 0 ? velocity_.x : velocity_.y;
            float o = axis == 0 ? offset.x : offset.y;
            if (movementType == MovementType::Elastic && o != 0) {
                // A critically damped pull back over about `elasticity` seconds.
                float k = elasticity > 0 ? 1 - std::exp(-dt * 4 / elasticity) : 1;
                float step = o * k;
                p += step;
                v = step / dt;
                // The pull alone would only ever approach the edge, so the last hundredth is
                // jumped and the motion ends.
                if (std::fabs(o - step) < 0.01f) {
                    p += o - step;
                    v = 0;
                }
            } else if (inertia) {
                v *= std::pow(decelerationRate, dt);
                // Decay never reaches zero by itself; below one unit per second the axis is
                // stopped.
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Checked again after the move, because the glide may have crossed an edge in this
            // frame. Only the axis that hit loses its velocity.
            Vector2 back = CalculateOffset(position - c->anchoredPosition());
            position += back;
            if (back.x != 0) velocity_.x = 0;
            if (back.y != 0) velocity_.y = 0;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0 && hasPrevious_) {
        Vector2 now = (c->anchoredPosition() - previousPosition_) / dt;
        // Blending smooths uneven pointer movement: at dt 0.02 the new reading counts for 20
        // percent.
        velocity_ = Vector2::Lerp(velocity_, now, dt * 10);
    }
    // Stored on frames without a drag as well, so a new drag's first reading spans a single frame.
    previousPosition_ = c->anchoredPosition();
    hasPrevious_ = true;
}

Vector2 ScrollRect::normalizedPosition() {
    Bounds2 view = ViewBounds();
    Bounds2 content = ContentBounds();
    Vector2 out;
    float spanX = content.size().x - view.size().x;
    float spanY = content.size().y - view.size().y;
    // With a view of 0 to 100 and content of -50 to 250, the span is 200 and the result 0.25.
    // Content pulled past an edge gives values outside 0 to 1.
    out.x = spanX > 0 ? (view.min.x - content.min.x) / spanX : (view.min.x > content.min.x ? 1.0f : 0.0f);
    out.y = spanY > 0 ? (view.min.y - content.min.y) / spanY : (view.min.y > content.min.y ? 1.0f : 0.0f);
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    Bounds2 view = ViewBounds();
    Bounds2 content = ContentBounds();
    Vector2 position = c->anchoredPosition();
    float spanX = content.size().x - view.size().x;
    float spanY = content.size().y - view.size().y;
    // Solves the formula of normalizedPosition for content.min. For value 0.5, span 200 and a view
    // starting at 0, the target is -100, so content at -50 moves by -50. An axis with nothing to
    // scroll is left alone.
    if (horizontal && spanX > 0) position.x += (view.min.x - value.x * spanX) - content.min.x;
    if (vertical && spanY > 0) position.y += (view.min.y - value.y * spanY) - content.min.y;
    SetContentAnchoredPosition(position);
    // Otherwise a glide in progress would carry the content away from the position just set.
    velocity_ = {};
}

void ScrollRect::ReadProperties(const TemplateProperties& p) {
    if (p.Has("content")) content_ = p.GetReference<RectTransform>("content");
    if (p.Has("viewport")) viewport_ = p.GetReference<RectTransform>("viewport");
    horizontal = p.Get<bool>("horizontal", horizontal);
    vertical = p.Get<bool>("vertical", vertical);
    if (p.Has("movementType")) {
        std::string m = p.GetString("movementType");
        if (m == "Unrestricted")
            movementType = MovementType::Unrestricted;
        else if (m == "Elastic")
            movementType = MovementType::Elastic;
        else if (m == "Clamped")
            movementType = MovementType::Clamped;
        else
            p.ReportError("movementType", "is not Unrestricted, Elastic or Clamped");
    }
    elasticity = p.Get<float>("elasticity", elasticity);
    inertia = p.Get<bool>("inertia", inertia);
    decelerationRate = p.Get<float>("decelerationRate", decelerationRate);
}

}  // namespace engine
