// The interface tween helpers under the driven clock: fades and their end steps, blinks,
// turns, pops, bounces and slides, and what a new effect does to the running one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteRenderer.h"
#include "presentation/ui/SceneObjectExt2Ui.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Ui = TivraModule::SceneObjectExt2Ui;

// Binary-exact steps, so times land on frame boundaries.
constexpr double kDt = 1.0 / 64.0;

// Gives each test an empty tween list and a clock that moves only by pumped frames.
class TweenHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Tweens::KillAll(); }
    // Some end steps capture a test's local counters by reference, so no tween may survive into a
    // later frame.
    void TearDown() override { engine::Tweens::KillAll(); }

    // Builds a UI object with the rect transform in place before the image. It also points image_
    // at the new image, so Alpha reads the object made last.
    GameObject* MakeImage(const char* name = "Icon") {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        image_ = go->AddComponent<engine::Image>();
        return go;
    }
    float Alpha() const { return image_->color().a; }
    // A quarter second is exactly 16 frames of 1/64 s. Taking off a billionth keeps rounding from
    // asking for one frame more.
    void Run(double seconds) { pump_.Seconds(seconds - 1e-9, kDt); }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
    engine::Image* image_ = nullptr;
};

TEST_F(TweenHelperTest, FadeOutEndsWithItsDeactivateStep) {
    for (bool deActivate : {false, true}) {
        GameObject* go = MakeImage();
        int calls = 0;
        ASSERT_TRUE(Ui::FadeOut(go, 0.5f, deActivate, [&] { ++calls; }).Valid());
        Run(0.25);
        EXPECT_GT(Alpha(), 0.0f);
        EXPECT_LT(Alpha(), 1.0f);
        EXPECT_EQ(calls, 0);
        Run(0.25);
        EXPECT_FLOAT_EQ(Alpha(), 0.0f);
        EXPECT_EQ(calls, 1);
        // Only the requested end step switches the object off; without it the object stays active
        // and merely transparent.
        EXPECT_EQ(go->activeSelf(), !deActivate) << deActivate;
        // For an image the component stays enabled in both cases, unlike the bare renderer in the
        // last test of this suite.
        EXPECT_TRUE(image_->enabled());
        // More time after the end proves that the callback does not run a second time.
        Run(0.5);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(TweenHelperTest, FadeInWakesAnInactiveObjectWhenItStarts) {
    GameObject* go = MakeImage();
    // Pure red makes it visible if the fade writes more than alpha: red has to stay 1 and green 0.
    image_->SetColor({1, 0, 0, 1});
    image_->SetEnabled(false);
    go->SetActive(false);
    Ui::FadeIn(go, 0.5f, 0.8f);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);  // at once
    // Alpha is set by the call, but waking the object waits for the tween to start, which happens
    // in the first frame.
    EXPECT_FALSE(go->activeSelf());
    pump_.Frame(kDt);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(image_->enabled());
    Run(0.5);
    EXPECT_FLOAT_EQ(Alpha(), 0.8f);
    EXPECT_FLOAT_EQ(image_->color().r, 1.0f);
    EXPECT_FLOAT_EQ(image_->color().g, 0.0f);
}

TEST_F(TweenHelperTest, NoColourHolderStartsNothing) {
    GameObject* go = GameObject::Create("Empty");
    EXPECT_FALSE(Ui::FadeIn(go, 0.5f).Valid());
    EXPECT_FALSE(Ui::Blink(go, 1).Valid());
    EXPECT_FALSE(Ui::StopBlink(go));
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "FindColoredObject Fail : Empty"));
    // A refused effect returns an invalid handle and must leave no tween behind either.
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

TEST_F(TweenHelperTest, BlinkRunsEndlesslyUntilStopped) {
    GameObject* go = MakeImage();
    Ui::Blink(go, 1);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    // At this setting one cycle lasts a second: alpha climbs from 0 to 1 in the first half and
    // falls back in the second.
    Run(0.5);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4);
    Run(0.5);
    EXPECT_NEAR(Alpha(), 0.0f, 1e-4);
    // Brings the total to 11.25 s, a quarter into a cycle, so alpha is on its way up and strictly
    // between the ends.
    Run(10.25);
    float mid = Alpha();
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);

    EXPECT_FALSE(Ui::Blink(go, -1).Valid());  // stops where it is
    Run(0.5);
    EXPECT_FLOAT_EQ(Alpha(), mid);
    EXPECT_FALSE(Ui::Blink(go, 0).Valid());  // no endless half-cycle

    Ui::Blink(go, 2);
    Run(0.1);
    EXPECT_TRUE(Ui::StopBlink(go));
    Run(0.5);
    // StopBlink restores full opacity, whereas Blink with a negative value left alpha at the point
    // it had reached.
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(image_->color().r, 1.0f);
}

TEST_F(TweenHelperTest, Blink2RunsItsHalfCyclesAndEndsTransparent) {
    GameObject* go = MakeImage();
    // Three blinks of one second are six half-cycles between 0 and 0.8. An even number ends where
    // it began, at transparent.
    auto tween = Ui::Blink2(go, 3, 1.0f, 0.8f);
    Run(0.5);
    EXPECT_NEAR(Alpha(), 0.8f, 1e-4);
    Run(0.5);
    EXPECT_NEAR(Alpha(), 0.0f, 1e-4);
    Run(1.75);
    // 2.75 s have passed here, so the last half-cycle is still running; the next quarter second
    // completes the three seconds.
    EXPECT_TRUE(tween.IsActive());
    Run(0.25);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_NEAR(Alpha(), 0.0f, 1e-4);
}

TEST_F(TweenHelperTest, RoundTurnsWholeTurnsAtConstantSpeed) {
    GameObject* go = GameObject::Create("Spinner");
    // Two turns in one second are 720 degrees a second, and true makes z fall. After 0.125 s that
    // is 90 degrees, read back as 270; after 0.625 s it is 450, again read as 270.
    Ui::Round(go, 2, 1.0f, true);
    const struct {
        double at;
        float z;  // read back within [0, 360)
    } marks[] = {{0.125, 270}, {0.25, 180}, {0.375, 90}, {0.625, 270}};
    double now = 0;
    for (const auto& m : marks) {
        // Run takes a span and the table holds absolute times, so only the difference is pumped.
        Run(m.at - now);
        now = m.at;
        float z = go->transform()->localEulerAngles().z;
        // Adding a full turn before the remainder folds a negative reading such as -90 into the
        // table's range, here to 270.
        EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), m.z, 0.05f) << m.at;
    }
    Run(1.0 - now);
    EXPECT_NEAR(std::fmod(go->transform()->localEulerAngles().z + 360.0f, 360.0f), 0.0f, 0.05f);
    EXPECT_FALSE(engine::Tweens::IsTweening(go->GetInstanceID()));

    // A negative duration asks for endless turns.
    Ui::Round(go, 1, -1.0f, false);
    // One turn a second for 5.25 s is five turns and a quarter. The result of +90 also shows that
    // false turns the other way.
    Run(5.25);
    EXPECT_TRUE(engine::Tweens::IsTweening(go->GetInstanceID()));
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 90.0f, 0.05f);
}

TEST_F(TweenHelperTest, PopupAfterPopoutStartsFromItsEnd) {
    GameObject* go = MakeImage();
    Ui::Popout(go, 0.3f, true);
    Ui::Popup(go, 0.5f);
    // No frame has run yet: starting the popup finished the popout on the spot, including its
    // deactivation and its scale of zero.
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.0f);
    pump_.Frame(kDt);
    EXPECT_TRUE(go->activeSelf());
    float peak = 0;
    // Forty frames are 0.625 s, enough for the 0.5 s popup to end. The peak is taken in each frame
    // because the overshoot is gone by the end.
    for (int i = 0; i < 40; ++i) {
        pump_.Frame(kDt);
        peak = std::max(peak, go->transform()->localScale().x);
    }
    EXPECT_GT(peak, 1.01f);  // OutBack overshoots
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.0f);
}

TEST_F(TweenHelperTest, PopupFadeInIsOpaqueAtOnceAndShrinksFromDouble) {
    GameObject* go = MakeImage();
    Ui::PopupFadeIn(go, 0.5f);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    pump_.Frame(kDt);
    // One frame is 1/32 of the effect, so the scale is still close to its starting value of 2.
    EXPECT_GT(go->transform()->localScale().x, 1.5f);
    Run(0.5);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);

    // The fade-out twin ends its fade at once too, with its deactivation.
    Ui::PopupFadeOut(go, 0.5f, true);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(TweenHelperTest, BounceRisesByTheOffsetAndComesBackEachLoop) {
    GameObject* go = MakeImage();
    // The cast is valid because MakeImage gave the object a RectTransform.
    auto* rect = static_cast<engine::RectTransform*>(go->transform());
    // A resting height other than zero shows that the bounce is measured from where the object
    // stands.
    rect->SetAnchoredPosition({0, 100});
    ASSERT_FLOAT_EQ(rect->localPosition().y, 100.0f);
    auto tween = Ui::Bounce(go, 30, 2, 0.6f, std::string("bin_bounce"));
    EXPECT_TRUE(engine::Tweens::IsTweening("bin_bounce"));
    float top = 0;
    int returns = 0;
    bool wasUp = false;
    // Eighty frames are 1.25 s, enough for two loops even at 0.6 s each.
    for (int i = 0; i < 80; ++i) {
        pump_.Frame(kDt);
        float y = rect->localPosition().y;
        top = std::max(top, y);
        // Two separate thresholds, above 120 to count as up and below 101 to count as back, keep
        // small movements near the base from being counted as returns.
        if (y > 120) wasUp = true;
        if (wasUp && y < 101) {
            ++returns;
            wasUp = false;
        }
    }
    // The height is sampled once a frame and can miss the exact top, hence the wide tolerance
    // around 100 + 30.
    EXPECT_NEAR(top, 130.0f, 1.5f);
    EXPECT_GE(returns, 2);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_NEAR(rect->localPosition().y, 100.0f, 1e-3);
}

TEST_F(TweenHelperTest, ANewSlideCompletesTheRunningOne) {
    GameObject* go = MakeImage();
    auto* rect = static_cast<engine::RectTransform*>(go->transform());
    // The z of 99 must have no effect; the check of the local z below expects 0.
    Ui::Slide(go, Vector3{10, 20, 99}, 0.5f);
    Run(0.1);
    Ui::SlideX(go, 5, 0.5f);  // the first slide jumps to its end first
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 20.0f);
    Run(0.5);
    // SlideX adds to the position the first slide was moved to: 10 + 5 = 15.
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 15.0f);
    // The Abs form takes a target and not an offset: y ends at -40, where adding to 20 would give
    // -20.
    Ui::SlideYAbs(go, -40, 0.25f);
    Run(0.25);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 15.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, -40.0f);
    EXPECT_FLOAT_EQ(rect->localPosition().z, 0.0f);

    GameObject* plain = GameObject::Create("NotUi");
    // Sliding works on the anchored position, so an object without a RectTransform gets an invalid
    // handle.
    EXPECT_FALSE(Ui::Slide2(plain, {1, 1}, 0.5f).Valid());
}

TEST_F(TweenHelperTest, DeactivateWithoutAutoDestructHidesOnlyRenderers) {
    GameObject* sprite = GameObject::Create("Sprite");
    auto* renderer = sprite->AddComponent<engine::SpriteRenderer>();
    int calls = 0;
    Ui::Deactivate(sprite, false, [&] { ++calls; });
    EXPECT_FALSE(renderer->enabled());
    // With false the object stays active and only its renderer is switched off, which Activate
    // undoes below.
    EXPECT_TRUE(sprite->activeSelf());
    EXPECT_EQ(calls, 1);

    GameObject* empty = GameObject::Create("Nothing");
    // An object with nothing to hide draws a warning, yet the callback still runs, so the count
    // rises to two.
    Ui::Deactivate(empty, false, [&] { ++calls; });
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "Deactivate On Empty gameObejct"));
    EXPECT_EQ(calls, 2);

    Ui::Deactivate(nullptr, true, [&] { ++calls; });
    // For a null object the callback is skipped, so the count stays at two.
    EXPECT_EQ(calls, 2);
    Ui::Activate(sprite);
    EXPECT_TRUE(renderer->enabled());
}

TEST_F(TweenHelperTest, RendererColourLivesOnItsOwnMaterial) {
    GameObject* go = GameObject::Create("Tile");
    auto* renderer = go->AddComponent<engine::SpriteRenderer>();
    auto shared = std::make_shared<engine::Material>("Sprites/Default");
    shared->SetColor("_Color", {1, 1, 1, 1});
    renderer->SetSharedMaterial(shared);
    Ui::FadeOut(go, 0.25f);
    Run(0.25);
    // The fade writes to the renderer's own copy of the material, so other users of the shared one
    // keep their full alpha.
    EXPECT_FLOAT_EQ(renderer->material()->GetColor("_Color").a, 0.0f);
    EXPECT_FLOAT_EQ(shared->GetColor("_Color").a, 1.0f);
    EXPECT_FALSE(renderer->enabled());  // no image or text: the end step hides the renderer
}

}  // namespace
