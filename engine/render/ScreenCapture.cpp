/*
 * Reads the open device's pixels back into a new texture, and saves that texture as a PNG when a
 * path is given.
 */
#include "engine/render/ScreenCapture.h"

#include <vector>

#include "engine/render/RenderSystem.h"

namespace engine {

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    RenderDevice* device = RenderSystem::device();
    if (device == nullptr) return nullptr;
    std::vector<Color32> pixels;
    // The rectangle covers the whole device, so the pixel count fits the texture made below with
    // the same width and height.
    if (!device->ReadPixels({0, 0, device->width(), device->height()}, pixels)) return nullptr;
    auto texture =
        std::make_shared<Texture2D>(device->width(), device->height(), TextureFormat::RGBA32, false);
    texture->SetName("Screenshot");
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

bool ScreenCapture::CaptureScreenshot(const std::string& path) {
    auto texture = CaptureScreenshotAsTexture();
    return texture && texture->SavePNG(path);
}

}  // namespace engine
