// Widgets driven by taps and drags: scroll views stopping at their bounds and coasting,
// toggles with and without notification, sliders, and button tints fading in unscaled
// time.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/GraphicTint.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "engine/ui/widgets/Slider.h"
#include "engine/ui/widgets/Toggle.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "tests/engine/input/PointerTestSupport.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using pointer_test::MakeCanvas;
using pointer_test::MakeImage;
using testing_support::FramePump;
using testing_support::InputDriver;

namespace {

// Builds widgets on a canvas, drives them with simulated taps and drags, and checks both their
// state and what they show. The fixture supplies the canvas, the frame pump and an input driver
// working on that pump; each test adds the widgets it needs. Gestures go through the driver, while
// effects that take time, such as coasting and fading, need further frames from the pump. State
// colours are read from GraphicTint, because a tint leaves the graphic's own colour alone.
class Widgets : public ::testing::Test {
  protected:
    Widgets() { canvas = MakeCanvas("Canvas"); }

    // A 200 x 200 view at the screen centre over a 200 x 600 column of content, whose
    // top starts at the view's top (anchored position 0).
    ScrollRect* MakeScroll(ScrollRect::MovementType type, bool inertia) {
        Image* view = MakeImage("Scroll", canvas, {360, 640}, {200, 200}, Color::clear());
        auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
        GameObject* contentGo = GameObject::Create("Content", view->transform());
        auto* content = contentGo->AddComponent<RectTransform>();
        // Anchor and pivot both sit at the top middle, so anchored y is simply how far the content
        // has been scrolled up. It runs from 0 to 600 - 200 = 400, the bounds the scroll tests
        // check against.
        content->SetAnchors({0.5f, 1}, {0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({200, 600});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->horizontal = false;
        scroll->movementType = type;
        scroll->inertia = inertia;
        return scroll;
    }

    // Declared before the driver, which is constructed from it; members are initialised in order
    // of declaration.
    FramePump pump;
    InputDriver input{pump};
    GameObject* canvas = nullptr;
};

TEST_F(Widgets, AClampedScrollViewFollowsTheDragAndStopsAtItsBounds) {
    ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Clamped, false);
    // Finger up, content up; it follows from where the drag began (the first 25 px
    // step crossed the threshold).
    input.DragAt({360, 600}, {360, 700}, 4);
    // The drag covers 100 px in four steps of 25, and the step that crosses the threshold does not
    // move the content, which leaves 75.
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 75);
    // 640 px in six steps is far more than the 325 still to go, even without the first step, so
    // the clamp has to act. The drag back down exceeds the full 400 in the same way.
    input.DragAt({360, 560}, {360, 1200}, 6);
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 400);  // bottom edge reached
    // The normalized position runs against anchored y: 0 is the bottom of the content and 1 the
    // top.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    input.DragAt({360, 700}, {360, 0}, 6);
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 0);  // top edge
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().x, 0);  // horizontal is off
}

TEST_F(Widgets, AnElasticScrollViewCoastsThenSettlesInsideItsBounds) {
    ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Elastic, true);
    input.DragAt({360, 560}, {360, 720}, 2);  // a quick flick
    // Kept as the mark to compare with: after release only inertia can carry the content further.
    float released = scroll->content()->anchoredPosition().y;
    EXPECT_GT(scroll->velocity().y, 0);
    pump.Frames(5);
    EXPECT_GT(scroll->content()->anchoredPosition().y, released);  // inertia
    // Long enough for the coasting to end, as the velocity is then expected to be exactly 0.
    pump.Seconds(5);
    EXPECT_EQ(scroll->velocity().y, 0);
    float y = scroll->content()->anchoredPosition().y;
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 400.01f);

    // Pulled past the top, it springs back to the edge.
    input.DragAt({360, 700}, {360, 500}, 4);
    pump.Seconds(3);
    EXPECT_NEAR(scroll->content()->anchoredPosition().y, 0, 0.05f);
}

TEST_F(Widgets, AToggleSetWithoutNotifyRaisesNoEvent) {
    Image* box = MakeImage("Toggle", canvas, {360, 640}, {80, 80});
    Image* check = MakeImage("Check", box->gameObject(), {360, 640}, {60, 60});
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    toggle->SetGraphic(check);
    // Without a transition the check appears and vanishes at once, so its alpha can be read
    // without pumping frames for a fade.
    toggle->SetToggleTransition(Toggle::ToggleTransition::None);
    std::vector<bool> events;
    toggle->onValueChanged.Add([&](bool on) { events.push_back(on); });

    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(events.empty());
    EXPECT_FLOAT_EQ(GraphicTint::For(check)->current().a, 1);  // the check shows anyway

    toggle->SetIsOn(true);  // no change, no event
    EXPECT_TRUE(events.empty());
    // The tap lands on the check, a child of the box, and still flips the Toggle on its parent.
    input.Tap("Canvas/Toggle/Check");
    EXPECT_FALSE(toggle->isOn());
    // One entry in total: neither the silent set nor setting the value it already had was
    // reported.
    EXPECT_EQ(events, std::vector<bool>{false});
    EXPECT_FLOAT_EQ(GraphicTint::For(check)->current().a, 0);
}

TEST_F(Widgets, TogglesOfAGroupAreExclusive) {
    auto* group = canvas->AddComponent<ToggleGroup>();
    auto* a = MakeImage("A", canvas, {300, 640}, {50, 50})->gameObject()->AddComponent<Toggle>();
    auto* b = MakeImage("B", canvas, {400, 640}, {50, 50})->gameObject()->AddComponent<Toggle>();
    // Both join the group before either is switched on, so turning on B can switch off A.
    a->SetGroup(group);
    b->SetGroup(group);
    a->SetIsOn(true);
    input.Tap("Canvas/B");
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    // A second tap would switch a lone toggle off; here the group keeps its one active member on.
    input.Tap("Canvas/B");  // the last one on stays on
    EXPECT_TRUE(b->isOn());
}

TEST_F(Widgets, ASliderTakesItsValueFromThePointerAndShowsItInTheFill) {
    Image* track = MakeImage("Slider", canvas, {360, 640}, {200, 20});
    auto* slider = track->gameObject()->AddComponent<Slider>();
    Image* fill = MakeImage("Fill", track->gameObject(), {360, 640}, {0, 0}, Color::green());
    slider->SetFillRect(fill->rectTransform());
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    std::vector<float> values;
    slider->onValueChanged.Add([&](float v) { values.push_back(v); });

    // The track is 200 wide around 360, so it spans 260 to 460, and 310 lies 50 / 200 = 0.25
    // along. On a range of 0 to 10 that is 2.5, and the fill's right anchor takes the 0.25 itself.
    input.TapAt({310, 640});  // a quarter along
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax().x, 0.25f);
    // The drag ends at 600, beyond the track's end at 460, and the value stops at the maximum.
    input.DragAt({310, 640}, {600, 640}, 3);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(values.back(), 10);

    slider->SetValueWithoutNotify(-5);  // clamped, silent
    EXPECT_FLOAT_EQ(slider->value(), 0);
    // The last recorded value is still 10 although the slider now stands at 0, which shows that no
    // event was raised.
    EXPECT_EQ(values.back(), 10);
    slider->SetFillColor(Color::red());
    EXPECT_EQ(fill->color(), Color::red());

    // A progress bar: not interactable, pointer ignored.
    slider->SetInteractable(false);
    // Were the pointer heeded, 400 would give 140 / 200 of the range, a value of 7.
    input.TapAt({400, 640});
    EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST_F(Widgets, ButtonTintsFadeInUnscaledTimeAndFollowOverrides) {
    Image* image = MakeImage("Button", canvas, {360, 640}, {200, 100});
    auto* button = image->gameObject()->AddComponent<Button>();
    ColorBlock colors;
    colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    colors.pressedColor = {0.2f, 0.2f, 0.2f, 1};
    colors.fadeDuration = 0.2f;
    button->SetColors(colors);
    pump.Frame();

    Time::SetTimeScale(0);  // paused game: buttons still react
    button->SetInteractable(false);
    // A few frames start the fade but do not finish its 0.2 s. The 0.25 s pumped afterwards take
    // it past the end, even with game time standing still.
    pump.Frames(3);
    GraphicTint* tint = GraphicTint::For(image);
    EXPECT_TRUE(tint->fading());
    pump.Seconds(0.25);
    EXPECT_FALSE(tint->fading());
    EXPECT_EQ(tint->current(), colors.disabledColor);
    EXPECT_EQ(image->color(), Color::white());  // the graphic's own colour is kept

    button->SetStateOverride(SelectionState::Pressed);  // shown at once
    EXPECT_EQ(tint->current(), colors.pressedColor);
    // Clearing the override brings back the button's real state, which is still disabled, again
    // without a fade.
    button->SetStateOverride(std::nullopt);
    EXPECT_EQ(tint->current(), colors.disabledColor);
    // The scale is set through a static call and would outlast this test, so it is put back. The
    // checks above are all EXPECT, which do not return early, so a failed one cannot skip this
    // line.
    Time::SetTimeScale(1);
}

}  // namespace

namespace {

// The numbers here carry the test below. Height control is off, so the children count with their
// own heights of 80 and 60, and the fitter replaces the list's height of 400. The pressed colour
// has a fade of 0, so it shows as soon as the button goes down.
constexpr const char* kMenu = R"json({
  "name": "Menu",
  "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": 5}}, {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "List", "transform": {"type": "RectTransform", "sizeDelta": [300, 400]},
     "components": [
       {"type": "VerticalLayoutGroup", "properties": {"padding": [10, 10, 10, 10], "spacing": 20,
                                                       "childControlHeight": false, "childForceExpandHeight": false}},
       {"type": "ContentSizeFitter", "properties": {"verticalFit": "PreferredSize"}}],
     "children": [
       {"name": "Play", "transform": {"type": "RectTransform", "sizeDelta": [100, 80]},
        "components": [{"type": "Image"},
                       {"type": "Button", "properties": {"colors": {"pressedColor": [1, 0, 0, 1], "fadeDuration": 0}}}]},
       {"name": "Sound", "transform": {"type": "RectTransform", "sizeDelta": [100, 60]},
        "components": [{"type": "Image"}, {"type": "Toggle", "properties": {"isOn": true}}]}
     ]}
  ]
})json";

TEST(WidgetTemplates, TemplatesNameWidgetsAndTheDriverTapsThemByPath) {
    FramePump pump;
    InputDriver input(pump);
    // Comes before the template is registered and built, as the JSON refers to widgets by their
    // type names.
    WidgetsModule::Install();
    ASSERT_TRUE(TemplateRegistry::RegisterTemplate("Menu", kMenu));
    GameObject* menu = Instantiate("Menu");
    ASSERT_NE(menu, nullptr);
    Canvas::ForceUpdateCanvases();
    pump.Frame();
    auto* list = dynamic_cast<RectTransform*>(menu->transform()->Find("List"));
    // Padding, Play, spacing, Sound, padding: 180.
    EXPECT_FLOAT_EQ(list->rect().height, 10 + 80 + 20 + 60 + 10);

    auto* play = menu->transform()->Find("List/Play")->GetComponent<Button>();
    int clicks = 0;
    play->onClick.Add([&] { ++clicks; });
    auto* sound = menu->transform()->Find("List/Sound")->GetComponent<Toggle>();
    EXPECT_TRUE(sound->isOn());

    // Driver paths start at the root object, whose name gets "(Clone)" on instantiation, whereas
    // Find above starts below the menu. Tap returns false for a path that leads to no object, as
    // the Missing check shows.
    ASSERT_TRUE(input.Tap("Menu(Clone)/List/Play"));
    ASSERT_TRUE(input.Tap("Menu(Clone)/List/Sound"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(sound->isOn());
    EXPECT_FALSE(input.Tap("Menu(Clone)/List/Missing"));

    Vector2 at;
    // Fills in the point through its second argument, so at may be used only after this has
    // returned true.
    ASSERT_TRUE(InputDriver::ScreenPointOf("Menu(Clone)/List/Play", at));
    // Pressed and released by hand, because Tap would already have let go before the pressed tint
    // could be read.
    input.Down(at);
    EXPECT_EQ(GraphicTint::For(play->targetGraphic())->current(), Color::red());
    input.Up(at);
}

}  // namespace
