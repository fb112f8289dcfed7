// The board capture on synthetic frames: the crop, and the page's hide, send and unlock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/messages/MessageManager.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace play_test {

namespace {

// The two colours differ in red, green and blue and share the same alpha, so a painted pixel
// stands out by colour alone.
const engine::Color kBack{0.1f, 0.2f, 0.3f, 1.0f};
const engine::Color kInk{0.9f, 0.5f, 0.1f, 1.0f};

// Each rect is x, y, width, height and is painted over the filled background. Callers keep the
// rects inside the frame.
std::shared_ptr<engine::Texture2D> Frame(int w, int h, const std::vector<std::array<int, 4>>& rects) {
    auto t = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, kBack);
    for (const auto& r : rects)
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) t->SetPixel(x, y, kInk);
    return t;
}

TEST(PlaySceneCaptureTest, TheCropTakesMaxMinusMinFromTheMinimumCorner) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> rects;  // x, y, w, h of the differing blocks
        int w, h, x, y;                         // the crop; w 0: none
    };
    // The size is the largest differing index minus the smallest, without adding one. The
    // rectangle covers columns 10 to 39 and rows 12 to 31, which gives 29 by 19. The two blocks
    // span columns 5 to 51 and rows 8 to 42, which gives 46 by 34. A line one pixel high has
    // height 0, so there is no crop.
    for (const Case& c : {Case{"one pixel", {{20, 30, 1, 1}}, 0, 0, 0, 0},
                          Case{"a rectangle", {{10, 12, 30, 20}}, 29, 19, 10, 12},
                          Case{"two blocks", {{5, 8, 4, 4}, {50, 40, 2, 3}}, 46, 34, 5, 8},
                          Case{"a line", {{10, 10, 20, 1}}, 0, 0, 0, 0}, Case{"nothing", {}, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        auto shot = Frame(64, 48, c.rects);
        auto crop = PlaySceneHandler::CropToContent(*shot);
        if (c.w == 0) {
            EXPECT_EQ(crop, nullptr);
            continue;
        }
        ASSERT_NE(crop, nullptr);
        EXPECT_EQ(crop->width(), c.w);
        EXPECT_EQ(crop->height(), c.h);
        EXPECT_EQ(crop->format(), engine::TextureFormat::ARGB32);
        // The corner of the crop is the first differing pixel.
        const engine::Color corner = crop->GetPixel(0, 0);
        // The tolerance leaves room for 8-bit channels, whose steps are about 0.004, and is far
        // below the gap to the background: 0.9 against 0.1 in red.
        EXPECT_NEAR(corner.r, kInk.r, 0.01);
        EXPECT_NEAR(corner.g, kInk.g, 0.01);
    }
}

class ShareReceiver {
  public:
    ShareReceiver() : owner_(engine::GameObject::Create("ShareReceiver")) {
        // The callback captures this, so the subscription is bound to an object the receiver owns,
        // and the destructor destroys that object at once instead of at a later frame.
        Flow::MessageManager::Subscribe(
            Flow::MessageKey::MakeShareImage, engine::Ref<engine::Object>(owner_),
            [this](const std::any& param) {
                // Each message is counted, with or without a texture. The pointer form of any_cast
                // gives null on another type instead of throwing, so image then stays empty.
                ++received;
                if (const auto* p = std::any_cast<std::shared_ptr<engine::Texture2D>>(&param)) image = *p;
            });
    }
    ~ShareReceiver() { engine::DestroyImmediate(owner_); }
    int received = 0;
    std::shared_ptr<engine::Texture2D> image;

  private:
    engine::GameObject* owner_;
};

TEST(PlaySceneCaptureTest, TheCaptureHidesTheBarsSendsTheCropAndUnlocksOnlyWhenThereIsNone) {
    struct Case {
        const char* name;
        bool screenshot;
        std::vector<std::array<int, 4>> rects;
        bool image;
    };
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    for (const Case& c :
         {Case{"a board", true, {{10, 12, 30, 20}}, true}, Case{"one pixel", true, {{3, 3, 1, 1}}, false},
          Case{"no screenshot", false, {}, false}}) {
        SCOPED_TRACE(c.name);
        ShareReceiver receiver;
        bool barsHidden = false;
        // The source runs at the moment of the capture, so the visibility of the bars is sampled
        // here; after the frames below they are already back.
        PlaySceneHandler::SetScreenshotSource([&]() -> std::shared_ptr<engine::Texture2D> {
            barsHidden = !play.Shown("TopBar") && !play.Shown("NormalModeUI/Bar");
            return c.screenshot ? Frame(64, 48, c.rects) : nullptr;
        });
        Navlor::ScreenLock::Lock();  // the result popup's share takes it
        Flow::MessageManager::Send(Flow::MessageKey::CaptureScene);
        play.fixture.pump().Frames(3);
        EXPECT_TRUE(barsHidden);
        EXPECT_TRUE(play.Shown("TopBar"));
        EXPECT_TRUE(play.Shown("NormalModeUI/Bar"));
        // One message is sent in the failing cases too, only without an image, so a listener
        // learns that the capture is over.
        EXPECT_EQ(receiver.received, 1);
        EXPECT_EQ(receiver.image != nullptr, c.image);
        if (c.image) {
            EXPECT_EQ(receiver.image->width(), 29);
            EXPECT_EQ(receiver.image->height(), 19);
        }
        // On success the receiver owns the lock; otherwise the page gives it back.
        EXPECT_EQ(Navlor::ScreenLock::IsLock(), c.image);
        // After a successful case the lock is still held, because this receiver does not release
        // it. It is freed here so that the next case starts unlocked.
        Navlor::ScreenLock::Unlock();
    }
}

}  // namespace

}  // namespace play_test
