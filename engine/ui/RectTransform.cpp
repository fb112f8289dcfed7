/*
 * Computes a UI rectangle from its parent's rectangle, its anchors, pivot and extra size each time
 * it is asked for, so there is no cached layout to invalidate. The position is held as the
 * transform's local position, and the anchored position is converted from and to it through the
 * anchor reference point. The layout setters go through one helper that saves the anchored
 * positions of the subtree, applies the change and writes them back. Loading and copying set the
 * fields directly, without that helper.
 */
#include "engine/ui/RectTransform.h"

#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"

namespace engine {
namespace {

// A child that is not a rect transform ends the descent. Rects below it see a zero parent rect, so
// a layout change up here cannot shift their reference point.
void CollectRects(RectTransform* rt, std::vector<std::pair<RectTransform*, Vector2>>& out) {
    out.emplace_back(rt, rt->anchoredPosition());
    for (int i = 0; i < rt->childCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(rt->GetChild(i))) CollectRects(child, out);
    }
}

Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

}  // namespace

// The anchored positions must be read before the change, since they are derived from the layout
// about to be altered. Example: a parent 100 wide with pivot 0.5 has a child anchored to its right
// edge at -10, so local x is 50 - 10 = 40; at width 200 the restore moves it to 100 - 10 = 90.
template <typename F>
void RectTransform::KeepAnchoredPositions(F&& change) {
    std::vector<std::pair<RectTransform*, Vector2>> saved;
    CollectRects(this, saved);
    change();
    for (auto& [rt, position] : saved) rt->SetAnchoredPosition(position);
    // A new size alone leaves this rect's own local position at the same numbers, so the change is
    // flagged explicitly.
    hasChanged = true;
}

Rect RectTransform::parentRect() const {
    if (auto* p = ComponentCast<RectTransform>(parent())) return p->rect();
    return {};
}

// Recurses up through the parents. With a parent 200 wide, anchors 0 to 1 and sizeDelta -20, the
// width is 180 and x is -90 at pivot 0.5. Nothing clamps the size, so a sizeDelta below minus the
// anchor span gives a negative one.
Rect RectTransform::rect() const {
    Rect parent = parentRect();
    Vector2 size{parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                 parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The pivot picks the point between the two anchors. In a parent spanning -100 to 100 with anchors
// 0.25 and 0.75, pivot 0.5 gives 0 and pivot 0 gives -50, so with stretched anchors a pivot change
// moves the reference too.
Vector2 RectTransform::AnchorReference() const {
    Rect parent = parentRect();
    Vector2 t = Lerp(anchorMin_, anchorMax_, pivot_);
    return {parent.x + parent.width * t.x, parent.y + parent.height * t.y};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector2 ref = AnchorReference();
    return {localPosition_.x - ref.x, localPosition_.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
    Vector2 ref = AnchorReference();
    SetLocalPosition({ref.x + value.x, ref.y + value.y, localPosition_.z});
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 p = anchoredPosition();
    return {p.x, p.y, localPosition_.z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 value) {
    Vector2 ref = AnchorReference();
    SetLocalPosition({ref.x + value.x, ref.y + value.y, value.z});
}

void RectTransform::SetAnchorMin(Vector2 value) {
    if (value == anchorMin_) return;
    KeepAnchoredPositions([&] { anchorMin_ = value; });
}

void RectTransform::SetAnchorMax(Vector2 value) {
    if (value == anchorMax_) return;
    KeepAnchoredPositions([&] { anchorMax_ = value; });
}

// Both corners change inside one save and restore, so the subtree is walked once and is not
// restored against a half-changed pair.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    KeepAnchoredPositions([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}

void RectTransform::SetPivot(Vector2 value) {
    if (value == pivot_) return;
    KeepAnchoredPositions([&] { pivot_ = value; });
}

void RectTransform::SetSizeDelta(Vector2 value) {
    if (value == sizeDelta_) return;
    KeepAnchoredPositions([&] { sizeDelta_ = value; });
}

Vector2 RectTransform::offsetMin() const {
    Vector2 p = anchoredPosition();
    return {p.x - sizeDelta_.x * pivot_.x, p.y - sizeDelta_.y * pivot_.y};
}

// Moves the lower-left corner while the upper-right one stays. With size 100, pivot 0.5 and
// position 0, going from -50 to -30 gives offset 20, size 80 and position 10, so offsetMax is
// still 10 + 40 = 50. The offset has to be taken before the size changes.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    SetSizeDelta(sizeDelta_ - offset);
    Vector2 p = anchoredPosition();
    SetAnchoredPosition({p.x + offset.x * (1 - pivot_.x), p.y + offset.y * (1 - pivot_.y)});
}

Vector2 RectTransform::offsetMax() const {
    Vector2 p = anchoredPosition();
    return {p.x + sizeDelta_.x * (1 - pivot_.x), p.y + sizeDelta_.y * (1 - pivot_.y)};
}

// The mirror case: the position shifts by the pivot's share of the offset, which holds the
// lower-left corner in place.
void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    SetSizeDelta(sizeDelta_ + offset);
    Vector2 p = anchoredPosition();
    SetAnchoredPosition({p.x + offset.x * pivot_.x, p.y + offset.y * pivot_.y});
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0},
            Vector3{r.x + r.width, r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    Matrix4x4 m = localToWorldMatrix();
    for (auto& c : corners) c = m.MultiplyPoint(c);
    return corners;
}

// Solves the size formula of rect() for sizeDelta: a width of 150 in a 200 wide parent with
// anchors 0.25 and 0.75 needs 150 - 100 = 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect parent = parentRect();
    Vector2 d = sizeDelta_;
    if (axis == Axis::Horizontal)
        d.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
    else
        d.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(d);
}

// Both anchors collapse onto the chosen edge along one axis, which makes sizeDelta the full size
// there; the other axis keeps its layout. For Right with inset 10, size 50 and pivot 0.5 the
// position is -10 - 25 = -35, putting the right side 10 inside the parent's.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    Vector2 min = anchorMin_, max = anchorMax_, d = sizeDelta_;
    (axis == 0 ? min.x : min.y) = anchor;
    (axis == 0 ? max.x : max.y) = anchor;
    (axis == 0 ? d.x : d.y) = size;
    SetAnchors(min, max);
    SetSizeDelta(d);
    Vector2 p = anchoredPosition();
    float pv = axis == 0 ? pivot_.x : pivot_.y;
    float value = end ? -inset - size * (1 - pv) : inset + size * pv;
    (axis == 0 ? p.x : p.y) = value;
    SetAnchoredPosition(p);
}

// Anchors, pivot and size must be in place before the anchored position is set, as its conversion
// to a local position uses them. Missing keys keep the current values.
void RectTransform::ReadProperties(const TemplateProperties& properties) {
    Transform::ReadProperties(properties);
    anchorMin_ = properties.GetVector2("anchorMin", anchorMin_);
    anchorMax_ = properties.GetVector2("anchorMax", anchorMax_);
    pivot_ = properties.GetVector2("pivot", pivot_);
    sizeDelta_ = properties.GetVector2("sizeDelta", sizeDelta_);
    // "position" places the pivot in the parent's space as it is; otherwise the anchored
    // position is given or zero.
    if (properties.Has("anchoredPosition"))
        SetAnchoredPosition(properties.GetVector2("anchoredPosition"));
    else if (!properties.Has("position"))
        SetAnchoredPosition({0, 0});
}

Component* RectTransform::CloneInto(GameObject& target) const {
    if (templateOrigin() != nullptr) return Transform::CloneInto(target);
    // Made in code: the copy gets a rect transform too.
    RectTransform* copy = target.AddComponent<RectTransform>();
    if (copy == nullptr) return Transform::CloneInto(target);
    copy->CopyLocalFrom(*this);
    return copy;
}

// A plain transform as the source leaves the anchors, pivot and size alone. The local position is
// copied as it is, so the anchored position follows from the copy's own parent.
void RectTransform::CopyLocalFrom(const Transform& other) {
    Transform::CopyLocalFrom(other);
    if (auto* rt = dynamic_cast<const RectTransform*>(&other)) {
        anchorMin_ = rt->anchorMin_;
        anchorMax_ = rt->anchorMax_;
        pivot_ = rt->pivot_;
        sizeDelta_ = rt->sizeDelta_;
    }
}

}  // namespace engine
