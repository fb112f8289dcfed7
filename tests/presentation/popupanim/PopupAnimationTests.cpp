// The popup slide animation on a 1080 x 1920 screen with a driven clock: the elastic show
// and close, each direction, a newer run killing an older one, the late-settling panel,
// and a popup opened and closed through the popup stack.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "presentation/popupanim/PopupAnimModule.h"
#include "presentation/popupanim/PopupAnimationUi.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

using engine::Ease;
using engine::Vector2;
using TivraModule::PopupAnimationUi;
using TivraModule::TivraConstants;
using Direction = PopupAnimationUi::DIRECTION;

namespace {

// The panel is laid out at (30, -40), away from the origin, so a test can tell "back at its place"
// from "at zero". Only target and bg are set; directions, eases and times keep the component's
// defaults, which the first test checks.
constexpr const char* kSliding = R"json({
  "name": "SlidingPopup", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas"}, {"type": "CanvasPopupHandler"},
                 {"type": "PopupAnimationUi", "properties": {"target": {"$ref": "Panel", "component": "RectTransform"},
                                                             "bg": {"$ref": "Dim"}}}],
  "children": [
    {"name": "Dim", "active": false, "transform": {"type": "RectTransform"},
     "components": [{"type": "Image", "properties": {"color": [0, 0, 0, 0.6]}}]},
    {"name": "Panel", "transform": {"type": "RectTransform", "sizeDelta": [600, 400], "anchoredPosition": [30, -40]},
     "components": [{"type": "Image", "properties": {"color": [0.95, 0.93, 0.88, 1]}}]}]
})json";

// Sets up one screen, camera and popup template for each test. Make creates the popup, and At and
// Step then work on the panel it found.
class PopupAnimationTest : public ::testing::Test {
  protected:
    PopupAnimationTest() {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        // Both modules are installed before any test instantiates the template, which names its
        // components only by strings.
        Navlor::NavigationModule::Install();
        TivraModule::PopupAnimModule::Install();
        engine::TemplateRegistry::RegisterTemplate("SlidingPopup", kSliding);
        sandbox.RecordMainThread();
        TivraModule::Debugger::SetEnableLocalLog(true);
        // The offsets in the tests come from this size: 1920 is the screen height and 1080 its
        // width.
        driver.Resize(1080, 1920);
        auto* eye = engine::GameObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
    }
    ~PopupAnimationTest() override {
        // A test that stops at a failed ASSERT can leave scripted numbers behind; clearing them
        // keeps them out of the next test.
        engine::Random::ClearScript();
        TivraModule::Debugger::SetEnableLocalLog(false);
    }

    // Also points panel and dim at the new popup, so At() refers to the one made last. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    PopupAnimationUi* Make() {
        engine::GameObject* go = engine::Instantiate("SlidingPopup");
        auto* animation = go->GetComponent<PopupAnimationUi>();
        EXPECT_NE(animation, nullptr);
        panel = animation->Target();
        dim = animation->BG();
        return animation;
    }
    Vector2 At() const { return panel->anchoredPosition(); }
    // Counts in frames of 0.01 s, so Step(72) is 0.72 s of animation.
    void Step(int hundredths) { driver.Frames(hundredths, 0.01); }

    testing_support::ScreenDriver driver;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    engine::RectTransform* panel = nullptr;
    engine::GameObject* dim = nullptr;
};

TEST_F(PopupAnimationTest, DefaultsDropThePanelFromAScreenHeightWithAnElasticSettleAndLiftItOut) {
    PopupAnimationUi* animation = Make();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(animation->ShowDirection(), Direction::DOWN);
    EXPECT_EQ(animation->CloseDirection(), Direction::UP);
    EXPECT_EQ(animation->ShowEase(), Ease::OutElastic);
    EXPECT_EQ(animation->CloseEase(), Ease::InElastic);
    // These adjusted times are not how long the slides last. The Evaluate calls below use them as
    // the elastic period, with durations of 0.7 s for the show and 0.3 s for the close.
    EXPECT_FLOAT_EQ(animation->AdjustedShowTime(), 0.4375f);
    EXPECT_FLOAT_EQ(animation->AdjustedCloseTime(), 0.4875f);

    engine::Task<std::int32_t> in = animation->AnimationIn();
    // Checked before any frame has run: the background, the screen size and the laid-out position
    // are all handled within the AnimationIn call itself.
    EXPECT_TRUE(dim->activeSelf());
    EXPECT_FLOAT_EQ(animation->ScreenSizeTaken().x, 1080.0f);
    EXPECT_FLOAT_EQ(animation->ScreenSizeTaken().y, 1920.0f);
    EXPECT_FLOAT_EQ(animation->OriginalPos().x, 30.0f);
    EXPECT_FLOAT_EQ(animation->OriginalPos().y, -40.0f);
    // A frame of zero length puts the panel at its start offset without using up time, so step i
    // below falls at exactly 0.01 * i seconds.
    driver.Frame(0.0);
    EXPECT_FLOAT_EQ(At().x, 30.0f);
    EXPECT_FLOAT_EQ(At().y, -40.0f + 1920.0f) << "one screen height higher";

    // Follows OutElastic with amplitude 0.8 and period 0.4375 s, and overshoots below.
    float lowest = At().y;
    for (int i = 1; i <= 69; ++i) {
        Step(1);
        // The panel's height is -40 + 1920 * (1 - eased): 1880 at eased 0 and -40 at eased 1. The
        // elastic curve goes above 1 on its way, which takes the panel below -40.
        const float eased =
            engine::Evaluate(Ease::OutElastic, 0.01f * static_cast<float>(i), 0.7f, 0.8f, 0.4375f);
        if (i % 10 == 0) {
            EXPECT_NEAR(At().y, -40.0f + 1920.0f * (1 - eased), 0.5f) << i;
        }
        // Taken at every step, not just the compared ones, so that the lowest point of the swing
        // is not missed.
        lowest = std::min(lowest, At().y);
    }
    EXPECT_LT(lowest, -40.0f - 10.0f) << "an elastic overshoot past the laid-out place";
    // 0.69 s have passed of 0.7; the three steps after this go past the end and leave room for the
    // final position check.
    EXPECT_FALSE(in.IsCompleted());
    Step(3);
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(At().x, 30.0f);
    EXPECT_FLOAT_EQ(At().y, -40.0f);

    engine::Task<std::int32_t> out = animation->AnimationOut();
    EXPECT_FALSE(dim->activeSelf());
    Step(15);
    // Halfway through the 0.3 s close. The curve now runs from the laid-out place outwards, so the
    // offset is 1920 times the eased value itself.
    const float pulled = engine::Evaluate(Ease::InElastic, 0.15f, 0.3f, 0.8f, 0.4875f);
    EXPECT_NEAR(At().y, -40.0f + 1920.0f * pulled, 0.5f);
    EXPECT_FALSE(out.IsCompleted());
    Step(17);
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(At().y, -40.0f + 1920.0f) << "upwards, one screen height";
    // The panel ended at its place, so the extra wait for a late-settling panel must not have been
    // used.
    EXPECT_FALSE(console.Contains("FIXME : PopupAnimation Wait 2 frame"));
}

TEST_F(PopupAnimationTest, EachDirectionUsesTheScreenHeightAndRandomUsesTheWidthSideways) {
    struct Row {
        Direction direction;
        std::vector<int> script;
        float showX, showY;    // the start offset of a show
        float closeX, closeY;  // the end offset of a close
    };
    // With a fixed direction the show starts on the opposite side from where the close ends: UP
    // comes from -1920 and leaves to 1920. RANDOM draws one number for each of the two, and the
    // same number gives the same offset both times; 2 and 3 go sideways by 1080.
    const Row rows[] = {
        {Direction::UP, {}, 0, -1920, 0, 1920},          {Direction::DOWN, {}, 0, 1920, 0, -1920},
        {Direction::LEFT, {}, 1920, 0, -1920, 0},  // the height, not the width
        {Direction::RIGHT, {}, -1920, 0, 1920, 0},       {Direction::RANDOM, {0, 0}, 0, 1920, 0, 1920},
        {Direction::RANDOM, {1, 1}, 0, -1920, 0, -1920}, {Direction::RANDOM, {2, 2}, -1080, 0, -1080, 0},
        {Direction::RANDOM, {3, 3}, 1080, 0, 1080, 0},
    };
    for (const Row& row : rows) {
        PopupAnimationUi* animation = Make();
        animation->SetShowDirection(row.direction);
        animation->SetCloseDirection(row.direction);
        engine::Random::ScriptInts(row.script);
        engine::Task<std::int32_t> in = animation->AnimationIn();
        driver.Frame(0.0);
        EXPECT_FLOAT_EQ(At().x, 30.0f + row.showX) << static_cast<int>(row.direction);
        EXPECT_FLOAT_EQ(At().y, -40.0f + row.showY) << static_cast<int>(row.direction);
        // 72 and 32 frames are the 0.7 s show and the 0.3 s close with two frames to spare.
        Step(72);
        ASSERT_TRUE(in.IsCompleted());
        engine::Task<std::int32_t> out = animation->AnimationOut();
        Step(32);
        ASSERT_TRUE(out.IsCompleted());
        EXPECT_EQ(out.Result(), TivraConstants::Success);
        EXPECT_FLOAT_EQ(At().x, 30.0f + row.closeX) << static_cast<int>(row.direction);
        EXPECT_FLOAT_EQ(At().y, -40.0f + row.closeY) << static_cast<int>(row.direction);
        // Both scripted numbers must have been used, one by the show and one by the close.
        EXPECT_EQ(engine::Random::ScriptedIntsLeft(), 0u);
        engine::Destroy(animation->gameObject());
        driver.Frame();
    }
}

TEST_F(PopupAnimationTest, NoneStillSwitchesTheBackgroundAndEndsAtTheNextFrameCheck) {
    PopupAnimationUi* animation = Make();
    animation->SetShowDirection(Direction::NONE);
    animation->SetCloseDirection(Direction::NONE);
    engine::Task<std::int32_t> in = animation->AnimationIn();
    // With no slide to run, the background is still switched at once; only the result waits for
    // the frame.
    EXPECT_TRUE(dim->activeSelf());
    driver.Frame();
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    engine::Task<std::int32_t> out = animation->AnimationOut();
    EXPECT_FALSE(dim->activeSelf());
    driver.Frame();
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(At().x, 30.0f);
    EXPECT_FLOAT_EQ(At().y, -40.0f);
}

TEST_F(PopupAnimationTest, ACloseWithoutAShowGoesToTheAnchoredOrigin) {
    PopupAnimationUi* animation = Make();
    engine::Task<std::int32_t> out = animation->AnimationOut();
    Step(32);
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    // The panel ends at (0, 0), neither at its place (30, -40) nor a screen height away, because
    // the position and screen size that AnimationIn takes were not taken before this close.
    EXPECT_FLOAT_EQ(At().x, 0.0f);
    EXPECT_FLOAT_EQ(At().y, 0.0f);
}

TEST_F(PopupAnimationTest, OpeningWhileClosingKillsTheCloseAndReleasesItsWaiter) {
    PopupAnimationUi* animation = Make();
    engine::Task<std::int32_t> in = animation->AnimationIn();
    Step(72);
    ASSERT_TRUE(in.IsCompleted());
    engine::Task<std::int32_t> out = animation->AnimationOut();
    Step(20);
    ASSERT_FALSE(out.IsCompleted());
    // Makes sure the panel is really off its place; otherwise the checks after the second show
    // would pass without proving anything.
    ASSERT_GT(std::fabs(At().y + 40.0f), 1.0f) << "the close has moved the panel";

    engine::Task<std::int32_t> again = animation->AnimationIn();
    EXPECT_TRUE(dim->activeSelf());
    EXPECT_FLOAT_EQ(At().x, 30.0f) << "back at the laid-out place";
    EXPECT_FLOAT_EQ(At().y, -40.0f);
    // The remembered place must not be read again from the half-closed panel, or the popup would
    // settle wherever the interruption caught it.
    EXPECT_FLOAT_EQ(animation->OriginalPos().y, -40.0f);
    driver.Frame(0.0);
    // The old close ends with Fail and not Success, so a caller awaiting it can tell that it was
    // cut short.
    ASSERT_TRUE(out.IsCompleted()) << "the killed close's waiter is let go";
    EXPECT_EQ(out.Result(), TivraConstants::Fail);
    EXPECT_FLOAT_EQ(At().y, -40.0f + 1920.0f) << "the show starts from its offset";
    Step(72);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(At().y, -40.0f);
}

TEST_F(PopupAnimationTest, APanelFarFromItsPlaceAtTheEndGetsTwoMoreFrames) {
    PopupAnimationUi* animation = Make();
    animation->SetShowEase(Ease::Linear);
    bool told = false;
    animation->AnimateShow([&] { told = true; });
    // Moved by layout before the slide's first step: the slide ends there, far away.
    panel->SetAnchoredPosition({30, 2000});
    Step(70);
    // Looks for the frame in which the check logs its message, allowing up to ten frames past the
    // 0.7 s, and makes sure the callback has not run by then. The panel ends about 2040 units from
    // its place, which is what sets off the extra wait.
    for (int guard = 0; !console.Contains("FIXME : PopupAnimation Wait 2 frame"); ++guard) {
        ASSERT_FALSE(told);
        ASSERT_LT(guard, 10);
        Step(1);
    }
    EXPECT_FALSE(told);
    driver.Frame();
    EXPECT_FALSE(told);
    driver.Frame();
    EXPECT_TRUE(told) << "two frames after the check";
}

TEST_F(PopupAnimationTest, AMissingPanelFailsTheAwaitingCaller) {
    PopupAnimationUi* animation = Make();
    animation->SetTarget(nullptr);
    engine::Task<std::int32_t> in = animation->AnimationIn();
    // The task is already complete without a frame; the failure is kept in it and comes out when
    // Result() is called.
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_THROW(in.Result(), std::exception);
}

TEST_F(PopupAnimationTest, APopupOfTheStackSlidesInAndOutWithIt) {
    Navlor::PopupManager::Show("SlidingPopup");
    driver.Frames(2);
    auto* handler = Navlor::PopupManager::CurrentPopup();
    ASSERT_NE(handler, nullptr);
    // The stack hands out the handler interface, so it is cast to a component to reach the
    // animation on the same object.
    auto* animation = dynamic_cast<engine::Component*>(handler)->GetComponent<PopupAnimationUi>();
    ASSERT_NE(animation, nullptr);
    panel = animation->Target();
    dim = animation->BG();
    EXPECT_TRUE(dim->activeSelf());
    EXPECT_GT(At().y, 100.0f) << "still coming down";
    // 0.8 s covers the whole 0.7 s show, wherever in it the two frames above left the panel.
    Step(80);
    EXPECT_FLOAT_EQ(At().y, -40.0f);

    Navlor::PopupManager::CloseByName("SlidingPopup", std::any(), false);
    Step(15);
    EXPECT_FALSE(dim->activeSelf());
    EXPECT_TRUE(handler->IsActivePopup()) << "shown while it slides out";
    EXPECT_NE(At().y, -40.0f);
    // With the 0.15 s before, this goes well past the 0.3 s close, so the stack has finished with
    // the popup.
    Step(40);
    EXPECT_EQ(Navlor::PopupManager::CurrentPopup(), nullptr);
    // The panel and handler are still read after the close: the popup is hidden, not destroyed,
    // and stays where the slide ended.
    EXPECT_FLOAT_EQ(At().y, -40.0f + 1920.0f);
    EXPECT_FALSE(handler->IsActivePopup()) << "hidden once the close ended";
}

}  // namespace
