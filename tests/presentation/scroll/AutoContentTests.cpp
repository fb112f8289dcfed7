// The recycling list: which items have views for a content position, how the live range
// follows continuous scrolling both ways, clearing, jumps, a generator swap, and the
// misuse and failure lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/scroll/VerticalAutoContent.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using namespace engine;
using testing_support::CapturingConsole;
using testing_support::FramePump;
using TivraModule::TivraConstants;
using TivraModule::VerticalAutoContent;

namespace {

// Items of the given heights; released views are kept and reused.
class Generator : public TivraModule::IAutoContentGenerator {
  public:
    explicit Generator(std::vector<float> sizes) : sizes(std::move(sizes)) {}

    // Takes a view back: its index goes into the release log before the live entry is erased,
    // because the lookup needs that entry. The view is then switched off and kept for reuse. A
    // view that never went through OnUpdateItemInfo makes the lookup throw.
    void OnRelease(RectTransform* view) override {
        ASSERT_NE(view, nullptr);
        released.push_back(indexOf.at(view));
        indexOf.erase(view);
        view->gameObject()->SetActive(false);
        free.push_back(view);
    }
    // Hands out the most recently released view first and counts only newly made ones in made. A
    // reused view is returned still switched off, since nothing here turns it on again.
    RectTransform* OnInstantiate() override {
        // Only the sign of failAt matters: 0 or more makes every call fail, whichever item is
        // being asked for.
        if (failAt >= 0) return nullptr;
        if (!free.empty()) {
            RectTransform* view = free.back();
            free.pop_back();
            return view;
        }
        ++made;
        return GameObject::Create("View")->AddComponent<RectTransform>();
    }
    // Binds a view to its item. Assigning through the map lets a reused view simply take its new
    // index.
    void OnUpdateItemInfo(std::int32_t index, RectTransform* view) override { indexOf[view] = index; }
    float GetTotalSize() override {
        float total = 0;
        for (float s : sizes) total += s;
        return total;
    }
    // An index outside the list has size 0 instead of reading past the vector.
    float GetSize(std::int32_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sizes.size()
                   ? sizes[static_cast<std::size_t>(index)]
                   : 0.0f;
    }
    // Top edge of an item, the sum of the sizes before it. With sizes 50, 60, 70, Start(2) is 110
    // and Start(3) is 180, the total; passing the item count is allowed, anything larger would
    // read past the vector.
    float Start(int index) const {
        float offset = 0;
        for (int i = 0; i < index; ++i) offset += sizes[static_cast<std::size_t>(i)];
        return offset;
    }

    std::vector<float> sizes;
    std::map<RectTransform*, int> indexOf;  // live views
    std::vector<RectTransform*> free;
    // Indices in the order they were given back; tests compare that order as well as the contents.
    std::vector<int> released;
    int made = 0;
    int failAt = -1;
};

// Fixture with one viewport, one content and one list. Make may be called again within a test: the
// pointers then mean the new set, while the earlier objects are not destroyed here.
class AutoContent : public ::testing::Test {
  protected:
    // A 400 x `viewHeight` viewport hanging from its top with the content stretched across.
    void Make(float viewHeight) {
        GameObject* viewGo = GameObject::Create("Viewport");
        viewport = viewGo->AddComponent<RectTransform>();
        viewport->SetPivot({0, 1});
        viewport->SetSizeDelta({400, viewHeight});
        content = GameObject::Create("Content", viewGo->transform())->AddComponent<RectTransform>();
        // Anchored to both top corners with no extra width, the content is as wide as the
        // viewport, 400. That is where the x of 200 expected of every view's centre comes from.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({0, 0});
        content->SetAnchoredPosition({0, 0});
        list = content->gameObject()->AddComponent<VerticalAutoContent>();
        list->viewRectArea = viewport;
    }
    // The content's pivot and the viewport's pivot are both at the top, so the local y equals the
    // distance scrolled down: y = 120 shows the content from 120 onwards.
    void ScrollTo(float y) { content->SetLocalPosition({content->localPosition().x, y, 0}); }
    std::vector<int> Live() const {
        std::vector<int> keys;
        for (const auto& [index, view] : list->createdObjects) keys.push_back(index);
        return keys;
    }
    // The live range is consecutive, its edges match the sizes, every live view shows an
    // item touching the view and every item inside the view has one, placed under its top.
    void ExpectConsistent(Generator& gen, float position, float viewHeight) {
        // Positions above the top count as 0, and the bottom is cut off at the total size. At 9800
        // in a list of 10000, a 250 view covers 9800 to 10000, not 10050.
        const float viewMin = position < 0 ? 0 : position;
        const float viewMax = std::min(gen.GetTotalSize(), viewMin + viewHeight);
        auto keys = Live();
        // A fatal assertion leaves only this helper, not the test that called it, so callers that
        // loop check HasFatalFailure themselves.
        ASSERT_FALSE(keys.empty());
        for (std::size_t i = 1; i < keys.size(); ++i) ASSERT_EQ(keys[i], keys[i - 1] + 1);
        EXPECT_FLOAT_EQ(list->displayedMin, gen.Start(keys.front()));
        // The lower edge is the start of the item after the last live one, which for the final
        // item is the total size.
        EXPECT_FLOAT_EQ(list->displayedMax, gen.Start(keys.back() + 1));
        // The generator's own book of live views must be as long as the list's, so a view dropped
        // without a release shows up here.
        EXPECT_EQ(gen.indexOf.size(), keys.size());
        for (int k : keys) {
            const float top = gen.Start(k), size = gen.GetSize(k);
            // These bounds include equality while the search below is strict. An item that only
            // touches an edge may be live but need not be: at position 100, an item covering 0 to
            // 100 passes either way.
            EXPECT_GE(top + size, viewMin) << k;
            EXPECT_LE(top, viewMax) << k;
            RectTransform* view = list->createdObjects.at(k).Get();
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(gen.indexOf.at(view), k);
            EXPECT_EQ(view->parent(), content);
            EXPECT_FLOAT_EQ(view->localPosition().x, 200);
            // Views are placed by their centre, with y pointing up. Item 1 among items of 100 has
            // its top at 100, so it sits at -100 - 50 = -150.
            EXPECT_FLOAT_EQ(view->localPosition().y, -top - size * 0.5f);
        }
        for (int k = 0; static_cast<std::size_t>(k) < gen.sizes.size(); ++k) {
            const float top = gen.Start(k), size = gen.GetSize(k);
            if (top + size > viewMin && top < viewMax) {
                EXPECT_TRUE(list->createdObjects.count(k)) << k << " at " << position;
            }
        }
    }

    FramePump pump;
    RectTransform* viewport = nullptr;
    RectTransform* content = nullptr;
    VerticalAutoContent* list = nullptr;
};

TEST_F(AutoContent, AListShorterThanTheViewMakesEveryViewAndStops) {
    Make(250);
    Generator gen({50, 60, 70});
    EXPECT_EQ(list->SetGenerator(&gen), TivraConstants::Success);
    EXPECT_EQ(content->sizeDelta(), Vector2(0, 180));
    // Three views fill the whole list of 180 without reaching the view's bottom at 250; the extra
    // frames show that nothing is asked for beyond the last item.
    pump.Frames(5);
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(list->displayedMax, 180);
    EXPECT_EQ(gen.made, 3);
    ExpectConsistent(gen, 0, 250);
}

TEST_F(AutoContent, TheViewsFollowTheContentPosition) {
    struct Case {
        float position;
        std::vector<int> live;
        float min, max;
    };
    // The last row keeps item 0, which ends at 100, just below the view's top at 99, and adds item
    // 3, which starts at 300, above the bottom at 349.
    const Case cases[] = {
        {0, {0, 1, 2}, 0, 300},
        {120, {1, 2, 3}, 100, 400},  // item 0 ends at 100 < 120, item 3 starts at 300 < 370
        {-50, {0, 1, 2}, 0, 300},    // above the top counts as the top
        {99, {0, 1, 2, 3}, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Make(250);
        Generator gen(std::vector<float>(10, 100));
        list->SetGenerator(&gen);
        // Fills items 0 to 2 from the top first, so each case is a move from a live range and not
        // a first build.
        pump.Frame();
        ScrollTo(c.position);
        pump.Frame();
        EXPECT_EQ(Live(), c.live);
        EXPECT_FLOAT_EQ(list->displayedMin, c.min);
        EXPECT_FLOAT_EQ(list->displayedMax, c.max);
        ExpectConsistent(gen, c.position, 250);
        // The list holds a pointer to the generator, which dies at the end of this pass, while the
        // list itself is still there when later passes pump frames.
        list->SetGenerator(nullptr);
    }
}

TEST_F(AutoContent, SlowScrollingReleasesAndAddsViewsAtTheEdges) {
    Make(250);
    std::vector<float> sizes;
    // Uneven heights between 40 and 129, the first being 40, 77, 114 and 61. Both scroll steps
    // below are smaller than 40, so a frame crosses at most one item boundary at each edge of the
    // view.
    for (int i = 0; i < 40; ++i) sizes.push_back(40.0f + static_cast<float>((i * 37) % 90));
    Generator gen(sizes);
    list->SetGenerator(&gen);
    CapturingConsole console;
    pump.Frame();
    const float end = gen.GetTotalSize() - 250;
    float y = 0;
    for (; y < end; y += 7.3f) {
        ScrollTo(y);
        pump.Frame();
        ExpectConsistent(gen, y, 250);
        if (HasFatalFailure()) return;
    }
    // Starts from the first position at or past the end, where the view is cut off at the total
    // size, and runs on above the top to cover the clamping at 0.
    for (; y > -20; y -= 11.1f) {
        ScrollTo(y);
        pump.Frame();
        ExpectConsistent(gen, y, 250);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(console.Count(LogType::Error) + console.Count(LogType::Warning), 0u);
    // Even if all items were only 40 high, no more than eight could touch a view of 250 at once,
    // so a count near 40 would mean that released views are not coming back.
    EXPECT_LE(gen.made, 10);  // views are reused, not made per item

    // The exact moments: items of 100, view 250 from 0 (items 0..2, max 300).
    Make(250);
    Generator even(std::vector<float>(10, 100));
    list->SetGenerator(&even);
    pump.Frame();
    ScrollTo(50);  // view 50..300: item 3 starts at 300, not past the view's bottom yet
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
    ScrollTo(50.5f);
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3}));
    ScrollTo(100);  // item 0 ends exactly at the view's top: kept
    pump.Frame();
    EXPECT_EQ(Live().front(), 0);
    ScrollTo(100.5f);
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(even.released, std::vector<int>{0});
}

TEST_F(AutoContent, ClearCellsReleasesEverythingAndStartsAgainFromTheTop) {
    Make(250);
    Generator gen(std::vector<float>(10, 100));
    list->SetGenerator(&gen);
    pump.Frame();
    ScrollTo(120);
    pump.Frame();
    // No frame runs after this move, so the live range is still 1 to 3 when the cells are cleared,
    // although the content is already back at the top.
    ScrollTo(0);
    // Drops the release of item 0 caused by scrolling to 120, leaving only what ClearCells gives
    // back.
    gen.released.clear();
    EXPECT_EQ(list->ClearCells(), TivraConstants::Success);
    EXPECT_EQ(gen.released, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(list->createdObjects.empty());
    EXPECT_EQ(list->displayedMin, 0);
    EXPECT_EQ(list->displayedMax, 0);
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));

    // While editing it changes nothing.
    Application::SetPlaying(false);
    list->ClearCells();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(list->displayedMax, 300);
    // The flag is set through a static call and is not part of this fixture, so the test puts it
    // back.
    Application::SetPlaying(true);
}

TEST_F(AutoContent, AJumpPastTheLiveRangeStartsAgainAtTheView) {
    Make(250);
    Generator gen(std::vector<float>(100, 100));
    list->SetGenerator(&gen);
    CapturingConsole console;
    pump.Frame();
    // One list goes through all rows in order, so each row starts from the range the previous one
    // left. The step from 5000 to 5060 overlaps the live range and extends it; the others leave it
    // entirely.
    const std::pair<float, std::vector<int>> jumps[] = {
        {5000, {50, 51, 52}},      // item 49 ends at the view's top: the range starts at 50
        {5060, {50, 51, 52, 53}},  // item 53 starts at 5300, inside
        {0, {0, 1, 2}},
        {9800, {98, 99}},  // the end: the view stops at the total size
        {20000, {}},       // past the end: nothing to show
        {150, {1, 2, 3}},  // item 4 starts at the view's bottom
    };
    for (const auto& [position, live] : jumps) {
        SCOPED_TRACE(position);
        ScrollTo(position);
        pump.Frame();
        EXPECT_EQ(Live(), live);
        // The consistency check requires at least one live view, so the row past the end is
        // covered only by the count below.
        if (!live.empty()) ExpectConsistent(gen, position, 250);
        EXPECT_EQ(gen.indexOf.size(), live.size());  // every other view went back
    }
    EXPECT_EQ(console.Count(LogType::Error) + console.Count(LogType::Warning), 0u);
}

TEST_F(AutoContent, ANewGeneratorTakesOverAfterTheOldOneGotItsViewsBack) {
    Make(250);
    Generator first(std::vector<float>(10, 100));
    Generator second(std::vector<float>(3, 50));
    list->SetGenerator(&first);
    pump.Frame();
    list->SetGenerator(&second);
    // The views go back during the swap itself, before any frame runs, and to the generator that
    // made them.
    EXPECT_EQ(first.released, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(second.released.empty());
    EXPECT_EQ(list->Generator(), &second);
    EXPECT_EQ(content->sizeDelta(), Vector2(0, 150));
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(second.indexOf.size(), 3u);

    list->SetGenerator(nullptr);
    EXPECT_EQ(second.released, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(content->sizeDelta(), Vector2(0, 0));
    pump.Frames(2);  // no generator: nothing happens
    EXPECT_TRUE(list->createdObjects.empty());
}

TEST_F(AutoContent, MisuseOfTheSingleStepsIsWrittenToTheConsole) {
    Make(250);
    Generator gen(std::vector<float>(10, 100));
    list->SetGenerator(&gen);
    CapturingConsole console;
    // No frame has run yet, so the list is empty and all three steps are refused with a logged
    // error, leaving both edges at 0.
    list->NewItemAtStart(250);
    list->DeleteItemAtEnd();
    list->DeleteItemAtStart();
    EXPECT_EQ(console.Messages(LogType::Error),
              (std::vector<std::string>{"EmptyList Require Added Last.", "EmptyList Cannot Delete.",
                                        "EmptyList Cannot Delete."}));
    EXPECT_EQ(list->displayedMin, 0);
    EXPECT_EQ(list->displayedMax, 0);
    pump.Frame();
    console.Clear();
    // The first live item is now 0 and nothing comes before it, so the step is refused even though
    // the list is not empty.
    list->NewItemAtStart(250);
    EXPECT_EQ(console.Messages(LogType::Error),
              std::vector<std::string>{"Inserting Previous Zero is banned."});
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->displayedMin, 0);
}

TEST_F(AutoContent, FailuresEndTheFrameAndAreLoggedThenTheNextFrameRetries) {
    Make(250);
    // No generator: the single step fails.
    try {
        list->CreateItem(0, 0);
        ADD_FAILURE() << "no failure";
    } catch (const TivraModule::TivraException& e) {
        EXPECT_EQ(e.Message(), "Generator is null");
    }

    Generator gen(std::vector<float>(10, 100));
    list->SetGenerator(&gen);
    CapturingConsole console;
    gen.failAt = 0;
    // The failure does not escape from the frame; it arrives as a console message. The failed item
    // leaves no entry and the edge stays at 0, which lets the next frame start over from item 0.
    pump.Frame();
    EXPECT_TRUE(console.Contains("Cannot Instantiate: 0"));
    EXPECT_TRUE(list->createdObjects.empty());
    EXPECT_EQ(list->displayedMax, 0);
    gen.failAt = -1;
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));

    // An item of no height cannot move the edge: the frame stops there, the next goes on.
    Make(250);
    // Item 0 moves the edge to 100 and item 1 leaves it there, which stops the frame with item 1
    // already live. The next frame goes on with item 2 to 200 and item 3 to 300, past the view's
    // bottom at 250.
    Generator flat({100, 0, 100, 100});
    list->SetGenerator(&flat);
    console.Clear();
    pump.Frame();
    EXPECT_TRUE(console.Contains("displayedMax Must Increase: 100"));
    EXPECT_EQ(Live(), (std::vector<int>{0, 1}));
    pump.Frame();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
