#pragma once
// The UI's transform: a rectangle placed inside its parent's rectangle by anchors (a min
// and max corner as fractions of the parent), a pivot (its own origin as a fraction of
// itself), a size beyond the anchors' span (sizeDelta) and an offset of the pivot from
// the anchors' reference point (anchoredPosition). The local position stays the truth the
// engine's transform reads; the anchored position is derived from it, and changing a
// rectangle's anchors, pivot or size keeps every descendant's anchored position.
#include <array>

#include "engine/core/Transform.h"
#include "engine/tween/TweenTargets.h"

namespace engine {

class RectTransform : public Transform, public IAnchoredPositionTarget, public ISizeDeltaTarget {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 value);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 value);
    // Both anchor corners at once.
    void SetAnchors(Vector2 min, Vector2 max);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 value);

    Vector2 sizeDelta() const override { return sizeDelta_; }
    void SetSizeDelta(Vector2 value) override;
    Vector2 anchoredPosition() const override;
    void SetAnchoredPosition(Vector2 value) override;
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 value);

    // The lower-left and upper-right corners' offsets from their anchors.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 value);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 value);

    // In local space, around the pivot.
    Rect rect() const;
    // Lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The parent's rectangle (a zero one at the origin when the parent is not a rect
    // transform, as for a root canvas).
    Rect parentRect() const;

    // "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition" ([x, y]) after
    // the transform's own "position", "rotation" and "scale".
    void ReadProperties(const TemplateProperties& properties) override;
    Component* CloneInto(GameObject& target) const override;

  protected:
    void CopyLocalFrom(const Transform& other) override;

  private:
    Vector2 AnchorReference() const;
    // Runs a change of this rectangle's layout and puts back the anchored positions of it
    // and every rect transform below it.
    template <typename F>
    void KeepAnchoredPositions(F&& change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
