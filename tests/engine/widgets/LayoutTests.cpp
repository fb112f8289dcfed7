// Layout groups and size fitters: where children land for a table of paddings,
// spacings, alignments, size control and grid constraints, and a fitter growing its rect.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutElement.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "tests/support/FramePump.h"

using namespace engine;
using testing_support::FramePump;

namespace {

// A child's box as x from the parent's left edge and y down from its top edge.
struct Box {
    float x, top, width, height;
};

// Local position is the child's pivot seen from the parent's pivot, and each rect is measured from
// its own pivot, so adding the rect's edge gives the child's edge in the parent's space. With a
// parent 400 wide and both pivots central, a child 100 wide at local x -140 yields -140 - 50 + 200
// = 10. The vertical part is flipped, since local y grows upward while top grows downward. The
// parent must be a RectTransform, and rotation and scale are not taken into account.
Box BoxOf(RectTransform* child) {
    auto* parent = dynamic_cast<RectTransform*>(child->parent());
    Rect pr = parent->rect();
    Rect r = child->rect();
    Vector3 p = child->localPosition();
    return {p.x + r.xMin() - pr.xMin(), pr.yMax() - (p.y + r.yMax()), r.width, r.height};
}

RectTransform* MakeRect(const char* name, Transform* parent, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
}

struct LayoutCase {
    const char* name;
    Vector2 parentSize;
    // One child is made for each size, and expected lists the boxes in the same order.
    std::vector<Vector2> childSizes;
    // Runs on the root once its children exist, so it may reach them through GetChild as well as
    // add the group.
    std::function<void(GameObject&)> setUp;
    std::vector<Box> expected;
};

// With size control and forced expansion off, children keep the size MakeRect gave them, so only
// padding, spacing and alignment decide the result. The group is returned so that a caller can
// change a further setting.
VerticalLayoutGroup* Column(GameObject& go, RectOffset padding, float spacing, TextAnchor alignment) {
    auto* g = go.AddComponent<VerticalLayoutGroup>();
    g->padding = padding;
    g->spacing = spacing;
    g->childAlignment = alignment;
    g->childControlWidth = g->childControlHeight = false;
    g->childForceExpandWidth = g->childForceExpandHeight = false;
    return g;
}

TEST(LayoutGroups, PlaceChildrenAsPaddingSpacingAlignmentAndConstraintSay) {
    // What each child of the expanded row gains: 400 less two gaps of 10 and three preferred
    // widths of 50 leaves 230, shared by three.
    const float third = 230.0f / 3.0f;
    const LayoutCase cases[] = {
        {"column, upper left",
         {400, 400},
         {{100, 50}, {100, 50}, {100, 50}},
         [](GameObject& go) {
             // The padding reads left, right, top, bottom: the first child lands at x 10 and top
             // 30, and each next one 50 + 5 lower, at 85 and 140.
             Column(go, {10, 20, 30, 40}, 5, TextAnchor::UpperLeft);
         },
         {{10, 30, 100, 50}, {10, 85, 100, 50}, {10, 140, 100, 50}}},
        {"column, middle centre",
         {400, 400},
         {{100, 50}, {100, 50}, {100, 50}},
         [](GameObject& go) {
             // Centring works inside the padding. The height left is 400 - 30 - 40 = 330 and the
             // column takes 160, so it starts at 30 + 85 = 115; across, 10 + (370 - 100) / 2 =
             // 145.
             Column(go, {10, 20, 30, 40}, 5, TextAnchor::MiddleCenter);
         },
         {{145, 115, 100, 50}, {145, 170, 100, 50}, {145, 225, 100, 50}}},
        {"column, lower right, reversed",
         {300, 300},
         {{100, 50}, {60, 50}},
         [](GameObject& go) {
             // The column is 110 high and ends 10 above the bottom, so it spans 180 to 290.
             // Reversed, the second child takes the upper place at 180 and the first the lower at
             // 240. Each is aligned right by its own width: 290 - 100 = 190 and 290 - 60 = 230.
             Column(go, {0, 10, 0, 10}, 10, TextAnchor::LowerRight)->reverseArrangement = true;
         },
         {{190, 240, 100, 50}, {230, 180, 60, 50}}},
        {"row, controlled and expanded",
         {400, 100},
         {{20, 20}, {20, 20}, {20, 20}},
         [](GameObject& go) {
             auto* g = go.AddComponent<HorizontalLayoutGroup>();
             // Size control and expansion stay at the group's defaults here, and the expected
             // boxes rely on both: the children fill the height of 100 and share the spare width.
             g->spacing = 10;
             for (int i = 0; i < go.transform()->childCount(); ++i) {
                 go.transform()->GetChild(i)->gameObject()->AddComponent<LayoutElement>()->preferredWidth =
                     50;
             }
         },
         {{0, 0, 50 + third, 100}, {60 + third, 0, 50 + third, 100}, {120 + 2 * third, 0, 50 + third, 100}}},
        {"row, flexible child takes the rest",
         {400, 100},
         {{20, 20}, {20, 20}},
         [](GameObject& go) {
             auto* g = go.AddComponent<HorizontalLayoutGroup>();
             // Without forced expansion only the child with a flexible width grows: 400 - 100 - 50
             // leaves 250, which makes the second one 300 wide. The first keeps its height of 40
             // and is centred at (100 - 40) / 2 = 30.
             g->childForceExpandWidth = g->childForceExpandHeight = false;
             g->childAlignment = TextAnchor::MiddleLeft;
             auto* a = go.transform()->GetChild(0)->gameObject()->AddComponent<LayoutElement>();
             a->preferredWidth = 100;
             a->preferredHeight = 40;
             auto* b = go.transform()->GetChild(1)->gameObject()->AddComponent<LayoutElement>();
             b->preferredWidth = 50;
             b->flexibleWidth = 1;
             b->preferredHeight = 200;  // taller than the row: capped by it
         },
         {{0, 30, 100, 40}, {100, 0, 300, 100}}},
        {"grid, two fixed columns",
         {400, 400},
         {{1, 1}, {1, 1}, {1, 1}},
         [](GameObject& go) {
             auto* g = go.AddComponent<GridLayoutGroup>();
             g->padding = {5, 0, 5, 0};
             g->cellSize = {100, 50};
             g->spacing = {10, 5};
             g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
             // The third cell wraps to a second row at 5 + 50 + 5 = 60; the second column starts
             // at 5 + 100 + 10 = 115.
             g->constraintCount = 2;
         },
         {{5, 5, 100, 50}, {115, 5, 100, 50}, {5, 60, 100, 50}}},
        {"grid, from the upper right, column first",
         {400, 400},
         {{1, 1}, {1, 1}, {1, 1}},
         [](GameObject& go) {
             auto* g = go.AddComponent<GridLayoutGroup>();
             g->cellSize = {100, 50};
             // The corner sets the filling order within the block of cells, not where the block
             // sits. Three cells in two rows need two columns, 200 wide, and the block stays at
             // the parent's left, so the first cell is at x 100 and not at 300.
             g->startCorner = GridLayoutGroup::Corner::UpperRight;
             g->startAxis = GridLayoutGroup::Axis::Vertical;
             g->constraint = GridLayoutGroup::Constraint::FixedRowCount;
             g->constraintCount = 2;
         },
         {{100, 0, 100, 50}, {100, 50, 100, 50}, {0, 0, 100, 50}}},
        {"grid, flexible, centred",
         {350, 200},
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
         [](GameObject& go) {
             auto* g = go.AddComponent<GridLayoutGroup>();
             g->cellSize = {100, 100};
             // Three cells of 100 fit into 350, and the 50 left over is halved to 25. The fourth
             // cell starts its row at that same 25: the block is centred, not each row.
             g->childAlignment = TextAnchor::UpperCenter;
         },
         {{25, 0, 100, 100}, {125, 0, 100, 100}, {225, 0, 100, 100}, {25, 100, 100, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FramePump pump;
        GameObject* root = GameObject::Create("Root");
        auto* rt = root->AddComponent<RectTransform>();
        rt->SetSizeDelta(c.parentSize);
        std::vector<RectTransform*> children;
        for (Vector2 size : c.childSizes) children.push_back(MakeRect("Child", rt, size));
        // Must follow the creation of the children, because some cases add a LayoutElement to each
        // of them.
        c.setUp(*root);
        LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
        // Stops the test on a mismatch, as the loop below indexes expected by child.
        ASSERT_EQ(children.size(), c.expected.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE(i);
            Box b = BoxOf(children[i]);
            EXPECT_NEAR(b.x, c.expected[i].x, 0.01f);
            EXPECT_NEAR(b.top, c.expected[i].top, 0.01f);
            EXPECT_NEAR(b.width, c.expected[i].width, 0.01f);
            EXPECT_NEAR(b.height, c.expected[i].height, 0.01f);
        }
    }
}

TEST(LayoutGroups, InactiveAndIgnoredChildrenTakeNoPlace) {
    FramePump pump;
    GameObject* root = GameObject::Create("Root");
    auto* rt = root->AddComponent<RectTransform>();
    rt->SetSizeDelta({400, 400});
    Column(*root, {}, 10, TextAnchor::UpperLeft);
    RectTransform* a = MakeRect("A", rt, {50, 50});
    // Both children without a place stand between A and B, so either one, if counted, would push B
    // down by another 60.
    MakeRect("Hidden", rt, {50, 50})->gameObject()->SetActive(false);
    MakeRect("Free", rt, {50, 50})->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    RectTransform* b = MakeRect("B", rt, {50, 50});
    pump.Frame();  // the frame's layout pass
    EXPECT_FLOAT_EQ(BoxOf(a).top, 0);
    EXPECT_FLOAT_EQ(BoxOf(b).top, 60);
}

TEST(ContentSizeFitter, GrowsItsRectToTheLayoutsPreferredSize) {
    FramePump pump;
    GameObject* root = GameObject::Create("List");
    auto* rt = root->AddComponent<RectTransform>();
    rt->SetSizeDelta({200, 10});
    auto* column = Column(*root, {0, 0, 5, 5}, 10, TextAnchor::UpperLeft);
    // Row heights now come from each LayoutElement, preferred 50 and no minimum, which the MinSize
    // check at the end depends on.
    column->childControlHeight = true;
    auto* fitter = root->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 4; ++i)
        MakeRect("Row", rt, {200, 50})->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 50;

    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    // Four rows, three gaps, and a padding of 5 above and 5 below: 240.
    EXPECT_FLOAT_EQ(rt->rect().height, 4 * 50 + 3 * 10 + 10);
    EXPECT_FLOAT_EQ(rt->rect().width, 200);  // unconstrained axis untouched

    MakeRect("Row", rt, {200, 50})->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 50;
    // The added row is picked up by the ordinary frame, without a forced rebuild: 5 * 50 + 4 * 10
    // + 10 = 300.
    pump.Frame();
    EXPECT_FLOAT_EQ(rt->rect().height, 300);

    fitter->verticalFit = ContentSizeFitter::FitMode::MinSize;
    pump.Frame();
    // Five rows leave four gaps of 10 plus the padding, 50 in all.
    EXPECT_FLOAT_EQ(rt->rect().height, 4 * 10 + 10);  // rows have no minimum
}

}  // namespace
