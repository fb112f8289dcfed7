#pragma once
// The screen's last rendered frame as an image.
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"

namespace engine {

class ScreenCapture {
  public:
    // A new screen-sized RGBA texture of the last frame; nullptr when nothing renders
    // (headless) or the read fails.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
    // The same as a PNG file; false on failure.
    static bool CaptureScreenshot(const std::string& path);
};

}  // namespace engine
