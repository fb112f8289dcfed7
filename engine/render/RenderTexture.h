#pragma once
// A texture a camera renders into (on request through Camera::Render), read back with
// Texture2D::ReadPixels while it is the active render texture.
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Color32.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class RenderTexture : public Object {
  public:
    // Sizes below 1 are raised to 1 with an error.
    RenderTexture(int width, int height, int depth = 24);
    ~RenderTexture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }

    // Makes the pixel store; false when SDL refuses.
    bool Create();
    void Release();
    bool IsCreated() const { return device_ != nullptr; }
    // Created on first use.
    RenderDevice* device();
    bool ReadPixels(const PixelRect& area, std::vector<Color32>& out);

    // A texture from a small pool of released ones of the same size, or a new one.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Where ReadPixels reads from; none means the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);

  private:
    int width_ = 1, height_ = 1, depth_ = 0;
    std::unique_ptr<RenderDevice> device_;
};

}  // namespace engine
