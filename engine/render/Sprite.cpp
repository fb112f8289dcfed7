/*
 * Checks and builds sprites, which are rectangles of a texture with a pivot and a scale, and
 * derives their local box and texture coordinates. Create refuses a missing texture, an empty
 * rectangle and a bad scale, so the divisions in the other methods rely on its checks.
 */
#include "engine/render/Sprite.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Console.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture) {
        Console::LogError("Sprite.Create: no texture");
        return nullptr;
    }
    // Lets rounding errors in computed rectangles pass, so an edge at 128.0005 on a 128 pixel
    // texture is accepted.
    constexpr float kSlack = 0.001f;
    // Written as negated comparisons so that a NaN size fails too; `rect.width <= 0` would let it
    // through.
    if (!(rect.width > 0) || !(rect.height > 0) || rect.x < -kSlack || rect.y < -kSlack ||
        rect.x + rect.width > static_cast<float>(texture->width()) + kSlack ||
        rect.y + rect.height > static_cast<float>(texture->height()) + kSlack) {
        Console::LogError(fmt::format("Sprite.Create: rect ({}, {}, {}, {}) is outside the {} x {} texture",
                                      rect.x, rect.y, rect.width, rect.height, texture->width(),
                                      texture->height()));
        return nullptr;
    }
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) {
        Console::LogError("Sprite.Create: pixels per unit must be positive");
        return nullptr;
    }
    std::shared_ptr<Sprite> sprite(new Sprite());
    sprite->texture_ = std::move(texture);
    sprite->rect_ = rect;
    sprite->pivot_ = pivot;
    sprite->pixelsPerUnit_ = pixelsPerUnit;
    sprite->border_ = border;
    sprite->SetName(sprite->texture_->GetName());
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, float pixelsPerUnit) {
    // Goes through the full Create so that the missing texture is reported in one place.
    if (!texture) return Create(nullptr, Rect{}, {}, pixelsPerUnit);
    // The size is read before the texture pointer is moved away.
    Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), whole, {0.5f, 0.5f}, pixelsPerUnit);
}

// The pivot is the origin. A 100 x 50 rectangle at 100 pixels per unit measures 1 x 0.5; pivot (0,
// 0) puts its centre at (0.5, 0.25), and pivot (0.5, 0.5) puts it at the origin.
Bounds Sprite::bounds() const {
    Vector2 size{rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_};
    Vector2 centre{(0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y};
    return {{centre.x, centre.y, 0}, {size.x, size.y, 0}};
}

// A rectangle starting at x 32 in a texture 128 wide gives 0.25.
Vector2 Sprite::uvMin() const {
    return {rect_.x / static_cast<float>(texture_->width()),
            rect_.y / static_cast<float>(texture_->height())};
}

// With a width of 64 the same rectangle ends at (32 + 64) / 128 = 0.75.
Vector2 Sprite::uvMax() const {
    return {(rect_.x + rect_.width) / static_cast<float>(texture_->width()),
            (rect_.y + rect_.height) / static_cast<float>(texture_->height())};
}

}  // namespace engine
