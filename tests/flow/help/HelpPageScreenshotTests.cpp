// Each help page drawn offscreen at 1080 x 1920 in the middle of its cycle, on the light
// body of a popup, with a few pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/flow/help/HelpPageWorld.h"

namespace {

using Flow::HelpPage;

class HelpPageScreenshotTest : public help_testing::HelpPageWorld {
  protected:
    HelpPageScreenshotTest() : HelpPageWorld(true) {
        auto* back = engine::GameObject::Create("Background", canvas_->transform());
        auto* rect = back->AddComponent<engine::RectTransform>();
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        // The light body of the popup the page sits in.
        back->AddComponent<engine::Image>()->SetColor({0.86f, 0.89f, 0.94f, 1});
    }

    template <typename Page>
    Page* Show(const char* name, double at) {
        Page* page = Make<Page>(name);
        if (page == nullptr) return nullptr;
        page->StartAnimation();
        ZeroClock();
        At(at, 1.0 / 30);
        return page;
    }

    // Reference units from the screen's middle to pixels (y from the bottom).
    engine::Color32 PixelAt(float x, float y) const {
        return screen_->Pixel(int(540 + x * 1.5f), int(960 + y * 1.5f));
    }

    static void ExpectNear(engine::Color32 got, int r, int g, int b, int tolerance, const char* what) {
        EXPECT_LE(std::abs(got.r - r), tolerance) << what << " r " << int(got.r);
        EXPECT_LE(std::abs(got.g - g), tolerance) << what << " g " << int(got.g);
        EXPECT_LE(std::abs(got.b - b), tolerance) << what << " b " << int(got.b);
    }
};

TEST_F(HelpPageScreenshotTest, BombPageWhileTheBlockSlidesIn) {
    auto* page = Show<Flow::BombPage>("BombPage", 0.8);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(screen_->CapturePng("help_bomb_page.png").empty());
    // The sliding 2 in its colour, 60 % of the way (in-out quad at 0.6 = 0.68).
    float x = page->originalPos.x - 200 * 0.68f;
    ExpectNear(PixelAt(x - 30, page->originalPos.y), 242, 120, 43, 40, "the sliding 2");
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
}

TEST_F(HelpPageScreenshotTest, HammerPageWhileTheHammerAims) {
    auto* page = Show<Flow::HammerPage>("HammerPage", 2.2);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(screen_->CapturePng("help_hammer_page.png").empty());
    // The button is teal below its icon.
    engine::Vector2 button = page->hammerBg->rectTransform()->anchoredPosition();
    ExpectNear(PixelAt(button.x, button.y - 52), 0, 191, 175, 45, "the teal button");
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
}

TEST_F(HelpPageScreenshotTest, UndoPageAfterThePress) {
    auto* page = Show<Flow::UndoPage>("UndoPage", 1.2);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(screen_->CapturePng("help_undo_page.png").empty());
    // The curtain darkens the used button's orange above its icon (the finger is below).
    auto* button = dynamic_cast<engine::RectTransform*>(page->undoCurtain->transform()->parent());
    ASSERT_NE(button, nullptr);
    engine::Vector2 at = button->anchoredPosition();
    ExpectNear(PixelAt(at.x, at.y + 54), 105, 70, 35, 40, "the curtained button");
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
}

TEST_F(HelpPageScreenshotTest, WastebasketPageWhileTheBlockFliesIn) {
    auto* page = Show<Flow::WastebasketPage>("WastebasketPage", 0.45);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(screen_->CapturePng("help_wastebasket_page.png").empty());
    // The silver bin between its ribs, on the stage scaled 1.3 and raised by 10.
    ExpectNear(PixelAt(-75 * 1.3f - 14, (-30 - 8) * 1.3f + 10 - 20), 190, 198, 214, 40, "the bin");
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
}

}  // namespace
