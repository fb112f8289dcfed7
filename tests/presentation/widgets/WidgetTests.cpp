// The small widgets: shadows that sink while a button is pressed, a button tinting every
// graphic under it, canvas conversions, the hierarchy search, element bounds, and a
// reference screenshot of a bottom bar over a banner with a centred grid of buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/GraphicTint.h"
#include "engine/ui/widgets/Shadow.h"
#include "presentation/safearea/BottomSafeArea.h"
#include "presentation/widgets/ButtonGraphics.h"
#include "presentation/widgets/CenterGridLayoutGroup.h"
#include "presentation/widgets/RectAreaExtension.h"
#include "presentation/widgets/SelectableEffectShadow.h"
#include "presentation/widgets/UiConvertUtils.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::CapturingConsole;
using testing_support::FramePump;
using TivraModule::ButtonGraphics;
using TivraModule::SelectableEffectShadow;
using TivraModule::UiConvertUtils;

namespace {

// Absolute tolerance for offsets and colours. The fades add up frame deltas such as 0.1 of 0.5 s
// in floats, so an exact comparison would fail on rounding.
constexpr float kEps = 1e-4f;

void ExpectVector(Vector2 got, Vector2 expected) {
    EXPECT_NEAR(got.x, expected.x, kEps);
    EXPECT_NEAR(got.y, expected.y, kEps);
}

RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 size) {
    auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
}

void ExpectColor(Color got, Color expected) {
    EXPECT_NEAR(got.r, expected.r, kEps);
    EXPECT_NEAR(got.g, expected.g, kEps);
    EXPECT_NEAR(got.b, expected.b, kEps);
    EXPECT_NEAR(got.a, expected.a, kEps);
}

// --- shadows ---

class PushShadows : public ::testing::Test {
  protected:
    // A button with a shadow on its image and one on a child image; created inactive so
    // the shadows are configured before the component takes their base offsets.
    void Make(Vector2 offset) {
        GameObject* go = GameObject::Create("Button");
        go->SetActive(false);
        go->AddComponent<RectTransform>()->SetSizeDelta({200, 80});
        go->AddComponent<Image>();
        button = go->AddComponent<Button>();
        ColorBlock colors;
        // Half a second makes one 0.1 s frame a fifth of the way, and the offsets expected below
        // are counted in these steps.
        colors.fadeDuration = 0.5f;
        button->SetColors(colors);
        own = go->AddComponent<Shadow>();
        own->effectDistance = offset;
        RectTransform* label = MakeRect("Label", go->transform(), {100, 40});
        label->gameObject()->AddComponent<Image>();
        inner = label->gameObject()->AddComponent<Shadow>();
        inner->effectDistance = offset;
        // Added last, when both shadows already exist and carry their offsets; the component finds
        // them by itself, since nothing hands them over.
        effect = go->AddComponent<SelectableEffectShadow>();
        go->SetActive(true);
        // A handler called between frames takes its first step at once, with the delta of the
        // latest frame. Without this frame that step would not be the 0.1 s the tests reckon with.
        pump.Frame(0.1);  // the frames' delta from here on
    }
    // The handlers are called directly with one shared event object, so no raycast or event system
    // decides the order; each test sets the sequence of enter, down, up and exit itself.
    void Enter() { effect->OnPointerEnter(data); }
    void Exit() { effect->OnPointerExit(data); }
    void Down() { effect->OnPointerDown(data); }
    void Up() { effect->OnPointerUp(data); }
    // The shadow on the button and the one on the child have the same base offset and must move in
    // step.
    void ExpectBoth(Vector2 offset) {
        ExpectVector(own->effectDistance, offset);
        ExpectVector(inner->effectDistance, offset);
    }

    FramePump pump;
    PointerEventData data;
    Button* button = nullptr;
    Shadow* own = nullptr;
    Shadow* inner = nullptr;
    SelectableEffectShadow* effect = nullptr;
};

TEST_F(PushShadows, PressingShrinksTheShadowsOverTheFadeAndReleasingGrowsThemBack) {
    Make({2, -2});
    // One shadow sits on the button and one on its child, so a count of two shows that the search
    // covers both levels.
    ASSERT_EQ(effect->shadows().size(), 2u);
    ExpectVector(effect->BaseDistance(inner), {2, -2});
    Enter();  // hovered but not pressed: the shrink ends at once
    EXPECT_FALSE(effect->IsShrinking(own));
    ExpectBoth({2, -2});
    Down();  // the first step runs at once: 0.1 of 0.5 s
    EXPECT_TRUE(effect->IsShrinking(own));
    // After one step 1 - 0.1 / 0.5 = 80 % of the base is left: 2 * 0.8 = 1.6.
    ExpectBoth({1.6f, -1.6f});
    pump.Frames(2, 0.1);
    ExpectBoth({0.8f, -0.8f});
    pump.Frames(2, 0.1);
    ExpectBoth({0, 0});
    // The fifth step has already brought the offset to zero; the running state is checked one
    // frame later, when the effect has had its turn to end.
    pump.Frame(0.1);
    EXPECT_FALSE(effect->IsShrinking(own));
    EXPECT_FALSE(effect->IsShrinking(inner));

    Up();
    EXPECT_TRUE(effect->IsGrowing(own));
    // Growing also steps at once: 0.1 / 0.5 of the base offset 2 is 0.4.
    ExpectBoth({0.4f, -0.4f});
    pump.Frames(4, 0.1);
    ExpectBoth({2, -2});
    pump.Frame(0.1);
    EXPECT_FALSE(effect->IsGrowing(own));
    ExpectBoth({2, -2});
}

TEST_F(PushShadows, ATakeOverStartsAtItsOwnStartingPoint) {
    Make({2, -2});
    Enter();
    Down();
    pump.Frames(2, 0.1);  // 0.3 of 0.5 s: at 40 %
    ExpectBoth({0.8f, -0.8f});
    // Growing has 60 % of the way to go, so 0.3 s, but runs from zero: a third after
    // its first step.
    Up();
    // The first step covers 0.1 / 0.3 of the base, 2 / 3, so the shadow drops from 0.8 to about
    // 0.67 before it grows. A run that went on from 0.8 would fail here.
    ExpectBoth({2.0f / 3, -2.0f / 3});
    // Two more frames complete the 0.3 s, so the full offset is back after three steps instead of
    // five.
    pump.Frames(2, 0.1);
    ExpectBoth({2, -2});
    // Leaving while released changes nothing more.
    Exit();
    pump.Frame(0.1);
    ExpectBoth({2, -2});
}

TEST_F(PushShadows, OffsetsWithoutAPositiveComponentOrOfZeroLengthNeverMove) {
    struct Case {
        const char* name;
        Vector2 offset;
    };
    // The offset {2, -2} of the other tests moves because its x is positive. Here neither case has
    // a positive component, and the second has no length either.
    const Case cases[] = {{"down and left", {-2, -2}}, {"zero", {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.offset);
        Enter();
        Down();
        // Asked right after the press, before any frame, so this shows that no shrink was started
        // at all, not that one has already ended.
        EXPECT_FALSE(effect->IsShrinking(own));
        pump.Frames(3, 0.1);
        ExpectBoth(c.offset);
        Up();
        EXPECT_FALSE(effect->IsGrowing(own));
        pump.Frames(3, 0.1);
        ExpectBoth(c.offset);
        // With a base of zero length, the share of the way still to go would be 0 / 0. A finite x
        // shows that no NaN got into the shadow.
        EXPECT_TRUE(std::isfinite(own->effectDistance.x));
        // The frame that follows lets the destruction take effect before the next Make()
        // overwrites the fixture's pointers.
        Destroy(button->gameObject());
        pump.Frame();
    }
}

TEST_F(PushShadows, EnablingRestoresTheBaseOffsets) {
    Make({2, -2});
    Enter();
    Down();
    pump.Frames(2, 0.1);
    ExpectBoth({0.8f, -0.8f});
    // Switched off and on in the middle of a shrink, at 40 %. No frame passes in between, so the
    // offsets must be restored inside these calls, and the shrink must be dropped rather than
    // resumed.
    effect->SetEnabled(false);
    effect->SetEnabled(true);
    ExpectBoth({2, -2});
    EXPECT_FALSE(effect->IsShrinking(own));
    EXPECT_FALSE(effect->IsGrowing(own));
}

// --- button graphics ---

class ExposedButtonGraphics : public ButtonGraphics {
  public:
    using ButtonGraphics::DoStateTransition;
};

class ButtonGraphicsTest : public ::testing::Test {
  protected:
    // Builds Button { Icon { Label } }. The label hangs under the icon, not directly under the
    // button, so a search of the direct children alone would miss it.
    ButtonGraphicsTest() {
        GameObject* go = GameObject::Create("Button");
        go->SetActive(false);
        go->AddComponent<RectTransform>()->SetSizeDelta({200, 80});
        target = go->AddComponent<Image>();
        button = go->AddComponent<ExposedButtonGraphics>();
        colors.selectedColor = {0.2f, 0.4f, 0.6f, 0.8f};
        // A multiplier other than 1 makes its use visible: applied to the selected colour it would
        // give 0.3, 0.6, 0.9 and 1.2 instead of 0.2, 0.4, 0.6 and 0.8.
        colors.colorMultiplier = 1.5f;
        colors.fadeDuration = 0.2f;
        button->SetColors(colors);
        RectTransform* icon = MakeRect("Icon", go->transform(), {40, 40});
        iconImage = icon->gameObject()->AddComponent<Image>();
        labelText = MakeRect("Label", icon, {100, 40})->gameObject()->AddComponent<Text>();
        go->SetActive(true);
        pump.Frame();
    }
    // The time scale is global. One test sets it to 0, and the destructor also runs after a failed
    // assertion, so later tests don't inherit stopped time.
    ~ButtonGraphicsTest() override { Time::SetTimeScale(1); }

    // A graphic without a GraphicTint counts as white. The checks for no tint therefore hold
    // whether the component is missing or present with a white tint.
    static Color TintOf(Graphic* g) {
        auto* tint = g->GetComponent<GraphicTint>();
        return tint != nullptr ? tint->current() : Color::white();
    }

    FramePump pump;
    ColorBlock colors;
    Image* target = nullptr;
    Image* iconImage = nullptr;
    Text* labelText = nullptr;
    ExposedButtonGraphics* button = nullptr;
};

TEST_F(ButtonGraphicsTest, TheSelectedColourFadesOverEveryGraphicInUnscaledTime) {
    // The button's own image, the icon and the label.
    EXPECT_EQ(button->graphics().size(), 3u);
    // Scaled time now stands still, so a fade that counted scaled deltas would stay at its start.
    Time::SetTimeScale(0);
    button->OnSelect();
    // 0.1 s is half of the 0.2 s fade: it must still be running and must not have reached the
    // selected colour.
    pump.Frame(0.1);
    for (Graphic* g : button->graphics()) {
        EXPECT_TRUE(g->GetComponent<GraphicTint>()->fading());
        EXPECT_NE(TintOf(g), colors.selectedColor);
    }
    // Together with the first frame this makes 0.35 s, well past the fade's end.
    pump.Seconds(0.25);
    // Without the multiplier, alpha included, on the target too.
    for (Graphic* g : button->graphics()) {
        SCOPED_TRACE(g->gameObject()->GetName());
        ExpectColor(TintOf(g), colors.selectedColor);
    }
    EXPECT_EQ(iconImage->color(), Color::white());  // the graphics' own colours stay
}

TEST_F(ButtonGraphicsTest, OtherTransitionsAndInactiveElementsTintNothingUnderTheTarget) {
    button->SetTransition(Selectable::Transition::None);
    // The second argument asks for an instant change, so the tint can be read right away and
    // compared exactly, without a frame in between.
    button->DoStateTransition(SelectionState::Selected, true);
    EXPECT_EQ(TintOf(iconImage), Color::white());
    EXPECT_EQ(TintOf(labelText), Color::white());

    // Tinting is switched back on first, so that only the inactive object can hold the colour back
    // in the next step.
    button->SetTransition(Selectable::Transition::ColorTint);
    button->gameObject()->SetActive(false);
    button->DoStateTransition(SelectionState::Selected, true);
    EXPECT_EQ(TintOf(iconImage), Color::white());
    EXPECT_EQ(TintOf(labelText), Color::white());

    // The counter-check: the same call on the active button does tint both graphics, so the white
    // results above come from the transition mode and the inactive state.
    button->gameObject()->SetActive(true);
    button->DoStateTransition(SelectionState::Selected, true);
    EXPECT_EQ(TintOf(iconImage), colors.selectedColor);
    EXPECT_EQ(TintOf(labelText), colors.selectedColor);
}

// --- conversions ---

class Conversions : public ::testing::Test {
  protected:
    // The screen size is global, and one of these tests changes it.
    ~Conversions() override { Screen::ResetForTests(); }
    FramePump pump;
    CapturingConsole console;
};

TEST_F(Conversions, WithoutACanvasOrACameraThePositionComesBackWithOneError) {
    Vector3 world{12, -7, 3};
    Vector3 got = UiConvertUtils::ConvertToUiPosition(world, nullptr);
    EXPECT_EQ(got, world);
    EXPECT_EQ(console.Messages(LogType::Error),
              std::vector<std::string>{"ConvertToUiPosition: canvas is null"});

    // The comparison below is with the whole list of errors, so the message about the canvas has
    // to go first.
    console.Clear();
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    // The canvas has no camera of its own. A main camera left in the scene would offer another way
    // to convert and defeat the check that follows.
    ASSERT_EQ(Camera::main(), nullptr);
    got = UiConvertUtils::ConvertToUiPosition(world, canvas);
    EXPECT_EQ(got, world);
    EXPECT_EQ(console.Messages(LogType::Error),
              std::vector<std::string>{"ConvertToUiPosition: camera is null"});
}

TEST_F(Conversions, AWorldPointLandsInReferenceUnitsAtAnyCanvasScale) {
    // A 720 x 1440 screen seen by a camera with 1 world unit per pixel; the reference
    // height is 1280, so 200 pixels above the centre are 177.8 reference units.
    Screen::SetSize(720, 1440);
    GameObject* camGo = GameObject::Create("Camera");
    auto* camera = camGo->AddComponent<Camera>();
    camera->SetOrthographic(true);
    // The orthographic size is half the visible height: 2 * 720 = 1440 world units over 1440
    // pixels.
    camera->SetOrthographicSize(720);
    camGo->transform()->SetPosition({0, 0, -10});
    struct Case {
        const char* name;
        CanvasScaler::ScaleMode mode;
        float factor;
    };
    // Both cases must give the same point although the canvas scale differs. For the first, a
    // factor of 1 is the width's ratio, 720 / 720; the height's would be 1440 / 1280 = 1.125.
    const Case cases[] = {
        {"scale with the screen", CanvasScaler::ScaleMode::ScaleWithScreenSize, 1},
        {"constant factor 2", CanvasScaler::ScaleMode::ConstantPixelSize, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("Canvas");
        go->AddComponent<RectTransform>();
        auto* canvas = go->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
        canvas->SetPlaneDistance(5);
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(c.mode);
        scaler->SetScaleFactor(c.factor);
        // No frame is pumped here, so the scaler's factor reaches the canvas through this call.
        // The check after it makes sure the conversion runs at the scale the case is meant to
        // have.
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, kEps);
        Vector3 got = UiConvertUtils::ConvertToUiPosition({100, 200, 0}, canvas);
        // x is scaled by the height's ratio too: 100 * 1280 / 1440 is about 88.9.
        EXPECT_NEAR(got.x, 100.0f * 1280 / 1440, 1e-2f);
        EXPECT_NEAR(got.y, 200.0f * 1280 / 1440, 1e-2f);
        EXPECT_EQ(got.z, 0);
        // The canvas size in its own units over the reference size: 1 and 1.125 at factor 1, 0.5
        // and 0.5625 at factor 2.
        ExpectVector(UiConvertUtils::GetCanvasRealSizeRatio(canvas->rectTransform()),
                     {720 / c.factor / 720, 1440 / c.factor / 1280});
        // Removed at once, so the next case doesn't run with two canvases in the scene.
        DestroyImmediate(go);
    }
    EXPECT_TRUE(console.Messages(LogType::Error).empty());
    EXPECT_TRUE(console.Messages(LogType::Warning).empty());
}

TEST_F(Conversions, WithoutACanvasScalerTheRatioIsOneAndThePointStaysUnscaled) {
    GameObject* go = GameObject::Create("Canvas");
    auto* rt = go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>();
    RectTransform* child = MakeRect("Child", rt, {10, 10});
    // The ratio is asked for at a child, so the canvas has to be found from below.
    ExpectVector(UiConvertUtils::GetCanvasRealSizeRatio(child), {1, 1});
    EXPECT_EQ(console.Count(LogType::Warning), 1u);
    Vector3 got = UiConvertUtils::AdjustUiPositionToRealCanvasSize(child, {30, 40, 5});
    EXPECT_EQ(got, (Vector3{30, 40, 5}));
}

// The id tells which instance a search returned, and as a type of this test it is found nowhere
// but where the test puts it.
class Marker : public Behaviour {
  public:
    std::string id;
};

TEST_F(Conversions, TheHierarchySearchTakesTheRootThenActiveDescendantsDepthFirst) {
    // Root { A { A1 (inactive) { Marker a1 }, A2 { Deep { Marker deep } } }, B { Marker b } }
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* a1 = GameObject::Create("A1", a->transform());
    a1->AddComponent<Marker>()->id = "a1";
    a1->SetActive(false);
    GameObject* a2 = GameObject::Create("A2", a->transform());
    GameObject* deep = GameObject::Create("Deep", a2->transform());
    deep->AddComponent<Marker>()->id = "deep";
    GameObject* b = GameObject::Create("B", root->transform());
    b->AddComponent<Marker>()->id = "b";

    // From any element of the tree, the search starts at the root.
    for (GameObject* from : {b, deep, root}) {
        Marker* found = UiConvertUtils::GetHighestComponentInHierarchy<Marker>(from->transform());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, "deep");
    }
    // Once the root has a marker it wins over all those below it.
    root->AddComponent<Marker>()->id = "root";
    EXPECT_EQ(UiConvertUtils::GetHighestComponentInHierarchy<Marker>(deep->transform())->id, "root");
    EXPECT_EQ(UiConvertUtils::GetHighestComponentInHierarchy<Canvas>(deep->transform()), nullptr);
    EXPECT_EQ(UiConvertUtils::GetHighestComponentInHierarchy<Marker>(nullptr), nullptr);
}

TEST_F(Conversions, BoundsRunFromTheBottomLeftToTheTopRightCornerEvenWhenRotated) {
    struct Case {
        const char* name;
        float degrees;
        Vector2 size;
    };
    // The size is the top right corner minus the bottom left one, so it carries signs. After a
    // quarter turn the corners (-100, -50) and (100, 50) lie at (50, -100) and (-50, 100), which
    // gives (-100, 200).
    const Case cases[] = {
        {"upright", 0, {200, 100}}, {"quarter turn", 90, {-100, 200}}, {"half turn", 180, {-200, -100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("Panel");
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({200, 100});
        // The z of 7 must not show up in the bounds, whose centre and size are flat.
        rt->SetPosition({300, 400, 7});
        rt->SetEulerAngles({0, 0, c.degrees});
        Bounds bounds = TivraModule::RectAreaExtension::GetBounds(rt);
        EXPECT_NEAR(bounds.center.x, 300, 1e-3f);
        EXPECT_NEAR(bounds.center.y, 400, 1e-3f);
        EXPECT_EQ(bounds.center.z, 0);
        EXPECT_NEAR(bounds.size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(bounds.size.y, c.size.y, 1e-3f);
        EXPECT_EQ(bounds.size.z, 0);
        DestroyImmediate(go);
    }
    Bounds none = TivraModule::RectAreaExtension::GetBounds(nullptr);
    EXPECT_EQ(none.size, (Vector3{}));
    // Exactly one error in the whole test: the null call logs it, and the three valid calls log
    // none.
    EXPECT_EQ(console.Count(LogType::Error), 1u);
}

}  // namespace
