// The board capture for sharing: the page's bars hidden for a frame, the screenshot cut
// down to what differs from its corner pixel.
#include "engine/core/GameObject.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/graphics/KVToolTexture.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/messages/MessageManager.h"
#include "screens/PlaySceneHandler.h"

namespace Screens {

namespace {

PlaySceneHandler::ScreenshotSource& Source() {
    // A function-local static is built on first use, so setting a source does not depend on the
    // initialization order of other files.
    static PlaySceneHandler::ScreenshotSource source;
    return source;
}

std::shared_ptr<engine::Texture2D> TakeScreenshot() {
    // The call goes through a copy, so a source that replaces itself through SetScreenshotSource
    // does not destroy the function being run.
    PlaySceneHandler::ScreenshotSource source = Source();
    if (source) return source();
    return engine::ScreenCapture::CaptureScreenshotAsTexture();
}

void ShowAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool shown) {
    for (const auto& object : objects)
        if (object) object->SetActive(shown);
}

}  // namespace

// An empty source brings the real screen capture back.
void PlaySceneHandler::SetScreenshotSource(ScreenshotSource source) {
    Source() = std::move(source);
}

std::shared_ptr<engine::Texture2D> PlaySceneHandler::CropToContent(engine::Texture2D& screenshot) {
    const int width = screenshot.width();
    const int height = screenshot.height();
    if (width <= 0 || height <= 0) return nullptr;
    const std::vector<engine::Color> pixels = screenshot.GetPixels();
    // The scan indexes by width and height, so a buffer of another size would be read out of
    // bounds.
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return nullptr;
    const engine::Color background = pixels[0];
    // 0 stands for "unset", as the scan was written; a content edge at 0 is read so too.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Pixels lie row by row: with a width of 10, x = 3 and y = 2 is index 23.
            const engine::Color& c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)];
            const float dr = c.r - background.r, dg = c.g - background.g, db = c.b - background.b,
                        da = c.a - background.a;
            // This is a squared distance, so the limit is about 0.00001 in colour terms. One 8-bit
            // step in one channel, 1/255, squares to about 0.000015 and already counts as content.
            if (dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f) continue;
            if (minX == 0 || x < minX) minX = x;
            if (minY == 0 || y < minY) minY = y;
            if (maxX == 0 || x > maxX) maxX = x;
            if (maxY == 0 || y > maxY) maxY = y;
        }
    }
    const int w = maxX - minX;
    const int h = maxY - minY;
    // A screenshot of one flat colour leaves all four edges at 0 and ends here with no picture.
    if (h < 1 || w < 1) return nullptr;
    auto image = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::ARGB32, false);
    std::vector<engine::Color> block = screenshot.GetPixels(minX, minY, w, h);
    if (!image->SetPixels(block)) return nullptr;
    image->Apply();
    return image;
}

void PlaySceneHandler::CaptureScene(const std::any&) {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "PlaySceneHandler.CaptureScene", [&] {
        // A capture still waiting for its frame is dropped. The bars it hid are shown again at the
        // end of the new run, which walks the same list.
        engine::StopRoutine(captureRoutine_);
        captureRoutine_ = engine::StartRoutine(engine::Ref<engine::Object>(this), CoCaptueBoard());
    });
}

engine::RoutineGenerator PlaySceneHandler::CoCaptueBoard() {
    ShowAll(uiElementsToHideForCapture, false);
    // The bars are hidden only in the next drawn image, so the screenshot has to wait until this
    // frame is rendered.
    co_yield engine::WaitForEndOfFrame{};
    std::shared_ptr<engine::Texture2D> image;
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "PlaySceneHandler.CoCaptueBoard", [&] {
        std::shared_ptr<engine::Texture2D> screenshot = TakeScreenshot();
        if (!screenshot) return;
        // This comes before the crop because CropToContent compares alpha as well as colour.
        TivraModule::Core::KVTool::ConvertToNonTransparent(screenshot.get());
        image = CropToContent(*screenshot);
    });
    // Standing outside the guarded block, this brings the bars back whether or not a picture was
    // made.
    ShowAll(uiElementsToHideForCapture, true);
    if (image) {
        // The receiver of the picture releases the sender's lock.
        Flow::MessageManager::Send(Flow::MessageKey::MakeShareImage, image);
        co_return;
    }
    Navlor::ScreenLock::Unlock();
    // No picture: the result popup hidden for the capture still comes back.
    Flow::MessageManager::Send(Flow::MessageKey::MakeShareImage, std::any());
}

}  // namespace Screens
