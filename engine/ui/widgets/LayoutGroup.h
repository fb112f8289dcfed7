#pragma once
// Layout groups place the active children of their rectangle: in a row, in a column or
// in a grid, inside a padding, with spacing, aligned by childAlignment inside the space
// left over; a row or column may also size its children (control child size, their
// preferred sizes and a share of the rest when they are flexible or forced to expand).
// Layout runs each frame after LateUpdate; ForceRebuildLayoutImmediate runs it now.
// Children are anchored to the parent's top-left corner along each laid-out axis.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Something that sets rectangles' sizes or places: layout groups, size fitters.
class ILayoutController {
  public:
    // Every controller alive registers itself, so the frame's layout pass need not search
    // every object of the scenes for the few controllers.
    ILayoutController();
    ILayoutController(const ILayoutController&);
    ILayoutController& operator=(const ILayoutController&) = default;
    virtual ~ILayoutController();
    static const std::vector<ILayoutController*>& AllControllers();
    // Computes this object's own min/preferred/flexible sizes from its children's.
    virtual void CalculateLayoutInput(int axis) = 0;
    virtual void SetLayout(int axis) = 0;
};

class LayoutGroup : public Behaviour, public ILayoutController {
  public:
    LayoutGroup();

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    float totalMinSize(int axis) const { return totalMin_[Index(axis)]; }
    float totalPreferredSize(int axis) const { return totalPreferred_[Index(axis)]; }
    float totalFlexibleSize(int axis) const { return totalFlexible_[Index(axis)]; }

    // Children that take part in layout, in sibling order.
    std::vector<RectTransform*> rectChildren() const;
    RectTransform* rectTransform() const;

    // "padding" [left, right, top, bottom], "childAlignment" ("UpperLeft", ...).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    static int Index(int axis) { return axis == 0 ? 0 : 1; }
    void SetTotals(int axis, float min, float preferred, float flexible);
    float AlignmentOnAxis(int axis) const;
    // Where content of this size starts on the axis, after padding and alignment.
    float StartOffset(int axis, float requiredWithoutPadding) const;
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos);

  private:
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;

    // LayoutGroup's properties and "spacing", "childForceExpandWidth",
    // "childForceExpandHeight", "childControlWidth", "childControlHeight",
    // "reverseArrangement".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

  private:
    void ChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min, float& preferred,
                    float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    void CalculateLayoutInput(int axis) override { CalcAlongAxis(axis, false); }
    void SetLayout(int axis) override { SetChildrenAlongAxis(axis, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    void CalculateLayoutInput(int axis) override { CalcAlongAxis(axis, true); }
    void SetLayout(int axis) override { SetChildrenAlongAxis(axis, true); }
};

class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // values below 1 count as 1

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

    // LayoutGroup's properties and "cellSize", "spacing" ([x, y]), "startCorner",
    // "startAxis", "constraint" (names as the enums), "constraintCount".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    int count() const { return constraintCount < 1 ? 1 : constraintCount; }
};

class LayoutRebuilder {
  public:
    // Lays out every controller under (and on) the rectangle: sizes bottom-up, then
    // places top-down, the horizontal axis before the vertical.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    // Every root that holds a controller (the frame's pass).
    static void RebuildAll();
};

}  // namespace engine
