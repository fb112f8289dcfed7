// The snapping pager: which item a drag, a swipe or a page call ends on, how the content
// glides there, what is announced and in which order, the paddings and the icon row.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/scroll/HorizontalScrollSnap.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using testing_support::CapturingConsole;
using testing_support::FramePump;
using testing_support::InputDriver;
using TivraModule::HorizontalScrollSnap;
using TivraModule::TivraConstants;
using Align = HorizontalScrollSnap::ITEM_INDICATOR_ALIGN;

namespace {

// Logs both listener calls into a shared log.
class SnapListener : public Behaviour, public TivraModule::IScrollSnap {
  public:
    // Null drops the OnChangeItem calls. The fixture points it at the same log its event callback
    // writes to, so one list shows which of the two came first.
    std::vector<std::string>* log = nullptr;
    std::vector<RectTransform*> updated;
    void OnChangeItem(std::int32_t index, RectTransform*) override {
        if (log != nullptr) log->push_back("listener " + std::to_string(index));
    }
    void OnUpdateItem(std::int32_t index, RectTransform* item) override {
        // Takes only the next index in sequence. A report out of order is dropped and leaves the
        // list short, and a second refresh adds nothing until the list is cleared, because its
        // index 0 no longer equals the size.
        if (static_cast<std::size_t>(index) == updated.size()) updated.push_back(item);
    }
};

std::shared_ptr<Sprite> MakeSprite(int w, int h) {
    return Sprite::Create(std::make_shared<Texture2D>(w, h), 100.0f);
}

class Pager : public ::testing::Test {
  protected:
    // A 300 x 200 pager at the screen centre over `widths.size()` items, laid out by the
    // pager's first refresh (after the first frame) and placed in the frame after.
    void Make(std::vector<float> widths = {300, 300, 300, 300}, bool activate = true) {
        // Builds the scene from the canvas down. The pager object stays inactive while its parts
        // are attached, so with `activate` false a test can still change settings that must be in
        // place before the first refresh.
        canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<RectTransform>();
        canvasGo->AddComponent<Canvas>();
        canvasGo->AddComponent<GraphicRaycaster>();
        GameObject* go = GameObject::Create("Pager", canvasGo->transform());
        go->SetActive(false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({300, 200});
        rt->SetPosition({360, 640, 0});
        go->AddComponent<Image>()->SetColor(Color::clear());
        scroll = go->AddComponent<ScrollRect>();
        scroll->vertical = false;
        GameObject* contentGo = GameObject::Create("Content", go->transform());
        content = contentGo->AddComponent<RectTransform>();
        scroll->SetContent(content);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            auto* item = GameObject::Create("Item " + std::to_string(i), contentGo->transform())
                             ->AddComponent<RectTransform>();
            item->SetSizeDelta({widths[i], 200});
            // Make appends and never empties this list, so a test that builds several pagers has
            // to clear it, and destroy the old canvas, before the next call.
            items.push_back(item);
        }
        GameObject* listenerGo = GameObject::Create("Listener");
        listener = listenerGo->AddComponent<SnapListener>();
        listener->log = &log;
        snap = go->AddComponent<HorizontalScrollSnap>();
        snap->SetEventListener(listenerGo);
        // Shares the log with the listener. The prefixes "event" and "listener" tell the two
        // routes apart, so the tests can check their order as well as the indices.
        snap->OnChangeItem().Add(
            [this](std::int32_t index, RectTransform*) { log.push_back("event " + std::to_string(index)); });
        if (!activate) return;
        go->SetActive(true);
        pump.Frames(2);
    }

    float ContentX() const { return content->anchoredPosition().x; }
    void SetContentX(float x) { content->SetAnchoredPosition({x, 0}); }
    // Content position that centres item i (items of 300 at padding 0).
    static float Centre(int i) { return -300.0f * static_cast<float>(i); }
    void Settle() {
        // The pager drops its target on arrival, so a null target means that the glide is over.
        // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on and fails on
        // its own checks.
        ASSERT_TRUE(pump.Until([&] { return snap->TargetItem() == nullptr; }, 600));
    }

    PointerEventData Pointer(float x) {
        // The height 640 is the middle of the pager, so only x matters. The tests give this data
        // straight to the pager's handlers, with no raycast and no ScrollRect involved.
        PointerEventData data;
        data.position = {x, 640};
        return data;
    }

    FramePump pump;
    GameObject* canvasGo = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<RectTransform*> items;
    SnapListener* listener = nullptr;
    HorizontalScrollSnap* snap = nullptr;
    std::vector<std::string> log;
};

TEST_F(Pager, RefreshConfiguresTheViewAndReportsActiveItemsInOrder) {
    Make();
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Unrestricted);
    EXPECT_FALSE(scroll->inertia);
    // With the pivot on the left edge, the anchored x is where the content begins: 0 shows item 0,
    // and each further 300 to the left shows the next item.
    EXPECT_EQ(content->pivot(), Vector2(0, 0.5f));
    EXPECT_EQ(content->anchorMax(), Vector2(0, 1));
    auto* fitter = content->GetComponent<ContentSizeFitter>();
    ASSERT_NE(fitter, nullptr);
    EXPECT_EQ(fitter->horizontalFit, ContentSizeFitter::FitMode::MinSize);
    EXPECT_EQ(snap->items(), items);
    EXPECT_EQ(listener->updated, items);
    // Four items of 300 and nothing else: an item as wide as the view needs no padding, and the
    // spacing is 0.
    EXPECT_FLOAT_EQ(content->rect().width, 1200);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(items[0]->anchoredPosition().x - items[i]->anchoredPosition().x, Centre(i));

    // A hidden child is no item; a refresh takes the change.
    items[1]->gameObject()->SetActive(false);
    // Without this the next refresh could not be seen, because the listener would still wait for
    // index 4.
    listener->updated.clear();
    EXPECT_EQ(snap->Refresh(), TivraConstants::Success);
    // The reported indices count the active items, not the children: items 0, 2 and 3 arrive as 0,
    // 1 and 2. With child numbers the listener would have dropped the last two.
    const std::vector<RectTransform*> expected{items[0], items[2], items[3]};
    EXPECT_EQ(snap->items(), expected);
    EXPECT_EQ(listener->updated, expected);
}

TEST_F(Pager, PaddingsCentreTheFirstAndLastItemTruncatedTowardZero) {
    struct Case {
        float first, last;
        bool screenSpacing;
        int left, right;
        float spacing;
    };
    // Each side gets half of what the item leaves free in the 300 wide view. A first item of 201
    // leaves 99, so 49.5 becomes 49; one of 401 gives -50.5, which becomes -50 and not -51. With
    // screen spacing on, the gap between items equals the left padding.
    const Case cases[] = {
        {200, 250, false, 50, 25, 0},
        {201, 250.6f, false, 49, 24, 0},
        {401, 300, true, -50, 0, -50},  // wider than the view: toward zero
        {100, 100, true, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Built inactive, because the spacing choice has to be set before the first refresh
        // computes the layout.
        Make({c.first, 300, c.last}, false);
        snap->SetUseScreenSpacing(c.screenSpacing);
        snap->gameObject()->SetActive(true);
        pump.Frames(2);
        auto* group = content->GetComponent<HorizontalLayoutGroup>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->padding.left, c.left);
        EXPECT_EQ(group->padding.right, c.right);
        EXPECT_FLOAT_EQ(group->spacing, c.spacing);
        EXPECT_EQ(group->childAlignment, TextAnchor::MiddleLeft);
        // The group places the items but leaves their widths alone, which the mixed widths in the
        // table depend on.
        EXPECT_FALSE(group->childControlWidth);
        DestroyImmediate(canvasGo);
        items.clear();
    }
}

TEST_F(Pager, AChangeIsAnnouncedOnlyWhenTheIndexChangesEventFirst) {
    Make();
    // The first snap to item 0 after start announces nothing.
    snap->OnBeginDrag(*std::make_unique<PointerEventData>(Pointer(360)));
    pump.Frames(20);
    // 40 units off item 0 and 260 off item 1, so with swipes switched off the release has to
    // choose item 0 again.
    SetContentX(-40);
    snap->SetUseSwipeBySpeed(false);
    // Dereferencing the unique_ptr yields an lvalue, which a non-const reference parameter needs
    // and a plain Pointer(320) would not give. The data lives until the end of the statement.
    snap->OnEndDrag(*std::make_unique<PointerEventData>(Pointer(320)));
    EXPECT_EQ(snap->TargetItem(), items[0]);
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), 0);
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(snap->Move(2, false), TivraConstants::Success);
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), Centre(2));
    EXPECT_EQ(snap->lastIndex, 2);
    // Back to item 0 is announced.
    EXPECT_EQ(snap->Move(0, true), TivraConstants::Success);
    EXPECT_FLOAT_EQ(ContentX(), 0);
    // The glide and the instant move are announced alike, once each, with the event ahead of the
    // listener. The drag back to item 0 has left no entry.
    const std::vector<std::string> expected{"event 2", "listener 2", "event 0", "listener 0"};
    EXPECT_EQ(log, expected);
    // An instant move places the content at once but keeps its target. The next frame finds the
    // content in place and clears it.
    pump.Frame();
    EXPECT_EQ(snap->TargetItem(), nullptr);  // arrived at once
}

TEST_F(Pager, PagingPastEitherEndKeepsTheItemAndAnnouncesNothing) {
    Make();
    snap->Move(3, true);
    pump.Frame();
    // Drops the announcement of the jump to item 3, which was a real change.
    log.clear();
    // A page call at the end still succeeds and takes the last item as its target again, which is
    // what pulls the nudged content back below.
    EXPECT_EQ(snap->Next(false), TivraConstants::Success);
    EXPECT_EQ(snap->TargetItem(), items[3]);
    SetContentX(Centre(3) + 60);  // nudged off; it settles back on the last item
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), Centre(3));

    snap->Move(0, true);
    pump.Frame();
    log.clear();
    EXPECT_EQ(snap->Prev(false), TivraConstants::Success);
    EXPECT_EQ(snap->TargetItem(), items[0]);
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), 0);
    EXPECT_TRUE(log.empty());

    // One step either way from the middle.
    snap->Move(1, true);
    pump.Frame();
    snap->Next(false);
    EXPECT_EQ(snap->TargetItem(), items[2]);
    // The content has not moved since Next, as no frame has run, yet Prev leads to item 1 and not
    // to item 0. Steps therefore count from the item chosen last, not from where the content
    // stands.
    snap->Prev(true);
    EXPECT_EQ(snap->TargetItem(), items[1]);
    EXPECT_FLOAT_EQ(ContentX(), Centre(1));
}

TEST_F(Pager, MoveOutsideTheItemsIsLoggedAndMovesNothing) {
    Make();
    CapturingConsole console;
    // The valid range is 0 to 3: -1 and 4 lie just outside it and 99 far outside. A refused call
    // sets no target, so there is nothing to glide to in the frames that follow.
    for (int index : {-1, 4, 99}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(snap->Move(index, false), TivraConstants::Fail);
        EXPECT_TRUE(console.Contains("Move: index " + std::to_string(index) + " is outside the 4 items"));
        EXPECT_EQ(snap->TargetItem(), nullptr);
    }
    pump.Frames(3);
    EXPECT_FLOAT_EQ(ContentX(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(Pager, ADragEndsInASwipeOrASnapToTheClosestItem) {
    struct Case {
        const char* name;
        float startX;     // content position when the drag ends
        float seconds;    // 0: begun and ended in the same frame
        float pointerDx;  // screen pixels, negative = to the left
        bool swipeBySpeed;
        int expected;
    };
    // A swipe needs both a short time and enough speed. The slow row moves at 480 px/s, well above
    // 90, and fails on time alone, so position decides: at -400 item 1 is 100 away and item 2 is
    // 200. With no time elapsed there is no speed to compute, and the direction alone pages.
    const Case cases[] = {
        {"fast left pages forward", -300, 0.15f, -120, true, 2},  // 800 px/s against 90
        {"slow left snaps", -300 - 100, 0.25f, -120, true, 1},    // over the threshold time
        {"fast right pages back", -300, 0.15f, 120, true, 0},
        {"just fast enough", -300, 0.15f, -13.6f, true, 2},  // 90.7 px/s against 90
        {"not fast enough", -300, 0.15f, -13.4f, true, 1},
        {"swipes off", -300 - 200, 0.1f, -120, false, 2},  // closest item
        {"no time, moved left", -300, 0, -1, true, 2},
        {"no time, moved right", -300, 0, 1, true, 0},
        {"no time, not moved", -300 - 160, 0, 0, true, 2},  // closest: no swipe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        // Starting on item 1 leaves a neighbour on both sides, so paging back and paging forward
        // can both be seen.
        snap->Move(1, true);
        pump.Frame();
        snap->SetUseSwipeBySpeed(c.swipeBySpeed);
        PointerEventData begin = Pointer(400);
        snap->OnBeginDrag(begin);
        EXPECT_EQ(snap->TargetItem(), nullptr);
        EXPECT_TRUE(snap->dragging());
        // The length of this frame is the duration of the drag as the pager sees it. Skipping it
        // puts the start and the end into the same frame.
        if (c.seconds > 0) pump.Frame(c.seconds);
        // Set by hand, since only the pager gets the drag calls here. That lets a row combine any
        // content position with any pointer distance.
        SetContentX(c.startX);
        PointerEventData end = Pointer(400 + c.pointerDx);
        snap->OnEndDrag(end);
        EXPECT_FALSE(snap->dragging());
        EXPECT_EQ(snap->TargetItem(), items[static_cast<std::size_t>(c.expected)]);
        Settle();
        EXPECT_FLOAT_EQ(ContentX(), Centre(c.expected));
        EXPECT_EQ(snap->lastIndex, c.expected);
        DestroyImmediate(canvasGo);
        items.clear();
    }
}

TEST_F(Pager, OfTwoItemsAtTheSameDistanceTheLowerIndexWins) {
    Make();
    // -150 is 150 away from items 0 and 1 alike and goes to 0, as -450 goes to 1. One unit
    // further, -151 already belongs to item 1, and -749 is 149 from item 2 but 151 from item 3.
    // Positions beyond the ends fall to the first or last item.
    const std::pair<float, int> cases[] = {{-150, 0}, {-450, 1}, {-151, 1}, {-749, 2}, {100, 0}, {-2000, 3}};
    for (auto [x, expected] : cases) {
        SetContentX(x);
        EXPECT_EQ(snap->GetClosestItem(), items[static_cast<std::size_t>(expected)]) << x;
    }
}

TEST_F(Pager, TheContentGlidesAFractionOfTheWayEachFrame) {
    Make();
    snap->SetSnapSpeed(0.5f);
    snap->Move(1, false);
    float distance = 300;
    int frames = 0;
    // The bound of 20 frames keeps a glide that never arrives from hanging the test; the frame
    // count checked afterwards would then be wrong.
    while (snap->TargetItem() != nullptr && frames < 20) {
        pump.Frame();
        ++frames;
        // The arriving frame jumps to the exact position instead of halving once more, so the
        // halving check must not run for it.
        if (snap->TargetItem() == nullptr) break;
        distance *= 0.5f;
        EXPECT_NEAR(ContentX(), Centre(1) + distance, 1e-3f) << frames;
    }
    // 300 / 2^9 is within 1 unit: the frame after lands exactly.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(ContentX(), Centre(1));

    // A speed of 0 holds the content still, and a negative one does the same instead of gliding
    // backwards. The target stays pending, so the next speed set below resumes this very move.
    for (float speed : {0.0f, -1.0f}) {
        snap->SetSnapSpeed(speed);
        snap->Move(3, false);
        const float before = ContentX();
        pump.Frames(10);
        EXPECT_EQ(ContentX(), before) << speed;
        EXPECT_EQ(snap->TargetItem(), items[3]);
    }
    snap->SetSnapSpeed(5);  // clamped to 1: there in one frame, arrived in the next
    pump.Frame();
    EXPECT_FLOAT_EQ(ContentX(), Centre(3));
}

TEST_F(Pager, ContentPulledPastAnEdgeReturnsToThatEdgeFirst) {
    Make();
    SetContentX(40);
    // Going straight for item 1 would put the content at -130 after one frame, half of the way
    // from 40 to -300. The 20 expected below shows that the edge at 0 comes first.
    snap->Move(1, false);
    pump.Frame();
    EXPECT_FLOAT_EQ(ContentX(), 20);
    pump.Frames(2);
    // Three frames in all: 40, 20, 10, 5.
    EXPECT_FLOAT_EQ(ContentX(), 5);
    // It halves toward 0 (until the engine's float position reads 0), never past it.
    for (float last = ContentX(); last > 0;) {
        pump.Frame();
        EXPECT_GE(ContentX(), 0);
        EXPECT_LT(ContentX(), last);
        last = ContentX();
    }
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), Centre(1));

    // Past the end (content 1200 wide in a 300 view): back to -900 first.
    SetContentX(-1000);
    // Item 0 lies in the same direction as the edge, so only the step size tells them apart: half
    // of the way to 0 would be -500, while half of the 100 units past -900 gives -950, then -925.
    snap->Move(0, false);
    pump.Frame();
    EXPECT_FLOAT_EQ(ContentX(), -950);
    pump.Frame();
    EXPECT_FLOAT_EQ(ContentX(), -925);
}

TEST_F(Pager, TheIconRowStandsAtTheChosenEdgeAndMarksTheCurrentItem) {
    struct Case {
        Align align;
        float interval;
        float offset;
        Vector2 anchor;
        // The distance is measured inward from the chosen edge, so it is negative at the top and
        // positive at the bottom. Offset 3 gives 5 - 3 = 2, hence -2 or 2; offset -4 at the bottom
        // gives 9.
        float y;
    };
    // Icons 20 x 10: off = 5 - offset.
    const Case cases[] = {
        {Align::TOP, 0, 0, {0.5f, 1}, -5},
        {Align::TOP, 10, 3, {0.5f, 1}, -2},
        {Align::BOTTOM, 0, 3, {0.5f, 0}, 2},
        {Align::BOTTOM, 6, -4, {0.5f, 0}, 9},
    };
    auto inactive = MakeSprite(20, 10);
    // Deliberately another size than the inactive sprite, so that an icon resized to its new
    // sprite would be noticed.
    auto active = MakeSprite(40, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Make({300, 300, 300, 300}, false);
        snap->SetDeactiveIcon(inactive);
        snap->SetActiveIcon(active);
        snap->SetIndicatorInterval(c.interval);
        snap->SetIndicatorOffset(c.offset);
        snap->SetItemIndicatorAlign(c.align);
        snap->gameObject()->SetActive(true);
        pump.Frames(2);
        RectTransform* parent = snap->indicatorParent();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->GetName(), "Indicator");
        EXPECT_TRUE(parent->gameObject()->activeInHierarchy());
        EXPECT_EQ(parent->anchorMin(), c.anchor);
        EXPECT_EQ(parent->anchorMax(), c.anchor);
        EXPECT_FLOAT_EQ(parent->anchoredPosition().y, c.y);
        auto icons = snap->icons();
        ASSERT_EQ(icons.size(), 4u);
        // Four icons of 20 start at -30. Without an interval they stand at -30, -10, 10 and 30;
        // with 10 between them, at -30, 0, 30 and 60.
        for (std::size_t i = 0; i < icons.size(); ++i) {
            EXPECT_EQ(icons[i]->GetName(), "Icon");
            // Starts at -w (n - 1) / 2 whatever the interval: centred only without one.
            EXPECT_FLOAT_EQ(icons[i]->rectTransform()->anchoredPosition().x,
                            -30 + (20 + c.interval) * static_cast<float>(i));
            EXPECT_EQ(icons[i]->rectTransform()->rect().size(), Vector2(20, 10));  // the size stays
            EXPECT_EQ(icons[i]->sprite(), i == 0 ? active : inactive);
        }
        // No frame runs before the sprites are checked: the marks change within the call itself.
        snap->Move(2, true);
        for (std::size_t i = 0; i < icons.size(); ++i)
            EXPECT_EQ(icons[i]->sprite(), i == 2 ? active : inactive);
        // A refresh reuses the icons.
        snap->Refresh();
        // Compares the pointers, so icons rebuilt with the same look would fail here.
        EXPECT_EQ(snap->icons(), icons);
        EXPECT_EQ(icons[2]->sprite(), active);
        DestroyImmediate(canvasGo);
        items.clear();
    }
}

TEST_F(Pager, DisablingTheRowHidesItAndEnablingShowsItAgain) {
    auto inactive = MakeSprite(20, 10);
    Make({300, 300, 300}, false);
    snap->SetDeactiveIcon(inactive);
    snap->gameObject()->SetActive(true);
    pump.Frames(2);
    RectTransform* parent = snap->indicatorParent();
    EXPECT_FALSE(parent->gameObject()->activeSelf());
    // No alignment was chosen, so the row object exists but is hidden and holds no icons.
    EXPECT_TRUE(snap->icons().empty());
    snap->Move(1, true);  // a change keeps it hidden
    EXPECT_FALSE(parent->gameObject()->activeSelf());

    snap->SetItemIndicatorAlign(Align::BOTTOM);
    EXPECT_TRUE(parent->gameObject()->activeSelf());
    // Choosing an edge creates the icons and shows the row within the call, without a refresh or a
    // frame.
    EXPECT_EQ(snap->icons().size(), 3u);
    snap->SetItemIndicatorAlign(Align::DISABLE);
    EXPECT_FALSE(parent->gameObject()->activeSelf());
}

TEST_F(Pager, ASwipeThroughTheInputDriverPagesForwardByOne) {
    Make();
    InputDriver input(pump);
    // 120 pixels to the left in 3 steps is quick enough for a swipe. The content travels less than
    // half an item, so a mere snap would have gone back to item 0.
    input.DragAt({420, 640}, {300, 640}, 3);
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), Centre(1));
    EXPECT_EQ(snap->lastIndex, 1);
    const std::vector<std::string> expected{"event 1", "listener 1"};
    EXPECT_EQ(log, expected);
    // A slow drag of the same length snaps back to the closest item.
    input.DragAt({300, 640}, {420, 640}, 30);
    // 120 units back from -300 leaves the content near -180, still closer to item 1 than to item
    // 0.
    Settle();
    EXPECT_FLOAT_EQ(ContentX(), Centre(1));
    EXPECT_EQ(snap->lastIndex, 1);
}

}  // namespace
