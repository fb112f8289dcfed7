// The fade: alpha per frame on the game clock over half the duration each way, one extra
// covered frame, the overlay built once and again after it was destroyed, FadeColor, and
// what the screen shows mid-fade between two pages.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "navigation/pages/FadeTransition.h"
#include "navigation/pages/PageManager.h"
#include "tests/navigation/pages/PagesTestSupport.h"

using Navlor::FadeTransition;
using Navlor::PageManager;
using TivraModule::TivraConstants;

namespace {

// At 0.125 s a frame, half of a 1 s fade (0.5 s) moves alpha by exactly 0.25 per frame, so the
// expected values below need no rounding.
constexpr double kStep = 0.125;  // exact in binary, so a 0.5 s fade is four frames

// Drives a fade by hand, without PageManager, and records what the overlay looks like on each
// frame.
class FadeTest : public pages_test::PagesTest {
  protected:
    struct Sample {
        float alpha;
        bool active;
    };
    // The alpha and overlay state when the call returns and after each frame until done.
    std::vector<Sample> Run(FadeTransition& fade, bool out) {
        // Both directions are run with a null page, so the fade must not depend on having one.
        engine::Task<std::int32_t> task = out ? fade.TransitionOut(nullptr) : fade.TransitionIn(nullptr);
        std::vector<Sample> samples;
        // Reads the image and canvas without a null check. The overlay therefore has to exist by
        // the time the transition call returns, before any frame has run.
        auto sample = [&] {
            engine::Image* image = fade.FadeImage();
            samples.push_back({image->color().a, fade.FadeCanvas()->gameObject()->activeSelf()});
        };
        sample();
        // The cap of 30 frames turns a fade that hangs into a failed expectation instead of an
        // endless loop.
        for (int i = 0; i < 30 && !task.IsCompleted(); ++i) {
            driver.Frame(kStep);
            sample();
        }
        EXPECT_TRUE(task.IsCompleted());
        // Result() is read only once the task is complete, so a hung fade reports one clear
        // failure.
        if (task.IsCompleted()) {
            EXPECT_EQ(task.Result(), TivraConstants::Success);
        }
        return samples;
    }
};

TEST_F(FadeTest, AlphaFollowsTheGameClockOverHalfTheDurationEachWay) {
    struct Case {
        bool out;
        std::vector<float> alphas;
    };
    // Six samples per direction: one when the call returns, four steps of 0.25, and one more frame
    // at the end alpha. Going out, that is 0, 0.25, 0.5, 0.75, 1 and 1 again.
    const Case cases[] = {
        {true, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {false, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
    };
    FadeTransition fade(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out ? "out" : "in");
        auto samples = Run(fade, c.out);
        ASSERT_EQ(samples.size(), c.alphas.size()) << "one extra frame after the end alpha";
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_FLOAT_EQ(samples[i].alpha, c.alphas[i]) << "frame " << i;
            // The overlay stays active through the first five samples and is off in the sixth, the
            // one taken once the task has completed.
            EXPECT_EQ(samples[i].active, i + 1 < samples.size()) << "frame " << i;
        }
    }
}

// With no time to spread the fade over, alpha is already 1 when the call returns. The task still
// needs one frame, which gives two samples, and the overlay is hidden in the second.
TEST_F(FadeTest, ZeroDurationStillCompletesAfterOneFrame) {
    FadeTransition fade(0.0f);
    auto samples = Run(fade, true);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_FLOAT_EQ(samples[0].alpha, 1.0f);
    EXPECT_FALSE(samples[1].active);
}

TEST_F(FadeTest, OverlayIsBuiltOnceAndAgainAfterItWasDestroyed) {
    FadeTransition fade(1.0f);
    EXPECT_EQ(fade.FadeCanvas(), nullptr);
    Run(fade, true);
    engine::Canvas* canvas = fade.FadeCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->gameObject()->GetName(), "[FadeTransition]");
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas->sortingOrder(), 1000);
    // The cast fails if the image sits on a plain transform, which has no anchors to stretch it
    // over the canvas.
    auto* rect = dynamic_cast<engine::RectTransform*>(fade.FadeImage()->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->gameObject()->GetName(), "Image");
    EXPECT_EQ(rect->parent(), canvas->transform());
    EXPECT_EQ(rect->anchorMin().x, 0.0f);
    EXPECT_EQ(rect->anchorMax().y, 1.0f);

    Run(fade, false);
    EXPECT_EQ(fade.FadeCanvas(), canvas) << "reused";

    // The canvas is destroyed behind the fade's back. FadeCanvas() must then report null rather
    // than the old pointer, and the next run must build a new overlay and still give the full six
    // samples.
    engine::Destroy(canvas->gameObject());
    driver.Frame(kStep);
    EXPECT_EQ(fade.FadeCanvas(), nullptr);
    auto samples = Run(fade, true);
    ASSERT_NE(fade.FadeCanvas(), nullptr);
    EXPECT_EQ(fade.FadeCanvas()->gameObject()->GetName(), "[FadeTransition]");
    EXPECT_EQ(samples.size(), 6u);
}

TEST_F(FadeTest, FadeColorKeepsTheAlphaAndSetsBothStartColours) {
    FadeTransition fade(1.0f);
    EXPECT_FLOAT_EQ(fade.FadeColor().a, 1.0f);
    EXPECT_FLOAT_EQ(fade.FadeColor().r, 0.0f);

    Run(fade, true);  // ends opaque and hidden
    // The 0.3 alpha is kept in FadeColor() but does not reach the image, which stays at 1. The
    // runs below still start from 1 and 0, so the colour's alpha does not change the range of the
    // fade.
    fade.SetFadeColor({1.0f, 0.5f, 0.0f, 0.3f});
    engine::Color now = fade.FadeImage()->color();
    EXPECT_FLOAT_EQ(now.r, 1.0f);
    EXPECT_FLOAT_EQ(now.g, 0.5f);
    EXPECT_FLOAT_EQ(now.a, 1.0f) << "the image keeps its alpha";
    EXPECT_FLOAT_EQ(fade.FadeColor().a, 0.3f);
    EXPECT_FALSE(fade.FadeCanvas()->gameObject()->activeSelf()) << "still hidden";

    auto in = Run(fade, false);
    EXPECT_FLOAT_EQ(in.front().alpha, 1.0f) << "starts from the opaque form";
    auto out = Run(fade, true);
    EXPECT_FLOAT_EQ(out.front().alpha, 0.0f) << "starts from the transparent form";
    EXPECT_FLOAT_EQ(fade.FadeImage()->color().g, 0.5f);

    FadeTransition fresh(1.0f);
    fresh.SetFadeColor({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_NE(fresh.FadeCanvas(), nullptr) << "writing the colour builds the overlay";
    EXPECT_FALSE(fresh.FadeCanvas()->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(fresh.FadeImage()->color().g, 1.0f);
}

// Change starts the fade at alpha 0 within the call. Frames 1 to 4 raise it to 1, frame 5 is the
// extra covered one, and the fade in then starts from 1. Frame 7 is at 0.5 again and frame 10 ends
// the change.
TEST_F(FadeTest, ScreenMidFadeBetweenTwoPages) {
    auto* red = pages_test::MakePage("Red", true, engine::Color::red());
    auto* blue = pages_test::MakePage("Blue", true, engine::Color::blue());
    PageManager::Add("Red", red);
    PageManager::Add("Blue", blue);
    PageManager::ChangeImmediate("Red");
    // Blue was created active and was never the current page, so changing to Red does not hide it.
    // Left on, it could draw over Red.
    blue->gameObject()->SetActive(false);
    auto fade = std::make_shared<FadeTransition>(1.0f);
    PageManager::SetTransition(fade);
    driver.Frame(kStep);
    EXPECT_GT(driver.Pixel(360, 640).r, 240);

    PageManager::Change("Blue");
    driver.Frames(2, kStep);  // alpha 0.5 over the red page
    engine::Color32 out = driver.Pixel(360, 640);
    // Half black over full red leaves about 255 * 0.5 = 128; the margin of 8 allows for rounding.
    EXPECT_NEAR(out.r, 128, 8);
    EXPECT_LT(out.b, 8);
    EXPECT_FALSE(driver.CapturePng("navigation_pages_mid_fade_out.png").empty());

    driver.Frames(3, kStep);  // covered; the blue page is shown under the cover
    EXPECT_LT(driver.Pixel(360, 640).r, 8);
    EXPECT_LT(driver.Pixel(360, 640).b, 8);
    EXPECT_TRUE(blue->gameObject()->activeSelf());

    driver.Frames(2, kStep);  // alpha 0.5 over the blue page
    engine::Color32 in = driver.Pixel(360, 640);
    EXPECT_NEAR(in.b, 128, 8);
    EXPECT_LT(in.r, 8);
    EXPECT_FALSE(driver.CapturePng("navigation_pages_mid_fade_in.png").empty());

    // Three frames are enough to finish (alpha 0.25, 0, then the extra frame); the fourth is
    // spare.
    driver.Frames(4, kStep);
    EXPECT_FALSE(PageManager::IsChanging());
    EXPECT_GT(driver.Pixel(360, 640).b, 240);
    EXPECT_FALSE(fade->FadeCanvas()->gameObject()->activeSelf());
}

}  // namespace
