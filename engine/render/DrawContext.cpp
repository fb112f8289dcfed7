/*
 * Turns world-space triangles into screen-space vertices for the render device and keeps the
 * device's clip in step with a stack of rectangles. The constructor works out the viewport and
 * makes it the bottom clip, so later clips can only narrow it. Each push or pop sends the new top
 * to the device, and each push needs a matching pop. Without a camera, world x and y pass through
 * as pixels.
 */
#include "engine/render/DrawContext.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"

namespace engine {

DrawContext::DrawContext(RenderDevice& device, const Camera* camera, int width, int height)
    : device_(device), camera_(camera), width_(width), height_(height) {
    viewport_ = {0, 0, width, height};
    if (camera_ != nullptr) {
        Rect r = camera_->pixelRect();
        // Edges are rounded rather than the width, so neighbouring viewports meet without a gap or
        // overlap. On a target 101 wide split in half, the left spans 0 to 51 and the right 51 to
        // 101; rounding each width of 50.5 would give 102 pixels in all.
        int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
        int x1 = static_cast<int>(std::lround(r.x + r.width)),
            y1 = static_cast<int>(std::lround(r.y + r.height));
        viewport_ = PixelRect{x0, y0, x1 - x0, y1 - y0}.Intersect({0, 0, width, height});
    }
    clips_.push_back(viewport_);
    ApplyClip();
}

Vector2 DrawContext::WorldToScreen(Vector3 world) const {
    if (camera_ == nullptr) return {world.x, world.y};
    Vector3 s = camera_->WorldToScreenPoint(world);
    return {s.x, s.y};
}

PixelRect DrawContext::WorldBoxToScreen(Vector3 a, Vector3 b, Vector3 c, Vector3 d) const {
    Vector2 p[4] = {WorldToScreen(a), WorldToScreen(b), WorldToScreen(c), WorldToScreen(d)};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // Converting a float outside the range of int is undefined, so far-off coordinates are limited
    // first.
    auto clampInt = [](float v) { return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f)); };
    int ix0 = clampInt(std::round(x0)), iy0 = clampInt(std::round(y0));
    int ix1 = clampInt(std::round(x1)), iy1 = clampInt(std::round(y1));
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

PixelRect DrawContext::WorldRectToScreen(float xMin, float yMin, float xMax, float yMax) const {
    return WorldBoxToScreen({xMin, yMin, 0}, {xMin, yMax, 0}, {xMax, yMax, 0}, {xMax, yMin, 0});
}

void DrawContext::PushClip(const PixelRect& clip) {
    clips_.push_back(clip.Intersect(clips_.back()));
    ApplyClip();
}

void DrawContext::PopClip() {
    // The bottom entry stays, so back() is valid even after an extra pop.
    if (clips_.size() > 1) clips_.pop_back();
    ApplyClip();
}

void DrawContext::ApplyClip() {
    const PixelRect& top = clips_.back();
    if (top == PixelRect{0, 0, width_, height_})
        device_.SetClip(nullptr);
    else
        device_.SetClip(&top);
}

void DrawContext::DrawWorld(const Texture2D* texture, std::span<const Vector3> positions,
                            std::span<const Color32> colors, std::span<const Vector2> uvs,
                            std::span<const int> indices, const Matrix4x4* localToWorld) {
    if (positions.empty() || indices.empty()) return;
    // The buffer keeps its capacity between calls, so repeated draws of similar size need no new
    // allocation.
    scratch_.resize(positions.size());
    // Any size that differs from positions, not just an empty span, falls back to white or zero,
    // which keeps the indexing by i in range.
    bool hasColors = colors.size() == positions.size();
    bool hasUvs = uvs.size() == positions.size();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Vector3 w = localToWorld != nullptr ? localToWorld->MultiplyPoint(positions[i]) : positions[i];
        Vector2 s = WorldToScreen(w);
        // A point the camera cannot project (behind it, a zero scale) spoils the whole list.
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || std::fabs(s.x) > 1.0e7f || std::fabs(s.y) > 1.0e7f)
            return;
        DrawVertex& v = scratch_[i];
        v.x = s.x;
        v.y = s.y;
        v.color = hasColors ? colors[i] : Color32{255, 255, 255, 255};
        v.u = hasUvs ? uvs[i].x : 0.0f;
        v.v = hasUvs ? uvs[i].y : 0.0f;
    }
    device_.Draw(texture, scratch_, indices);
}

void DrawContext::DrawScreen(const Texture2D* texture, std::span<const DrawVertex> vertices,
                             std::span<const int> indices) {
    device_.Draw(texture, vertices, indices);
}

}  // namespace engine
