#pragma once
// What a draw callback gets: the device, the camera it is drawn for (none for overlay
// canvases, whose world coordinates are screen pixels), world-to-screen projection and
// clip rectangles kept as a stack cut to the camera's viewport.
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class Camera;
class Texture2D;

class DrawContext {
  public:
    DrawContext(RenderDevice& device, const Camera* camera, int width, int height);

    RenderDevice& device() const { return device_; }
    const Camera* camera() const { return camera_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The camera's pixel rectangle, or the whole target.
    PixelRect viewport() const { return viewport_; }

    Vector2 WorldToScreen(Vector3 world) const;
    // The screen box around the projected corners.
    PixelRect WorldBoxToScreen(Vector3 a, Vector3 b, Vector3 c, Vector3 d) const;
    // World rectangle (xMin, yMin, xMax, yMax) in the z = 0 plane.
    PixelRect WorldRectToScreen(float xMin, float yMin, float xMax, float yMax) const;

    // Each pushed rectangle is cut to the one below it.
    void PushClip(const PixelRect& clip);
    void PopClip();
    bool clipped() const { return clips_.size() > 1; }
    const PixelRect& currentClip() const { return clips_.back(); }

    // Triangles in world space; `colors` and `uvs` may be empty (white, zero) or hold one
    // entry per position.
    void DrawWorld(const Texture2D* texture, std::span<const Vector3> positions,
                   std::span<const Color32> colors, std::span<const Vector2> uvs,
                   std::span<const int> indices, const Matrix4x4* localToWorld = nullptr);
    void DrawScreen(const Texture2D* texture, std::span<const DrawVertex> vertices,
                    std::span<const int> indices);

  private:
    void ApplyClip();

    RenderDevice& device_;
    const Camera* camera_;
    int width_, height_;
    PixelRect viewport_;
    std::vector<PixelRect> clips_;
    std::vector<DrawVertex> scratch_;
};

}  // namespace engine
