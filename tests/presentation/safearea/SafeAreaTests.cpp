// Safe areas: the extensible area and its extensions (portrait cap, notch offsets, banner),
// and the stand-alone bottom and top bars, on scripted screens and banners.
#include <gtest/gtest.h>

#include <memory>

#include "ads/AdManager.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/ui/RectTransform.h"
#include "presentation/safearea/BannerSafeAreaExtension.h"
#include "presentation/safearea/BottomSafeArea.h"
#include "presentation/safearea/ExtensibleSafeArea.h"
#include "presentation/safearea/SafeAreaModule.h"
#include "tests/support/FramePump.h"

using namespace engine;
using testing_support::FramePump;
using TivraModule::AbstractSafeAreaExtension;
using TivraModule::BannerSafeAreaExtension;
using TivraModule::BottomSafeArea;
using TivraModule::ExtensibleSafeArea;
using TivraModule::IosNotchOffsetSafeAreaExtension;
using TivraModule::PortraitSafeArea;
using TivraModule::TopSafeArea;

namespace {

// Checks how layout anchors are derived from the screen size, the device's safe area and an ad
// banner. The fixture supplies a known screen, inactive elements and a scripted banner; tests
// either activate an element and pump frames, or call an extension's two phases directly on a
// rectangle. The pixel phase works in screen pixels and the ratio phase in fractions of the
// screen, which become the anchors. Screen, editor flag and ad manager are shared global state, so
// a test sets what it depends on before acting.
constexpr float kEps = 1e-5f;

// Counts both phases and the NeedUpdate questions; answers NeedUpdate as told.
class CountingExtension : public AbstractSafeAreaExtension {
  public:
    bool answer = false;
    int asked = 0;
    int pixelCalls = 0;
    int ratioCalls = 0;
    bool NeedUpdate() override {
        ++asked;
        return answer;
    }
    // Both phases leave the rectangle untouched, so adding a counter to an element doesn't alter
    // the anchors being tested.
    std::int32_t ChangeSafeAreaInPixel(Rect&) override { return ++pixelCalls; }
    std::int32_t ChangeSafeAreaInRatio(Rect&) override { return ++ratioCalls; }
};

class SafeAreas : public ::testing::Test {
  protected:
    SafeAreas() {
        // With 100 pixels cut off at the bottom and at the top of 2000, the default safe area runs
        // from 0.05 to 0.95 of the height. Many expected anchors below start from these two
        // numbers.
        Screen::SetSize(1000, 2000);
        Screen::SetSafeArea({0, 100, 1000, 1800});
    }
    // The editor flag outlives a test, and some tests end with it on; without this reset the next
    // one would run as if in the editor.
    ~SafeAreas() override { Application::SetEditorForTests(false); }

    // An element not yet awake: components added to it wait for Activate.
    GameObject* MakeElement(Vector2 anchorMin = {0, 0}, Vector2 anchorMax = {1, 1},
                            Vector2 sizeDelta = {0, 0}) {
        GameObject* go = GameObject::Create("Area");
        // Deactivated before anything is added, so a test can set fields such as type or fakeNotch
        // before the components start and read them.
        go->SetActive(false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetSizeDelta(sizeDelta);
        return go;
    }
    // Yields null if the transform is not a RectTransform, so it is meant for elements built with
    // one.
    static RectTransform* RectOf(GameObject* go) { return dynamic_cast<RectTransform*>(go->transform()); }

    std::shared_ptr<Ads::ScriptedAdManager> InstallBanner(bool visible, std::int32_t height) {
        auto ads = std::make_shared<Ads::ScriptedAdManager>();
        ads->running = true;
        ads->hasBanner = true;
        ads->bannerVisible = visible;
        ads->bannerHeight = height;
        // The manager and the caller share the same object, so a test can flip bannerVisible on
        // the returned pointer later and the code under test sees the change.
        Ads::AdManager::Install(ads);
        return ads;
    }

    // A tolerance is needed because fractions such as 0.05 have no exact float value. A failure is
    // reported at these lines, which is why the table-driven tests add a SCOPED_TRACE naming the
    // case.
    static void ExpectAnchors(RectTransform* rt, Vector2 min, Vector2 max) {
        EXPECT_NEAR(rt->anchorMin().x, min.x, kEps);
        EXPECT_NEAR(rt->anchorMin().y, min.y, kEps);
        EXPECT_NEAR(rt->anchorMax().x, max.x, kEps);
        EXPECT_NEAR(rt->anchorMax().y, max.y, kEps);
    }
    // Also used for pixel rectangles. Near 1750 neighbouring floats are about 0.0001 apart, more
    // than kEps, so there the comparison amounts to equality.
    static void ExpectRect(const Rect& r, Rect expected) {
        EXPECT_NEAR(r.x, expected.x, kEps);
        EXPECT_NEAR(r.y, expected.y, kEps);
        EXPECT_NEAR(r.width, expected.width, kEps);
        EXPECT_NEAR(r.height, expected.height, kEps);
    }

    // Created before the fixture's constructor body runs, and new for each test.
    FramePump pump;
};

TEST_F(SafeAreas, WithoutExtensionsTheAnchorsFollowTheDeviceAreaOnceAndNeverAgain) {
    // Odd starting anchors, size and position show what gets written: the anchors must be
    // replaced, while the other two must survive.
    GameObject* go = MakeElement({0.3f, 0.3f}, {0.4f, 0.4f}, {10, 20});
    RectOf(go)->SetAnchoredPosition({5, 6});
    auto* area = go->AddComponent<ExtensibleSafeArea>();
    go->SetActive(true);
    pump.Frame();
    EXPECT_TRUE(area->extensions().empty());
    ExpectAnchors(RectOf(go), {0, 0.05f}, {1, 0.95f});
    // Only the anchors: the offsets stay.
    EXPECT_EQ(RectOf(go)->sizeDelta(), (Vector2{10, 20}));
    EXPECT_EQ(RectOf(go)->anchoredPosition(), (Vector2{5, 6}));

    Screen::SetSize(2000, 1000);  // the screen turns
    // A recomputation would give x from 0.05 to 0.95 and y from 0 to 1. The old anchors must stay
    // instead, since with no extension there is nothing to ask for an update.
    Screen::SetSafeArea({100, 0, 1800, 1000});
    pump.Frames(3);
    ExpectAnchors(RectOf(go), {0, 0.05f}, {1, 0.95f});
    EXPECT_FALSE(area->NeedUpdate());
}

TEST_F(SafeAreas, APortraitCapRecomputesOnTheFirstFrameAndAfterEachScreenChange) {
    // Makes the safe area the whole screen, so any narrowing seen here comes from the cap.
    Screen::ClearSafeArea();
    GameObject* go = MakeElement();
    go->AddComponent<ExtensibleSafeArea>();
    go->AddComponent<PortraitSafeArea>();
    // This counter answers false to NeedUpdate, so each recomputation it counts after the start
    // was requested by the cap.
    auto* counter = go->AddComponent<CountingExtension>();
    go->SetActive(true);
    pump.Frame();
    // Before the first frame, and once more in it: the stored size started at 0.
    EXPECT_EQ(counter->pixelCalls, 2);
    EXPECT_EQ(counter->ratioCalls, 2);
    pump.Frames(3);
    EXPECT_EQ(counter->pixelCalls, 2);
    ExpectAnchors(RectOf(go), {0, 0}, {1, 1});  // 0.5 is narrower than 3:4

    // A square screen is wider than 3:4, so the area shrinks to 0.75 of the width and is centred:
    // (1 - 0.75) / 2 = 0.125 is left free on each side.
    Screen::SetSize(2000, 2000);
    pump.Frame();
    EXPECT_EQ(counter->pixelCalls, 3);
    EXPECT_EQ(counter->ratioCalls, 3);
    ExpectAnchors(RectOf(go), {0.125f, 0}, {0.875f, 1});
    pump.Frames(2);
    EXPECT_EQ(counter->pixelCalls, 3);
}

// Calls the phases directly on an element that is never activated. The cap must leave pixels alone
// and act only in the ratio phase. For 2000 x 1000 the allowed width is 0.75 / 2 = 0.375 of the
// screen, starting at (1 - 0.375) / 2 = 0.3125.
TEST_F(SafeAreas, APortraitCapNarrowsOnlyScreensWiderThanItsAspect) {
    struct Case {
        int width, height;
        Rect expected;
    };
    const Case cases[] = {
        {1000, 1000, {0.125f, 0, 0.75f, 1}},  // square: a centred 3:4 area
        {750, 1000, {0, 0, 1, 1}},            // exactly 3:4
        {600, 1000, {0, 0, 1, 1}},            // narrower
        {2000, 1000, {0.3125f, 0, 0.375f, 1}},
    };
    GameObject* go = MakeElement();
    auto* portrait = go->AddComponent<PortraitSafeArea>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The ratio rectangle passed in is the same full one for each case, so it can't tell the
        // cap the screen's shape; the size has to be set first.
        Screen::SetSize(c.width, c.height);
        Rect pixels{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
        portrait->ChangeSafeAreaInPixel(pixels);
        EXPECT_EQ(pixels, (Rect{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)}));
        Rect ratio{0, 0, 1, 1};
        portrait->ChangeSafeAreaInRatio(ratio);
        ExpectRect(ratio, c.expected);
    }
}

TEST_F(SafeAreas, NotchOffsetsApplyOnlyInTheEditorWithAFakeDevice) {
    // The offsets apply only when both flags are true; either one alone changes nothing.
    struct Case {
        bool editor, fakeDevice, applied;
    };
    const Case cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    EXPECT_FALSE(IosNotchOffsetSafeAreaExtension::IsNotchDevice());
    Screen::SetSafeArea({0, 0, 900, 1700});  // cut-outs, but not an iOS player
    EXPECT_FALSE(IosNotchOffsetSafeAreaExtension::IsNotchDevice());
    GameObject* go = MakeElement();
    auto* notch = go->AddComponent<IosNotchOffsetSafeAreaExtension>();
    // Both offsets are added to an edge measured upwards, so a negative top value lowers the top
    // edge and a positive bottom value raises the bottom edge.
    notch->topRatioOffset = -0.1f;
    notch->bottomRatioOffset = 0.05f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.editor << " fakeDevice " << c.fakeDevice);
        Application::SetEditorForTests(c.editor);
        notch->fakeDevice = c.fakeDevice;
        // Stays false even though fakeDevice and the editor flag change between cases: this
        // extension doesn't request a recomputation itself.
        EXPECT_FALSE(notch->NeedUpdate());
        Rect pixels{0, 100, 1000, 1800};
        notch->ChangeSafeAreaInPixel(pixels);
        EXPECT_EQ(pixels, (Rect{0, 100, 1000, 1800}));
        Rect ratio{0, 0.05f, 1, 0.9f};
        // In the applied case the area spans 0.05 to 0.95. Raising the bottom gives 0.1 to 0.95,
        // height 0.85; lowering the top gives 0.1 to 0.85, height 0.75.
        notch->ChangeSafeAreaInRatio(ratio);
        // Bottom up by 0.05 (top kept), then top down by 0.1 (bottom kept).
        ExpectRect(ratio, c.applied ? Rect{0, 0.1f, 1, 0.75f} : Rect{0, 0.05f, 1, 0.9f});
    }
}

TEST_F(SafeAreas, ABannerThatShowsOrHidesRerunsEveryExtensionInBothPhases) {
    auto ads = InstallBanner(false, 150);
    GameObject* go = MakeElement();
    go->AddComponent<ExtensibleSafeArea>();
    auto* banner = go->AddComponent<BannerSafeAreaExtension>();
    banner->bottomBanner = true;
    auto* counter = go->AddComponent<CountingExtension>();
    go->SetActive(true);
    pump.Frame();
    // One computation so far, unlike the portrait cap, which causes a second one in its first
    // frame.
    EXPECT_EQ(counter->pixelCalls, 1);
    ExpectAnchors(RectOf(go), {0, 0.05f}, {1, 0.95f});

    ads->bannerVisible = true;
    // Asking must not use up the change: the frame that follows still has to notice it and
    // recompute.
    EXPECT_TRUE(banner->NeedUpdate());
    pump.Frame();
    EXPECT_EQ(counter->pixelCalls, 2);
    EXPECT_EQ(counter->ratioCalls, 2);
    EXPECT_TRUE(banner->updatedBannerState());
    // The banner's 150 pixels are measured from the screen edge and replace the 100-pixel inset
    // rather than adding to it: 150 / 2000 = 0.075, not 0.125.
    ExpectAnchors(RectOf(go), {0, 0.075f}, {1, 0.95f});  // the top edge kept
    pump.Frames(2);
    EXPECT_EQ(counter->pixelCalls, 2);

    ads->bannerVisible = false;
    pump.Frame();
    EXPECT_EQ(counter->pixelCalls, 3);
    EXPECT_EQ(counter->ratioCalls, 3);
    // The edge can return only because each recomputation starts from the device's area again, not
    // from the previous result.
    ExpectAnchors(RectOf(go), {0, 0.05f}, {1, 0.95f});  // back to the device's edge
}

// Moving one edge keeps the opposite one, so the height has to change too. Starting from 100 to
// 1900, a bottom banner gives 150 to 1900, height 1750; a top one gives 100 to 1850, also 1750;
// both give 150 to 1850, height 1700.
TEST_F(SafeAreas, TheBannerSetsTheEdgeOnItsSideOfTheScreen) {
    struct Case {
        const char* name;
        bool editor, fakeBanner, shown, bottom, top;
        int screenHeight;
        Rect expected;
    };
    const Case cases[] = {
        {"no banner", false, false, false, true, true, 2000, {0, 100, 1000, 1800}},
        {"bottom", false, false, true, true, false, 2000, {0, 150, 1000, 1750}},
        {"top", false, false, true, false, true, 2000, {0, 100, 1000, 1750}},
        {"both", false, false, true, true, true, 2000, {0, 150, 1000, 1700}},
        {"neither side", false, false, true, false, false, 2000, {0, 100, 1000, 1800}},
        // fakeBanner: visible only in the editor, its height 10 % of the screen, truncated.
        {"fake outside the editor, no banner", false, true, false, true, false, 1999, {0, 100, 1000, 1800}},
        {"fake outside the editor, banner", false, true, true, true, false, 1999, {0, 199, 1000, 1701}},
        {"fake in the editor", true, true, false, true, false, 1999, {0, 199, 1000, 1701}},
        {"editor without fake", true, false, false, true, false, 2000, {0, 100, 1000, 1800}},
    };
    auto ads = InstallBanner(false, 150);
    GameObject* go = MakeElement();
    auto* banner = go->AddComponent<BannerSafeAreaExtension>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::SetEditorForTests(c.editor);
        // A height of 1999 exposes the truncation: a tenth is 199.9, cut to 199, which leaves 1900
        // - 199 = 1701 above the banner.
        Screen::SetSize(1000, c.screenHeight);
        ads->bannerVisible = c.shown;
        banner->fakeBanner = c.fakeBanner;
        banner->bottomBanner = c.bottom;
        banner->topBanner = c.top;
        Rect pixels{0, 100, 1000, 1800};
        banner->ChangeSafeAreaInPixel(pixels);
        ExpectRect(pixels, c.expected);
        Rect ratio{0, 0.05f, 1, 0.9f};
        // The banner's work is finished in the pixel phase; the ratio phase must pass its
        // rectangle through unchanged.
        banner->ChangeSafeAreaInRatio(ratio);
        ExpectRect(ratio, {0, 0.05f, 1, 0.9f});
    }
}

TEST_F(SafeAreas, TheBannerCountsOnlyWhenTheManagerRunsAndShowsItsUnit) {
    // Every row but the last breaks exactly one condition, so each condition is shown to be needed
    // on its own.
    struct Case {
        const char* name;
        bool install, running, hasBanner, visible, active;
    };
    const Case cases[] = {
        {"no manager", false, true, true, true, false},
        {"stopped", true, false, true, true, false},
        {"no banner unit", true, true, false, true, false},
        {"hidden", true, true, true, false, false},
        {"shown", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An installed manager stays in place after the loop body ends, so it's removed before
        // each case; the row without a manager depends on this.
        Ads::AdManager::ResetForTests();
        if (c.install) {
            auto ads = InstallBanner(c.visible, 150);
            // InstallBanner switches both of these on, so the case's values have to be written
            // after it.
            ads->running = c.running;
            ads->hasBanner = c.hasBanner;
        }
        EXPECT_EQ(TivraModule::IsAdBannerShown(), c.active);
    }
}

// The extensions are asked in the order they were added. A yes from the first settles the answer,
// so the second isn't asked at all; an extension's NeedUpdate therefore can't count on being
// called every time.
TEST_F(SafeAreas, NeedUpdateStopsAtTheFirstExtensionThatAsks) {
    struct Case {
        bool first, second;
        bool answer;
        int secondAsked;
    };
    const Case cases[] = {
        {true, true, true, 0}, {true, false, true, 0}, {false, true, true, 1}, {false, false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << c.second);
        GameObject* go = MakeElement();
        auto* area = go->AddComponent<ExtensibleSafeArea>();
        auto* a = go->AddComponent<CountingExtension>();
        auto* b = go->AddComponent<CountingExtension>();
        go->SetActive(true);
        pump.Frame();  // starts; the counters answer false in this frame
        // Clears the questions asked during the starting frame, so the counts below belong to the
        // single direct NeedUpdate call.
        a->asked = b->asked = 0;
        a->answer = c.first;
        b->answer = c.second;
        EXPECT_EQ(area->NeedUpdate(), c.answer);
        EXPECT_EQ(a->asked, 1);
        EXPECT_EQ(b->asked, c.secondAsked);
        engine::Destroy(go);
        pump.Frame();
    }
}

TEST_F(SafeAreas, AFakeNotchInTheEditorTakesFivePercentOffTopAndBottom) {
    // Needed for the test to prove anything: the fixture's own safe area also gives 0.05 to 0.95,
    // the very anchors expected from the fake notch.
    Screen::ClearSafeArea();
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor);
        Application::SetEditorForTests(editor);
        GameObject* go = MakeElement();
        go->AddComponent<ExtensibleSafeArea>()->fakeNotch = true;
        go->SetActive(true);
        pump.Frame();
        if (editor)
            ExpectAnchors(RectOf(go), {0, 0.05f}, {1, 0.95f});
        else
            ExpectAnchors(RectOf(go), {0, 0}, {1, 1});
        engine::Destroy(go);
        pump.Frame();
    }
}

// The banner counts with its full height, the inset with half: 150 / 2000 = 0.075 against 100 / 2
// / 2000 = 0.025. Move shifts both anchors and adds the bar's own share of the screen, 200 / 2000
// = 0.1, to the upper one, giving 0.125 or 0.175. Expand changes only the lower anchor.
TEST_F(SafeAreas, ABottomBarRisesByTheBannerOrHalfTheBottomInset) {
    struct Case {
        const char* name;
        bool banner;
        BottomSafeArea::Type type;
        Vector2 min, max;
    };
    // A 200-unit bar whose anchor corners meet at the bottom edge.
    const Case cases[] = {
        {"inset, move", false, BottomSafeArea::Type::Move, {0, 0.025f}, {1, 0.125f}},
        {"inset, expand", false, BottomSafeArea::Type::Expand, {0, 0.025f}, {1, 0}},
        {"banner, move", true, BottomSafeArea::Type::Move, {0, 0.075f}, {1, 0.175f}},
        {"banner, expand", true, BottomSafeArea::Type::Expand, {0, 0.075f}, {1, 0}},
    };
    // The area reaches the top of the screen, 100 + 1900 = 2000, which leaves a bottom inset as
    // the only one.
    Screen::SetSafeArea({0, 100, 1000, 1900});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallBanner(c.banner, 150);
        GameObject* go = MakeElement({0, 0}, {1, 0}, {0, 200});
        RectOf(go)->SetAnchoredPosition({0, 100});
        go->AddComponent<BottomSafeArea>()->type = c.type;
        go->SetActive(true);
        // No frame is pumped first: the anchors must be in place as soon as SetActive returns.
        ExpectAnchors(RectOf(go), c.min, c.max);
        EXPECT_EQ(RectOf(go)->sizeDelta(), (Vector2{0, 200}));
        EXPECT_EQ(RectOf(go)->anchoredPosition(), (Vector2{0, 100}));
        // Again on the next enabling: the same anchors.
        go->SetActive(false);
        go->SetActive(true);
        // The offset must not build up; adding it to the current anchors a second time would give
        // 0.05 instead of 0.025.
        ExpectAnchors(RectOf(go), c.min, c.max);
        engine::Destroy(go);
        pump.Frame();
    }
}

TEST_F(SafeAreas, ABottomBarPicksUpABannerOnlyWhenEnabledAgain) {
    auto ads = InstallBanner(false, 150);
    GameObject* go = MakeElement({0, 0}, {1, 0}, {0, 200});
    // The type is left at its default, and the expected upper anchor of 0.125 shows that this is
    // Move.
    go->AddComponent<BottomSafeArea>();
    go->SetActive(true);
    ExpectAnchors(RectOf(go), {0, 0.025f}, {1, 0.125f});
    ads->bannerVisible = true;
    // Frames alone don't make the bar look at the banner again, in contrast to an
    // ExtensibleSafeArea with a banner extension; switching the object off and on does.
    pump.Frames(2);
    ExpectAnchors(RectOf(go), {0, 0.025f}, {1, 0.125f});
    go->SetActive(false);
    go->SetActive(true);
    ExpectAnchors(RectOf(go), {0, 0.075f}, {1, 0.175f});

    // Without a layout rectangle nothing happens.
    GameObject* plain = GameObject::Create("Plain");
    plain->AddComponent<BottomSafeArea>();
    plain->AddComponent<TopSafeArea>();
    pump.Frame();
}

// Only the top inset matters; the 100 pixels at the bottom in the first case have no effect. An
// inset of 100 gives 50 / 2000 = 0.025, so the lower anchor goes from 0.9 to 0.875. Move also
// lowers the upper anchor to 0.975, while Expand leaves it at 1.
TEST_F(SafeAreas, ATopBarMovesOrGrowsDownByHalfTheTopInsetOnce) {
    struct Case {
        const char* name;
        ScreenRect safe;
        TopSafeArea::Type type;
        Vector2 min, max;
    };
    const Case cases[] = {
        {"no top inset, move", {0, 100, 1000, 1900}, TopSafeArea::Type::Move, {0, 0.9f}, {1, 1}},
        {"no top inset, expand", {0, 0, 1000, 2000}, TopSafeArea::Type::Expand, {0, 0.9f}, {1, 1}},
        {"inset, move", {0, 0, 1000, 1900}, TopSafeArea::Type::Move, {0, 0.875f}, {1, 0.975f}},
        {"inset, expand", {0, 0, 1000, 1900}, TopSafeArea::Type::Expand, {0, 0.875f}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSafeArea(c.safe);
        GameObject* go = MakeElement({0, 0.9f}, {1, 1}, {0, 0});
        go->AddComponent<TopSafeArea>()->type = c.type;
        go->SetActive(true);
        ExpectAnchors(RectOf(go), c.min, c.max);
        EXPECT_EQ(RectOf(go)->sizeDelta(), (Vector2{0, 0}));
        // Once per creation: enabling again changes nothing.
        go->SetActive(false);
        go->SetActive(true);
        pump.Frame();
        // A second adjustment would start from the anchors already moved and take the lower one
        // from 0.875 to 0.85.
        ExpectAnchors(RectOf(go), c.min, c.max);
        engine::Destroy(go);
        pump.Frame();
    }
}

}  // namespace

namespace {

// The cap of 1:2 equals the fixture's 1000 x 2000 screen, so it narrows nothing. The fake notch,
// fake device and fake banner take effect only in the editor, so the area should end up with the
// plain device anchors. Enum settings such as Expand are written as their names.
constexpr const char* kSafeScreen = R"json({
  "name": "SafeScreen",
  "transform": {"type": "RectTransform"},
  "children": [
    {"name": "Area", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                   "sizeDelta": [0, 0]},
     "components": [
       {"type": "ExtensibleSafeArea", "properties": {"fakeNotch": true}},
       {"type": "PortraitSafeArea", "properties": {"maxScreenWidth": 1, "maxScreenHeight": 2}},
       {"type": "IosNotchOffsetSafeAreaExtension",
        "properties": {"topRatioOffset": -0.1, "bottomRatioOffset": 0.05, "fakeDevice": true}},
       {"type": "BannerSafeAreaExtension", "properties": {"bottomBanner": true, "topBanner": false,
                                                          "fakeBanner": true}}]},
    {"name": "Bar", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
                                  "sizeDelta": [0, 200]},
     "components": [{"type": "BottomSafeArea", "properties": {"type": "Expand"}}]},
    {"name": "Top", "transform": {"type": "RectTransform", "anchorMin": [0, 0.9], "anchorMax": [1, 1],
                                  "sizeDelta": [0, 0]},
     "components": [{"type": "TopSafeArea", "properties": {"type": "Expand"}}]}
  ]
})json";

TEST_F(SafeAreas, ScreenTemplatesNameTheComponentsAndTheirSettings) {
    // Comes before the template is registered and instantiated, because the template refers to the
    // safe area components by type name.
    TivraModule::SafeAreaModule::Install();
    ASSERT_TRUE(engine::TemplateRegistry::RegisterTemplate("SafeScreen", kSafeScreen));
    Screen::SetSafeArea({0, 100, 1000, 1800});
    GameObject* screen = engine::Instantiate("SafeScreen");
    // Fatal, like the registration check above, since everything below dereferences the created
    // screen.
    ASSERT_NE(screen, nullptr);
    pump.Frame();
    GameObject* area = screen->transform()->Find("Area")->gameObject();
    EXPECT_TRUE(area->GetComponent<ExtensibleSafeArea>()->fakeNotch);
    auto* portrait = area->GetComponent<PortraitSafeArea>();
    EXPECT_EQ(portrait->maxScreenWidth, 1);
    EXPECT_EQ(portrait->maxScreenHeight, 2);
    auto* notch = area->GetComponent<IosNotchOffsetSafeAreaExtension>();
    EXPECT_FLOAT_EQ(notch->topRatioOffset, -0.1f);
    EXPECT_FLOAT_EQ(notch->bottomRatioOffset, 0.05f);
    EXPECT_TRUE(notch->fakeDevice);
    auto* banner = area->GetComponent<BannerSafeAreaExtension>();
    EXPECT_TRUE(banner->bottomBanner);
    EXPECT_FALSE(banner->topBanner);
    EXPECT_TRUE(banner->fakeBanner);
    // The cap, the notch offsets and the banner; the area component itself isn't in its own list.
    EXPECT_EQ(area->GetComponent<ExtensibleSafeArea>()->extensions().size(), 3u);
    // Outside the editor only the fake banner's height counts, and no banner shows.
    ExpectAnchors(RectOf(area), {0, 0.05f}, {1, 0.95f});
    EXPECT_EQ(screen->transform()->Find("Bar")->GetComponent<BottomSafeArea>()->type,
              BottomSafeArea::Type::Expand);
    // Half the 100-pixel bottom inset, 50 / 2000 = 0.025. The upper anchor stays at 0, which shows
    // that Expand was in force when the bar adjusted itself.
    ExpectAnchors(RectOf(screen->transform()->Find("Bar")->gameObject()), {0, 0.025f}, {1, 0});
    EXPECT_EQ(screen->transform()->Find("Top")->GetComponent<TopSafeArea>()->type, TopSafeArea::Type::Expand);
    // Since a top bar adjusts itself once per creation, its type has to be loaded from the
    // template before that moment; with Move the upper anchor would be 0.975.
    ExpectAnchors(RectOf(screen->transform()->Find("Top")->gameObject()), {0, 0.875f}, {1, 1});
}

}  // namespace
