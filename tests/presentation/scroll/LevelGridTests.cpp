// The level grid: pages of rows of columns with a level cell in each, reused on the next
// build, every cell (hidden ones too) reported to the listener, and the empty cases.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/scroll/HorizontalScrollSnap.h"
#include "presentation/scroll/ScrollLevelGrid.h"
#include "presentation/scroll/ScrollModule.h"
#include "presentation/scroll/VerticalAutoContent.h"
#include "tests/support/FramePump.h"

using namespace engine;
using testing_support::FramePump;
using TivraModule::HorizontalScrollSnap;
using TivraModule::ScrollLevelGrid;

namespace {

// Records the grid's callbacks in call order. It is a component as well as a listener because the
// grid is given a game object as its event target, not an interface pointer.
class GridListener : public Behaviour, public TivraModule::IScrollLevelGrid {
  public:
    std::vector<std::pair<int, RectTransform*>> pages;
    std::vector<std::tuple<int, int, RectTransform*>> levels;
    void OnUpdatePage(std::int32_t page, RectTransform* target) override { pages.emplace_back(page, target); }
    void OnUpdateLevel(std::int32_t page, std::int32_t level, RectTransform* target) override {
        levels.emplace_back(page, level, target);
    }
    // Forgets the calls so far, so that a test can count those of a single rebuild.
    void Clear() {
        pages.clear();
        levels.clear();
    }
};

class LevelGrid : public ::testing::Test {
  protected:
    // Builds a canvas holding the scroll view, its content and the level template, with the
    // listener outside the canvas. The scroll view's 600 x 400 matters: without a page template,
    // pages take that size.
    LevelGrid() {
        GameObject* canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<RectTransform>();
        canvasGo->AddComponent<Canvas>();
        GameObject* go = GameObject::Create("Levels", canvasGo->transform());
        go->AddComponent<RectTransform>()->SetSizeDelta({600, 400});
        auto* scroll = go->AddComponent<ScrollRect>();
        content = GameObject::Create("Content", go->transform())->AddComponent<RectTransform>();
        // The scroll view gets its content before the pager and the grid are added to the same
        // object.
        scroll->SetContent(content);
        snap = go->AddComponent<HorizontalScrollSnap>();
        grid = go->AddComponent<ScrollLevelGrid>();
        GameObject* listenerGo = GameObject::Create("Listener");
        listener = listenerGo->AddComponent<GridListener>();
        grid->SetEventListener(listenerGo);
        GameObject* templateGo = GameObject::Create("LevelCell", canvasGo->transform());
        // The template itself stays hidden, yet the cells copied from it must come out active,
        // which the first test checks.
        templateGo->SetActive(false);
        level = templateGo->AddComponent<RectTransform>();
        level->SetSizeDelta({80, 80});
        // A child on the template shows whether a cell is a copy of the whole hierarchy or only of
        // its root.
        GameObject::Create("Star", templateGo->transform())->AddComponent<RectTransform>();
        grid->SetLevelTemplate(level);
        // Two frames run before each test body, so tests work with components that have already
        // been through the frame loop.
        pump.Frames(2);
    }

    // Lists direct children in sibling order, hidden ones included, which the reuse checks depend
    // on.
    static std::vector<Transform*> Children(Transform* t) {
        std::vector<Transform*> out;
        for (int i = 0; i < t->childCount(); ++i) out.push_back(t->GetChild(i));
        return out;
    }
    // Counts children by their own flag, not by visibility in the hierarchy, so columns can still
    // be counted inside a hidden row.
    static int ActiveChildren(Transform* t) {
        int n = 0;
        for (Transform* c : Children(t)) n += c->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }

    FramePump pump;
    RectTransform* content = nullptr;
    RectTransform* level = nullptr;
    HorizontalScrollSnap* snap = nullptr;
    ScrollLevelGrid* grid = nullptr;
    GridListener* listener = nullptr;
};

TEST_F(LevelGrid, ABuildMakesNamedPagesRowsAndColumnsWithALevelInEach) {
    // The arguments are pages, columns, rows: 3 pages of 5 rows with 4 columns each, 60 cells in
    // all.
    grid->Rebuild(3, 4, 5);
    auto pages = grid->pages();
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        RectTransform* page = pages[static_cast<std::size_t>(p)];
        EXPECT_EQ(page->GetName(), "Page " + std::to_string(p));
        EXPECT_EQ(page->parent(), content);
        EXPECT_TRUE(page->gameObject()->activeSelf());
        EXPECT_EQ(page->sizeDelta(), Vector2(600, 400));  // the grid's own size
        auto* column = page->GetComponent<VerticalLayoutGroup>();
        ASSERT_NE(column, nullptr);
        EXPECT_TRUE(column->childControlWidth && column->childControlHeight);
        auto rows = Children(page);
        ASSERT_EQ(rows.size(), 5u);
        for (int r = 0; r < 5; ++r) {
            Transform* row = rows[static_cast<std::size_t>(r)];
            EXPECT_EQ(row->GetName(), "Row " + std::to_string(r));
            EXPECT_NE(row->GetComponent<HorizontalLayoutGroup>(), nullptr);
            auto cols = Children(row);
            ASSERT_EQ(cols.size(), 4u);
            for (int c = 0; c < 4; ++c) {
                Transform* col = cols[static_cast<std::size_t>(c)];
                EXPECT_EQ(col->GetName(), "Col " + std::to_string(c));
                EXPECT_TRUE(col->gameObject()->activeSelf());
                // A column holds exactly one level cell, and the cell sits centred in it through
                // the anchors and pivot checked below.
                ASSERT_EQ(col->childCount(), 1);
                auto* cell = dynamic_cast<RectTransform*>(col->GetChild(0));
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->GetName(), "Level");
                EXPECT_TRUE(cell->gameObject()->activeInHierarchy());
                EXPECT_EQ(cell->anchorMin(), Vector2(0.5f, 0.5f));
                EXPECT_EQ(cell->pivot(), Vector2(0.5f, 0.5f));
                EXPECT_EQ(cell->anchoredPosition(), Vector2(0, 0));
                EXPECT_EQ(cell->childCount(), 1);  // the template's own child came along
            }
        }
    }
    // Every page and cell reported, the level index counting within the page.
    ASSERT_EQ(listener->pages.size(), 3u);
    ASSERT_EQ(listener->levels.size(), 60u);
    // Pages come in order, and within a page the cells come row by row. Call 27 is page 27 / 20 =
    // 1 and index 7, which is row 1, column 3.
    for (int i = 0; i < 60; ++i) {
        auto [page, index, target] = listener->levels[static_cast<std::size_t>(i)];
        EXPECT_EQ(page, i / 20);
        EXPECT_EQ(index, i % 20);  // r * 4 + c
        EXPECT_EQ(target->GetName(), "Level");
    }
    // The pager took the pages as its items.
    const std::vector<RectTransform*> expected(pages.begin(), pages.end());
    // Compares the pointers and their order, so the pager must hold these very pages and not
    // copies.
    EXPECT_EQ(snap->items(), expected);
}

TEST_F(LevelGrid, ASmallerBuildReusesAndHidesAndStillReportsHiddenCells) {
    grid->Rebuild(3, 4, 5);
    // Keeps the page pointers of the large build, so that reuse can be told apart from pages that
    // merely look the same.
    auto first = grid->pages();
    listener->Clear();
    grid->Rebuild(2, 3, 3);
    auto pages = grid->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], first[0]);
    EXPECT_EQ(pages[1], first[1]);
    EXPECT_FALSE(first[2]->gameObject()->activeSelf());
    // The third page is hidden but stays in the pool, while pages() lists only the two in use.
    EXPECT_EQ(grid->pagePool().size(), 3u);
    for (RectTransform* page : pages) {
        // Rows and columns are pooled too: each page keeps its 5 rows of 4 columns and only
        // switches off what the 3 x 3 build does not need.
        ASSERT_EQ(page->childCount(), 5);
        EXPECT_EQ(ActiveChildren(page), 3);
        // Hidden rows are included here, so their columns are switched to the new width as well.
        for (Transform* row : Children(page)) {
            ASSERT_EQ(row->childCount(), 4);
            EXPECT_EQ(ActiveChildren(row), 3);
            EXPECT_FALSE(row->GetChild(3)->gameObject()->activeSelf());
        }
    }
    ASSERT_EQ(listener->pages.size(), 2u);
    ASSERT_EQ(listener->levels.size(), 40u);  // 5 x 4 cells per page, hidden ones too
    for (int i = 0; i < 40; ++i) {
        auto [page, index, target] = listener->levels[static_cast<std::size_t>(i)];
        // Positions follow the pooled 5 x 4 cells, but the index uses the new width of 3. Call 27
        // is row 1, column 3, giving 1 * 3 + 3 = 6, the same index as the visible cell in row 2,
        // column 0. A reported index is therefore not unique once hidden cells exist.
        const int r = (i % 20) / 4, c = i % 4;
        EXPECT_EQ(page, i / 20);
        EXPECT_EQ(index, r * 3 + c);
        EXPECT_NE(target, nullptr);
    }
    // The pager receives only the pages in use, not the hidden one in the pool.
    EXPECT_EQ(snap->items().size(), 2u);

    // Growing again takes the hidden page back before making a new one.
    grid->Rebuild(4, 4, 5);
    EXPECT_EQ(grid->pages()[2], first[2]);
    EXPECT_EQ(grid->pages()[3]->GetName(), "Page 3");
    // The two rows hidden by the smaller build are switched on again.
    EXPECT_EQ(ActiveChildren(grid->pages()[0]), 5);
}

TEST_F(LevelGrid, NoColumnsNoRowsOrNoTemplateLeaveTheGridEmpty) {
    struct Case {
        const char* name;
        int pages, cols, rows;
        bool withTemplate;
    };
    const Case cases[] = {
        {"no columns", 2, 0, 3, true},
        {"no rows", 2, 3, 0, true},
        {"no template", 2, 3, 3, false},
        {"negative counts", -2, -3, -3, true},
    };
    // Puts one visible page into the pool first, so each case has something to hide and the check
    // on pagePool()[0] has an element to read.
    grid->Rebuild(1, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, because the case without a template would otherwise leave the
        // following one without it too.
        grid->SetLevelTemplate(c.withTemplate ? level : nullptr);
        listener->Clear();
        grid->Rebuild(c.pages, c.cols, c.rows);
        EXPECT_TRUE(grid->pages().empty());
        EXPECT_TRUE(listener->pages.empty());
        EXPECT_TRUE(listener->levels.empty());
        // An empty build hides the pooled page but does not remove it.
        EXPECT_FALSE(grid->pagePool()[0]->gameObject()->activeSelf());
        // Negative counts must not be readable afterwards: the getters return 0 or more even after
        // a build with -2, -3, -3.
        EXPECT_GE(grid->PageCount(), 0);
        EXPECT_GE(grid->Width(), 0);
        EXPECT_GE(grid->Height(), 0);
    }
}

TEST_F(LevelGrid, SettersRebuildOnlyWhileEditingWhereOldPagesAreDestroyed) {
    grid->Rebuild(2, 2, 2);
    grid->SetPageCount(4);  // playing: stored only
    EXPECT_EQ(grid->PageCount(), 4);
    EXPECT_EQ(grid->pages().size(), 2u);

    Application::SetPlaying(false);
    listener->Clear();
    // While editing, the setter rebuilds at once, with no call to Rebuild.
    grid->SetPageCount(3);
    EXPECT_EQ(grid->pages().size(), 3u);
    EXPECT_EQ(grid->pagePool().size(), 3u);  // the two old pages went
    // Counted without running a frame, so the old pages must already be detached from the content
    // when the setter returns.
    EXPECT_EQ(content->childCount(), 3);
    EXPECT_TRUE(listener->levels.empty());  // nothing is reported while editing
    grid->SetWidth(-5);
    // A width of -5 is stored as 0, and without columns the grid is empty. Here its pages are
    // removed from the content, where playing would only hide them.
    EXPECT_EQ(grid->Width(), 0);
    EXPECT_TRUE(grid->pages().empty());
    EXPECT_EQ(content->childCount(), 0);
    // Playing is switched on again because the flag is set through a static call and does not
    // belong to the fixture.
    Application::SetPlaying(true);
}

TEST_F(LevelGrid, APageTemplateGivesThePagesTheirSize) {
    // Two levels above the content is the canvas, so the template lies outside the content and
    // cannot be mistaken for a page.
    GameObject* pageGo = GameObject::Create("PageTemplate", content->parent()->parent());
    pageGo->SetActive(false);
    auto* page = pageGo->AddComponent<RectTransform>();
    page->SetSizeDelta({500, 300});
    grid->SetPageTemplate(page);
    // The template's size replaces the 600 x 400 of the grid's own rectangle.
    EXPECT_EQ(grid->PageSize(), Vector2(500, 300));
    grid->Rebuild(2, 2, 2);
    for (RectTransform* made : grid->pages()) {
        EXPECT_EQ(made->sizeDelta(), Vector2(500, 300));
        EXPECT_TRUE(made->gameObject()->activeSelf());
        // The template has no layout group, so the grid has to add one to each page made from it.
        EXPECT_NE(made->GetComponent<VerticalLayoutGroup>(), nullptr);
    }
    EXPECT_EQ(grid->pages()[1]->GetName(), "Page 1");
}

}  // namespace

namespace {

// A whole screen as data. References are paths from the screen's root, such as Levels/Content, and
// may name an object that appears later in the text. The listener here is a bare object with no
// component, so only the reference to it can be checked, not any callbacks.
constexpr const char* kScrollScreen = R"json({
  "name": "ScrollScreen",
  "transform": {"type": "RectTransform", "sizeDelta": [720, 1280]},
  "children": [
    {"name": "Listener", "transform": {"type": "RectTransform"}},
    {"name": "LevelCell", "active": false, "transform": {"type": "RectTransform", "sizeDelta": [90, 90]},
     "components": [{"type": "Image"}]},
    {"name": "Levels", "transform": {"type": "RectTransform", "sizeDelta": [600, 400]},
     "components": [
       {"type": "ScrollRect", "properties": {"content": {"$ref": "Levels/Content"}, "vertical": false}},
       {"type": "HorizontalScrollSnap",
        "properties": {"eventListener": {"$ref": "Listener"}, "itemIndicatorAlign": "BOTTOM",
                       "indicatorInterval": 12, "indicatorOffset": -30, "useScreenSpacing": true,
                       "snapSpeed": 0.25, "useSwipeBySpeed": false, "swipeThresholdTime": 0.3,
                       "swipeSensitivity": 0.5}},
       {"type": "ScrollLevelGrid",
        "properties": {"eventListener": {"$ref": "Listener"}, "levelTemplate": {"$ref": "LevelCell"},
                       "pageCount": 2, "width": 3, "height": 2}}],
     "children": [{"name": "Content", "transform": {"type": "RectTransform"}}]},
    {"name": "List", "transform": {"type": "RectTransform", "sizeDelta": [400, 300]},
     "children": [{"name": "Content", "transform": {"type": "RectTransform"},
                   "components": [{"type": "VerticalAutoContent",
                                   "properties": {"viewRectArea": {"$ref": "List"}}}]}]}
  ]
})json";

TEST(ScrollTemplates, ScreenTemplatesNameTheComponentsAndTheirSettings) {
    FramePump pump;
    // The screen names the scroll components by type, so the module is installed before that
    // template is registered and instantiated.
    TivraModule::ScrollViewsModule::Install();
    ASSERT_TRUE(TemplateRegistry::RegisterTemplate("ScrollScreen", kScrollScreen));
    GameObject* screen = Instantiate("ScrollScreen");
    ASSERT_NE(screen, nullptr);
    Transform* levels = screen->transform()->Find("Levels");
    auto* snap = levels->GetComponent<HorizontalScrollSnap>();
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->EventListener(), screen->transform()->Find("Listener")->gameObject());
    EXPECT_EQ(snap->ItemIndicatorAlign(), HorizontalScrollSnap::ITEM_INDICATOR_ALIGN::BOTTOM);
    EXPECT_FLOAT_EQ(snap->IndicatorInterval(), 12);
    EXPECT_FLOAT_EQ(snap->IndicatorOffset(), -30);
    EXPECT_TRUE(snap->UseScreenSpacing());
    EXPECT_FLOAT_EQ(snap->SnapSpeed(), 0.25f);
    EXPECT_FALSE(snap->UseSwipeBySpeed());
    EXPECT_FLOAT_EQ(snap->SwipeThresholdTime(), 0.3f);
    EXPECT_FLOAT_EQ(snap->SwipeSensitivity(), 0.5f);
    auto* grid = levels->GetComponent<ScrollLevelGrid>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->PageCount(), 2);
    EXPECT_EQ(grid->Width(), 3);
    EXPECT_EQ(grid->Height(), 2);
    EXPECT_EQ(grid->LevelTemplate()->GetName(), "LevelCell");
    auto* list = screen->transform()->Find("List/Content")->GetComponent<TivraModule::VerticalAutoContent>();
    ASSERT_NE(list, nullptr);
    // The list sits on the content, and its view area refers upwards to its own parent.
    EXPECT_EQ(list->viewRectArea.Get(), screen->transform()->Find("List"));

    // The template-made cell (with its image) is what the grid copies.
    EXPECT_EQ(grid->Rebuild(), TivraModule::TivraConstants::Success);
    ASSERT_EQ(grid->pages().size(), 2u);
    // Follows page 1, row 1, column 2 to its level, the last cell of the build, so a grid that is
    // too small in any direction fails here.
    Transform* cell = grid->pages()[1]->GetChild(1)->GetChild(2)->GetChild(0);
    EXPECT_EQ(cell->GetName(), "Level");
    EXPECT_NE(cell->GetComponent<Image>(), nullptr);
    // The pager's items are checked again after two more frames, so its own updates must leave
    // both pages in place.
    pump.Frames(2);
    EXPECT_EQ(snap->items().size(), 2u);
}

}  // namespace
