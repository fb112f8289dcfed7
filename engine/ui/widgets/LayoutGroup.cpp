/*
 * Measures and places rectangles one axis at a time. CalcInputs works up from the leaves so that a
 * group can total its children's sizes; SetLayouts then works down, so that a group divides a
 * rectangle its parent may just have sized. Rows and columns share one algorithm, told apart by
 * isVertical, while the grid places both axes in the vertical step. Controllers register
 * themselves in a list from which RebuildAll finds the roots to lay out. Totals stay stored until
 * the next CalculateLayoutInput, so a row or column placed without measuring first uses old ones.
 */
#include "engine/ui/widgets/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutElement.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {
namespace {

float Along(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

int CeilDiv(int a, int b) {
    // CeilDiv(7, 3) is 3 and CeilDiv(0, 3) is 0; a divisor below 1 returns a instead of dividing.
    return b <= 0 ? a : (a + b - 1) / b;
}

void CalcInputs(Transform* t, int axis) {
    if (!t->gameObject()->activeInHierarchy()) return;
    for (int i = 0; i < t->childCount(); ++i) CalcInputs(t->GetChild(i), axis);
    for (ILayoutController* c : t->GetComponents<ILayoutController>()) {
        // A controller that isn't a Behaviour has no enabled flag here and runs regardless.
        auto* b = dynamic_cast<Behaviour*>(c);
        if (b == nullptr || b->enabled()) c->CalculateLayoutInput(axis);
    }
}

void SetLayouts(Transform* t, int axis) {
    if (!t->gameObject()->activeInHierarchy()) return;
    auto controllers = t->GetComponents<ILayoutController>();
    // A rectangle sizes itself before it places its children.
    std::stable_partition(controllers.begin(), controllers.end(), [](ILayoutController* c) {
        return dynamic_cast<ContentSizeFitter*>(c) != nullptr;
    });
    for (ILayoutController* c : controllers) {
        auto* b = dynamic_cast<Behaviour*>(c);
        if (b == nullptr || b->enabled()) c->SetLayout(axis);
    }
    for (int i = 0; i < t->childCount(); ++i) SetLayouts(t->GetChild(i), axis);
}

}  // namespace

LayoutGroup::LayoutGroup() {
    WidgetsModule::Install();
}

RectTransform* LayoutGroup::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    Transform* t = transform();
    if (t == nullptr) return out;
    for (int i = 0; i < t->childCount(); ++i) {
        auto* rt = dynamic_cast<RectTransform*>(t->GetChild(i));
        if (rt != nullptr && LayoutUtility::TakesPartInLayout(rt)) out.push_back(rt);
    }
    return out;
}

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
    totalMin_[Index(axis)] = min;
    // Holding preferred at or above min keeps the divisor in SetChildrenAlongAxis from going
    // negative.
    totalPreferred_[Index(axis)] = std::fmax(min, preferred);
    totalFlexible_[Index(axis)] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment);
    // Reads the anchor as a cell of a 3 by 3 table counted row by row: value 5 gives 5 % 3 = 2, so
    // 1 (the far end) on x, and 5 / 3 = 1, so 0.5 (the middle) on y.
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    RectTransform* rt = rectTransform();
    float available = rt != nullptr ? Along(rt->rect().size(), axis) : 0;
    float required =
        requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // With width 300, left 10, right 20 and content 150, required is 180 and surplus 120, so
    // centred content starts at 10 + 60 = 70. A negative surplus isn't clamped: centred content
    // that is too big overflows on both sides.
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    if (child == nullptr) return;
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top,
                                         pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
    if (child == nullptr) return;
    SetChildAlongAxis(child, axis, pos, Along(child->rect().size(), axis));
}

void LayoutGroup::ReadProperties(const TemplateProperties& p) {
    if (p.Has("padding")) {
        const TemplateJson& pad = p.json().at("padding");
        if (pad.is_array() && pad.size() == 4 &&
            std::all_of(pad.begin(), pad.end(), [](auto& v) { return v.is_number(); })) {
            padding = {pad[0].get<int>(), pad[1].get<int>(), pad[2].get<int>(), pad[3].get<int>()};
        } else {
            p.ReportError("padding", "is not [left, right, top, bottom]");
        }
    }
    if (p.Has("childAlignment"))
        childAlignment = ParseTextAnchor(p.GetString("childAlignment")).value_or(childAlignment);
}

// --- rows and columns ---

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, bool control, bool expand,
                                                 float& min, float& preferred, float& flexible) const {
    if (!control) {
        // A child whose size the group doesn't control counts with its present size as both min
        // and preferred, so it isn't squeezed.
        min = preferred = Along(child->rect().size(), axis);
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion grants at least one share; a child with a larger flexible value keeps it.
    if (expand) flexible = std::fmax(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    // True when the axis runs across the line of children: axis 1 for a row, axis 0 for a column.
    // Across, the largest child decides the total; along, the children add up.
    bool across = isVertical != (axis == 1);
    auto children = rectChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(child, axis, control, expand, min, preferred, flexible);
        if (across) {
            totalMin = std::fmax(min + pad, totalMin);
            totalPreferred = std::fmax(preferred + pad, totalPreferred);
            totalFlexible = std::fmax(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // Each child added one spacing, which is one too many: padding 20, spacing 5 and three
    // children of 50 give 20 + 165 - 5 = 180. An empty group added none and stays at its padding.
    if (!across && !children.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    SetTotals(axis, totalMin, totalPreferred, totalFlexible);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    float size = Along(rt->rect().size(), axis);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float alignment = AlignmentOnAxis(axis);
    bool across = isVertical != (axis == 1);
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    auto children = rectChildren();
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    if (across) {
        float inner = size - pad;
        for (RectTransform* child : children) {
            float min, preferred, flexible;
            ChildSizes(child, axis, control, expand, min, preferred, flexible);
            // Across the line, a flexible child may fill the inner size while others stop at their
            // preferred size. With inner 200, min 30 and preferred 80, a child gets 200 when
            // flexible and 80 when not. If inner falls below min, min wins.
            float cap = flexible > 0 ? size : preferred;
            float required = Mathf::Clamp(inner, min, std::fmax(min, cap));
            float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                // The child keeps its size and is aligned inside the slot computed for it.
                float inCell = (required - Along(child->rect().size(), axis)) * alignment;
                SetChildAlongAxis(child, axis, start + inCell);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float perFlexible = 0;
    float surplus = size - totalPreferredSize(axis);
    if (surplus > 0) {
        // No child takes the surplus, so the whole line shifts by the alignment. StartOffset adds
        // the padding itself, hence it is subtracted from the total here.
        if (totalFlexibleSize(axis) == 0) {
            pos = StartOffset(axis, totalPreferredSize(axis) - pad);
        } else {
            perFlexible = surplus / totalFlexibleSize(axis);
        }
    }
    float minToPreferred = 0;
    // Short of the preferred total, the children grow from min to preferred by the same fraction:
    // totals 100 and 200 in a size of 150 give 0.5, so a child of 40 to 80 gets 60. Equal totals
    // would divide by zero. Below the minimum total the fraction is 0, and the children keep their
    // minimums and overflow.
    if (totalMinSize(axis) != totalPreferredSize(axis)) {
        minToPreferred =
            Mathf::Clamp01((size - totalMinSize(axis)) / (totalPreferredSize(axis) - totalMinSize(axis)));
    }
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(child, axis, control, expand, min, preferred, flexible);
        // perFlexible is above 0 only when there is surplus, so shares come on top of full
        // preferred sizes: a surplus of 120 over 3 shares adds 40 per share.
        float childSize = Mathf::LerpUnclamped(min, preferred, minToPreferred) + flexible * perFlexible;
        if (control) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float inCell = (childSize - Along(child->rect().size(), axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + inCell);
        }
        pos += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::ReadProperties(const TemplateProperties& p) {
    LayoutGroup::ReadProperties(p);
    spacing = p.Get<float>("spacing", spacing);
    childForceExpandWidth = p.Get<bool>("childForceExpandWidth", childForceExpandWidth);
    childForceExpandHeight = p.Get<bool>("childForceExpandHeight", childForceExpandHeight);
    childControlWidth = p.Get<bool>("childControlWidth", childControlWidth);
    childControlHeight = p.Get<bool>("childControlHeight", childControlHeight);
    reverseArrangement = p.Get<bool>("reverseArrangement", reverseArrangement);
}

// --- grid ---

void GridLayoutGroup::CalculateLayoutInput(int axis) {
    int n = static_cast<int>(rectChildren().size());
    if (axis == 0) {
        int minColumns = 1, preferredColumns = 1;
        if (constraint == Constraint::FixedColumnCount) {
            minColumns = preferredColumns = count();
        } else if (constraint == Constraint::FixedRowCount) {
            minColumns = preferredColumns = std::max(1, CeilDiv(n, count()));
        } else {
            // A flexible grid accepts one column but prefers a roughly square shape: 10 children
            // give ceil(3.16) = 4 columns.
            preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
        }
        float pad = static_cast<float>(padding.horizontal());
        // The last column has no gap after it, so one spacing is taken off: 3 columns of 100 with
        // spacing 10 give 320 plus padding.
        SetTotals(0, pad + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
                  pad + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1);
        return;
    }
    int rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        rows = CeilDiv(n, count());
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count();
    } else {
        // The row count follows from the current width, so the horizontal pass must have set that
        // width before this runs.
        RectTransform* rt = rectTransform();
        float width = rt != nullptr ? rt->rect().width : 0;
        float step = cellSize.x + spacing.x;
        // One spacing is added because the last cell needs no gap: without padding, width 320,
        // cell 100 and spacing 10 give 330 / 110 = 3 per row, and the 0.001 keeps rounding from
        // making it 2. A step of 0 or less puts the children in one row.
        int perRow =
            step > 0
                ? std::max(
                      1, static_cast<int>(std::floor(
                             (width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) / step)))
                : std::max(1, n);
        rows = CeilDiv(n, perRow);
    }
    float minSpace = static_cast<float>(padding.vertical()) +
                     (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    SetTotals(1, minSpace, minSpace, -1);
}

void GridLayoutGroup::SetLayout(int axis) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    auto children = rectChildren();
    int n = static_cast<int>(children.size());
    // Also keeps the clamps below valid: with no children their upper bound would be 0, under the
    // lower bound of 1.
    if (n == 0) return;
    // Both axes are placed together once the width and height are known.
    if (axis == 0) return;
    Vector2 size = rt->rect().size();
    int cellsX = 1, cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = count();
        cellsY = std::max(1, CeilDiv(n, cellsX));
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = count();
        cellsX = std::max(1, CeilDiv(n, cellsY));
    } else {
        float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        cellsX =
            stepX > 0
                ? std::max(1, static_cast<int>(std::floor(
                                  (size.x - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) /
                                  stepX)))
                : n;
        cellsY =
            stepY > 0
                ? std::max(
                      1, static_cast<int>(std::floor(
                             (size.y - static_cast<float>(padding.vertical()) + spacing.y + 0.001f) / stepY)))
                : n;
    }
    // The corner's value splits into two flags: LowerLeft is 2, so cornerX is 0 and cornerY is 1,
    // which fills from the bottom row up.
    int cornerX = static_cast<int>(startCorner) % 2;
    int cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cellsX;
        // Counts the cells in use, not those that fit, so that alignment moves the filled block: 2
        // children where 5 columns fit give actualX 2.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilDiv(n, perMain));
    } else {
        perMain = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilDiv(n, perMain));
    }
    Vector2 required{static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                     static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
    Vector2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        // perMain is the run length along the start axis: with perMain 3, child 5 lands at x 2, y
        // 1 when horizontal and at x 1, y 2 when vertical.
        int x = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int y = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        // Mirrors inside the used block: with actualX 3, column 0 becomes 2.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        RectTransform* child = children[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(x), cellSize.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(y), cellSize.y);
    }
}

void GridLayoutGroup::ReadProperties(const TemplateProperties& p) {
    LayoutGroup::ReadProperties(p);
    cellSize = p.GetVector2("cellSize", cellSize);
    spacing = p.GetVector2("spacing", spacing);
    if (p.Has("startCorner")) {
        std::string c = p.GetString("startCorner");
        if (c == "UpperLeft")
            startCorner = Corner::UpperLeft;
        else if (c == "UpperRight")
            startCorner = Corner::UpperRight;
        else if (c == "LowerLeft")
            startCorner = Corner::LowerLeft;
        else if (c == "LowerRight")
            startCorner = Corner::LowerRight;
        else
            p.ReportError("startCorner", "is not a corner");
    }
    if (p.Has("startAxis"))
        startAxis = p.GetString("startAxis") == "Vertical" ? Axis::Vertical : Axis::Horizontal;
    if (p.Has("constraint")) {
        std::string c = p.GetString("constraint");
        if (c == "Flexible")
            constraint = Constraint::Flexible;
        else if (c == "FixedColumnCount")
            constraint = Constraint::FixedColumnCount;
        else if (c == "FixedRowCount")
            constraint = Constraint::FixedRowCount;
        else
            p.ReportError("constraint", "is not Flexible, FixedColumnCount or FixedRowCount");
    }
    constraintCount = p.Get<int>("constraintCount", constraintCount);
}

// --- rebuilding ---

namespace {
std::vector<ILayoutController*>& Controllers() {
    // Created on first use and never deleted, so controllers built before main or destroyed during
    // exit still find a valid list.
    static auto* controllers = new std::vector<ILayoutController*>();
    return *controllers;
}
}  // namespace

ILayoutController::ILayoutController() {
    Controllers().push_back(this);
}

ILayoutController::ILayoutController(const ILayoutController&) {
    // A copy is another object with its own address, so it needs its own entry; assignment keeps
    // the one the target already has.
    Controllers().push_back(this);
}

ILayoutController::~ILayoutController() {
    auto& all = Controllers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<ILayoutController*>& ILayoutController::AllControllers() {
    // This is the live list, which changes as controllers come and go; copy it before running code
    // that may create or destroy one.
    return Controllers();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (root == nullptr || root->gameObject() == nullptr) return;
    // The horizontal axis is measured and set in full before the vertical is measured, since
    // heights may depend on the widths just set, as in a flexible grid.
    for (int axis = 0; axis < 2; ++axis) {
        CalcInputs(root, axis);
        SetLayouts(root, axis);
    }
}

void LayoutRebuilder::RebuildAll() {
    std::vector<RectTransform*> roots;
    // Several controllers can share a root, and the set lets each root in once, while the vector
    // keeps the order of discovery.
    std::set<const void*> seen;
    // A copy: a rebuild may create or destroy controllers.
    const std::vector<ILayoutController*> controllers = ILayoutController::AllControllers();
    for (ILayoutController* c : controllers) {
        auto* component = dynamic_cast<Component*>(c);
        if (component == nullptr) continue;
        // As a search of the scenes would find them: on active objects in a scene.
        GameObject* go = component->gameObject();
        if (go == nullptr || !go->activeInHierarchy() || go->scene() == nullptr) continue;
        // The topmost rectangle above the controller.
        RectTransform* top = nullptr;
        // Climbs to the very top instead of stopping at the first transform that isn't a
        // rectangle, so the last rectangle met is the outermost one.
        for (Transform* t = component->transform(); t != nullptr; t = t->parent()) {
            if (auto* rt = dynamic_cast<RectTransform*>(t)) top = rt;
        }
        if (top != nullptr && seen.insert(top).second) roots.push_back(top);
    }
    for (RectTransform* root : roots) ForceRebuildLayoutImmediate(root);
}

}  // namespace engine
