// The centre grid: the short last line laid out as a block of its own, the full lines as
// the plain grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/RectTransform.h"
#include "presentation/widgets/ButtonGraphics.h"
#include "presentation/widgets/CenterGridLayoutGroup.h"
#include "presentation/widgets/SelectableEffectShadow.h"
#include "presentation/widgets/WidgetsModule.h"
#include "tests/support/FramePump.h"

using namespace engine;
using TivraModule::CenterGridLayoutGroup;

namespace {

using Corner = GridLayoutGroup::Corner;
using Axis = GridLayoutGroup::Axis;
using Constraint = GridLayoutGroup::Constraint;

// The settings that differ between cases; cell size, spacing and alignment are fixed in Layout.
// The count is the number of columns or of rows, depending on the constraint.
struct Grid {
    Axis axis;
    Constraint constraint;
    int count;
    Corner corner;
    int cells;
};

// The cell's top-left corner inside the 500 x 500 group, x right and y down.
Vector2 Inset(RectTransform* child) {
    // Holds for a child anchored to the group's top-left corner, which Layout checks. A 100 x 100
    // cell with a centred pivot at (140, -140) gives 140 - 50 = 90 and -(-140 + 50) = 90.
    Rect r = child->rect();
    Vector2 p = child->anchoredPosition();
    return {p.x - r.width * child->pivot().x, -(p.y + r.height * (1 - child->pivot().y))};
}

// The group type is the parameter, so the centred grid and the plain one go through the same
// set-up and their results can be compared cell by cell.
template <typename Group>
std::vector<Vector2> Layout(const Grid& g) {
    GameObject* root = GameObject::Create("Grid");
    auto* rt = root->AddComponent<RectTransform>();
    rt->SetSizeDelta({500, 500});
    auto* group = root->AddComponent<Group>();
    group->cellSize = {100, 100};
    group->spacing = {10, 10};
    group->startAxis = g.axis;
    group->constraint = g.constraint;
    group->constraintCount = g.count;
    group->startCorner = g.corner;
    group->childAlignment = TextAnchor::MiddleCenter;
    std::vector<RectTransform*> children;
    for (int i = 0; i < g.cells; ++i) {
        auto* child = GameObject::Create("Cell", rt)->AddComponent<RectTransform>();
        // Unlike the cell size, so the size check below shows that the group set it.
        child->SetSizeDelta({30, 30});
        children.push_back(child);
    }
    // Lays out at once, without waiting for a frame.
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    std::vector<Vector2> out;
    for (RectTransform* c : children) {
        EXPECT_EQ(c->rect().size(), (Vector2{100, 100}));
        // Minimum and maximum are both the top-left corner; Inset relies on this.
        EXPECT_EQ(c->anchorMin(), (Vector2{0, 1}));
        EXPECT_EQ(c->anchorMax(), (Vector2{0, 1}));
        out.push_back(Inset(c));
    }
    // The positions are already copied as plain values, so the objects can go and the next call
    // starts with none of them left.
    DestroyImmediate(root);
    return out;
}

TEST(CenterGrid, AShortLastLineStandsCentredAndFullLinesMatchThePlainGrid) {
    testing_support::FramePump pump;
    struct Case {
        const char* name;
        Grid grid;
        int plainUpTo;  // cells laid out as the plain grid
        std::vector<Vector2> lastLine;
    };
    // Three cells take 3 * 100 + 2 * 10 = 320, so a full line starts at (500 - 320) / 2 = 90 and
    // steps by 110. Two take 210 and start at 145, one starts at 200. The mirrored case is 200 + 2
    // * 110 = 420. From the lower left the short row is the top one, hence y 90.
    const Case cases[] = {
        // Rows of 3, 3, 1 starting at (90, 90): the seventh under the middle cell.
        {"seven in rows of three",
         {Axis::Horizontal, Constraint::FixedColumnCount, 3, Corner::UpperLeft, 7},
         6,
         {{200, 310}}},
        {"six in rows of three",
         {Axis::Horizontal, Constraint::FixedColumnCount, 3, Corner::UpperLeft, 6},
         6,
         {}},
        // Columns of 2, 2, 1 starting at (90, 145): the fifth centred vertically.
        {"five in columns of two",
         {Axis::Vertical, Constraint::FixedRowCount, 2, Corner::UpperLeft, 5},
         4,
         {{310, 200}}},
        // Mirrored from usedX (3), not from the last row's length: the single cell lands
        // two steps right of a one-cell block.
        {"seven from the upper right",
         {Axis::Horizontal, Constraint::FixedColumnCount, 3, Corner::UpperRight, 7},
         6,
         {{420, 310}}},
        {"eight from the lower left",
         {Axis::Horizontal, Constraint::FixedColumnCount, 3, Corner::LowerLeft, 8},
         6,
         {{145, 90}, {255, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector2> centred = Layout<CenterGridLayoutGroup>(c.grid);
        std::vector<Vector2> plain = Layout<GridLayoutGroup>(c.grid);
        // Stops the case here if the counts differ, since the loop below indexes both lists.
        ASSERT_EQ(centred.size(), plain.size());
        // For the full lines the plain grid's result is the expectation, so no numbers are written
        // out for them.
        for (int i = 0; i < c.plainUpTo; ++i) {
            EXPECT_NEAR(centred[i].x, plain[i].x, 1e-3f) << i;
            EXPECT_NEAR(centred[i].y, plain[i].y, 1e-3f) << i;
        }
        for (std::size_t k = 0; k < c.lastLine.size(); ++k) {
            // The short line follows the full ones: with seven cells and six in full rows, k = 0
            // is the seventh cell.
            Vector2 got = centred[static_cast<std::size_t>(c.plainUpTo) + k];
            EXPECT_NEAR(got.x, c.lastLine[k].x, 1e-3f) << k;
            EXPECT_NEAR(got.y, c.lastLine[k].y, 1e-3f) << k;
        }
    }
    // The plain grid's first cell, as the expectations above assume.
    std::vector<Vector2> seven = Layout<CenterGridLayoutGroup>(
        {Axis::Horizontal, Constraint::FixedColumnCount, 3, Corner::UpperLeft, 7});
    EXPECT_NEAR(seven[0].x, 90, 1e-3f);
    EXPECT_NEAR(seven[0].y, 90, 1e-3f);
    // One step of 110 after the first cell, at 90 + 110.
    EXPECT_NEAR(seven[1].x, 200, 1e-3f);
}

TEST(CenterGrid, CellsThatTakeNoRoomAndEmptyGroupsAreSafe) {
    testing_support::FramePump pump;
    // A flexible grid whose cell plus spacing is 0: the largest count per line.
    GameObject* root = GameObject::Create("Grid");
    auto* rt = root->AddComponent<RectTransform>();
    rt->SetSizeDelta({500, 500});
    auto* group = root->AddComponent<CenterGridLayoutGroup>();
    group->cellSize = {10, 10};
    // Cancels the cell size, so the step from one cell to the next is 0 and a count per line found
    // by dividing by it would not be finite.
    group->spacing = {-10, -10};
    group->childAlignment = TextAnchor::MiddleCenter;
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);  // no children: nothing to do
    std::vector<RectTransform*> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(GameObject::Create("Cell", rt)->AddComponent<RectTransform>());
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    for (RectTransform* c : children) {
        Vector2 p = Inset(c);
        // A division by the zero step would show up here as an infinite or undefined position.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(c->rect().size(), (Vector2{10, 10}));
    }
    // One line of three 10-wide cells at step 0, centred: (500 - (30 - 20)) / 2.
    EXPECT_NEAR(Inset(children[0]).x, 245, 1e-3f);
    // The third cell lies exactly on the first, because two steps of 0 move it nowhere.
    EXPECT_NEAR(Inset(children[2]).x, 245, 1e-3f);
    // One line of height 10, so (500 - 10) / 2 vertically as well; more lines would not change
    // this either, as the row step is 0 too.
    EXPECT_NEAR(Inset(children[0]).y, 245, 1e-3f);
}

}  // namespace

namespace {

// Four cells in three columns leave D alone on the last row. A carries the button, the shadow and
// the shadow effect, with values that the test reads back after instantiation.
constexpr const char* kGridScreen = R"json({
  "name": "GridScreen",
  "transform": {"type": "RectTransform", "sizeDelta": [500, 500]},
  "components": [{"type": "CenterGridLayoutGroup",
                  "properties": {"cellSize": [100, 100], "spacing": [10, 10], "childAlignment": "MiddleCenter",
                                 "constraint": "FixedColumnCount", "constraintCount": 3}}],
  "children": [
    {"name": "A", "transform": {"type": "RectTransform"},
     "components": [{"type": "Image"}, {"type": "ButtonGraphics", "properties": {"colors": {"fadeDuration": 0.3}}},
                    {"type": "Shadow", "properties": {"effectDistance": [3, -3]}}, {"type": "SelectableEffectShadow"}]},
    {"name": "B", "transform": {"type": "RectTransform"}},
    {"name": "C", "transform": {"type": "RectTransform"}},
    {"name": "D", "transform": {"type": "RectTransform"}}
  ]
})json";

TEST(CenterGrid, ScreenTemplatesNameTheWidgets) {
    testing_support::FramePump pump;
    // Comes before the template is registered and instantiated, because the template refers to the
    // widgets by their type names.
    TivraModule::SmallWidgetsModule::Install();
    ASSERT_TRUE(TemplateRegistry::RegisterTemplate("GridScreen", kGridScreen));
    GameObject* screen = Instantiate("GridScreen");
    ASSERT_NE(screen, nullptr);
    auto* rt = dynamic_cast<RectTransform*>(screen->transform());
    ASSERT_NE(screen->GetComponent<CenterGridLayoutGroup>(), nullptr);
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    // Rows of 3 and 1: the fourth under the middle cell.
    auto* d = dynamic_cast<RectTransform*>(rt->Find("D"));
    auto* b = dynamic_cast<RectTransform*>(rt->Find("B"));
    // The row of three starts at 90, so B is at 200, which is also where a single centred cell
    // starts.
    EXPECT_NEAR(Inset(d).x, Inset(b).x, 1e-3f);
    GameObject* a = rt->Find("A")->gameObject();
    auto* button = a->GetComponent<TivraModule::ButtonGraphics>();
    ASSERT_NE(button, nullptr);
    // The value sits inside the nested colors object, so this also covers properties below the top
    // level.
    EXPECT_FLOAT_EQ(button->colors().fadeDuration, 0.3f);
    auto* effect = a->GetComponent<TivraModule::SelectableEffectShadow>();
    ASSERT_NE(effect, nullptr);
    // Must hold before the first shadow is indexed below. The effect finds the Shadow on its own
    // object; the template does not link the two.
    ASSERT_EQ(effect->shadows().size(), 1u);
    // The base distance is the one written in the template, so the template's value was in place
    // when the effect recorded it.
    EXPECT_EQ(effect->BaseDistance(effect->shadows()[0]), (Vector2{3, -3}));
}

}  // namespace
