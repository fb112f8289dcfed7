/*
 * Lays children out in a grid of equal cells in which the last line, often shorter, gets a start
 * offset computed from its own number of cells. The pass for axis 0 only fixes anchors and sizes;
 * the other pass works out columns and rows and places the children along both axes, as a flexible
 * grid needs width and height together.
 */
#include "presentation/widgets/CenterGridLayoutGroup.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/ui/RectTransform.h"
#include "foundation/collections/ComparableExtension.h"

namespace TivraModule {
namespace {

constexpr int kLargest = std::numeric_limits<std::int32_t>::max();

// n / d rounded up, without the overflow of (n + d - 1) for a huge d.
int CeilDiv(int n, int d) {
    // 7 over 3 gives 2 + 1 = 3; a divisor of kLargest gives 1 for a positive n.
    if (d <= 0) return n;
    return n / d + (n % d != 0 ? 1 : 0);
}

// The cells that fit along one axis of a flexible grid; the largest count when a cell
// takes no room.
int FlexibleCount(float size, float paddingBoth, float cell, float spacing) {
    // With size 320, padding 20, cell 90 and spacing 10 the step is 100 and 310.001 / 100 gives 3
    // cells. One spacing is added since the last cell has none after it, and the 0.001 saves an
    // exact fit from rounding down.
    float step = cell + spacing;
    if (!(step > 0)) return kLargest;
    double fit = std::floor((static_cast<double>(size) - paddingBoth + spacing + 0.001) / step);
    // Written as a negation so that a NaN also ends up as 1 instead of reaching the cast.
    if (!(fit >= 1)) return 1;
    if (fit >= static_cast<double>(kLargest)) return kLargest;
    return static_cast<int>(fit);
}

// Three cells of 90 with spacing 10 take 270 + 20 = 290; there is no spacing after the last.
float Extent(int cells, float cell, float spacing) {
    return static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * spacing;
}

}  // namespace

void CenterGridLayoutGroup::SetLayout(int axis) {
    engine::RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    auto children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    if (axis == 0) {
        for (engine::RectTransform* child : children) {
            child->SetAnchors({0, 1}, {0, 1});
            child->SetSizeDelta(cellSize);
        }
        return;
    }
    using Utility::ComparableExtension;
    const engine::Vector2 size = rt->rect().size();
    // At least 1, because the count is later used as a divisor.
    const int count = constraintCount < 1 ? 1 : constraintCount;
    int cx = 1, cy = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cx = count;
        cy = n > cx ? CeilDiv(n, cx) : 1;
    } else if (constraint == Constraint::FixedRowCount) {
        cy = count;
        cx = n > cy ? CeilDiv(n, cy) : 1;
    } else {
        cx = FlexibleCount(size.x, static_cast<float>(padding.horizontal()), cellSize.x, spacing.x);
        cy = FlexibleCount(size.y, static_cast<float>(padding.vertical()), cellSize.y, spacing.y);
    }
    // The corner's number is split into two bits: odd values fill from the far side in x, values
    // from 2 up from the far side in y.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    const bool horizontal = startAxis == Axis::Horizontal;
    int perLine, usedX, usedY;
    if (horizontal) {
        perLine = cx;
        usedX = ComparableExtension::Clamp(cx, 1, n);
        usedY = ComparableExtension::Clamp(cy, 1, CeilDiv(n, cx));
    } else {
        perLine = cy;
        usedY = ComparableExtension::Clamp(cy, 1, n);
        usedX = ComparableExtension::Clamp(cx, 1, CeilDiv(n, cy));
    }
    const float startX = StartOffset(0, Extent(usedX, cellSize.x, spacing.x));
    const float startY = StartOffset(1, Extent(usedY, cellSize.y, spacing.y));
    // A full last line counts as perLine, not 0: 6 children in lines of 3 give 3, while 7 give 1,
    // so only child 6 uses the last line's offset.
    const int last = n % perLine == 0 ? perLine : n % perLine;
    const float lastStartX = StartOffset(0, Extent(horizontal ? last : usedX, cellSize.x, spacing.x));
    const float lastStartY = StartOffset(1, Extent(horizontal ? usedY : last, cellSize.y, spacing.y));
    for (int i = 0; i < n; ++i) {
        int column = horizontal ? i % perLine : i / perLine;
        int row = horizontal ? i / perLine : i % perLine;
        if (cornerX == 1) column = usedX - 1 - column;
        if (cornerY == 1) row = usedY - 1 - row;
        const bool inLast = i >= n - last;
        const float x0 = inLast ? lastStartX : startX;
        const float y0 = inLast ? lastStartY : startY;
        engine::RectTransform* child = children[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, x0 + (cellSize.x + spacing.x) * static_cast<float>(column), cellSize.x);
        SetChildAlongAxis(child, 1, y0 + (cellSize.y + spacing.y) * static_cast<float>(row), cellSize.y);
    }
}

}  // namespace TivraModule
