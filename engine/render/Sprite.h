#pragma once
// A rectangle of a texture drawn as an image: its pixel rectangle, pivot, pixels per world
// unit and nine-slice border. Sprites share their texture.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Bounds.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Vector4.h"

namespace engine {

class Sprite : public Object {
  public:
    // `rect` in texture pixels (y from the bottom), `pivot` as a fraction of the rect,
    // `border` in pixels (left, bottom, right, top). nullptr, with an error, for a missing
    // texture, a rect outside it or a pixels-per-unit that is not positive.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f, Vector4 border = {});
    // The whole texture, pivot in the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, float pixelsPerUnit = 100.0f);

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Rect textureRect() const { return rect_; }
    // In pixels from the rect's lower-left corner.
    Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    Vector2 normalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vector4 border() const { return border_; }
    // In world units around the pivot.
    Bounds bounds() const;
    // Texture coordinates of the rect's corners.
    Vector2 uvMin() const;
    Vector2 uvMax() const;

  private:
    Sprite() = default;
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_;
};

}  // namespace engine
