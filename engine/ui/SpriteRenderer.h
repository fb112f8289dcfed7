#pragma once
// A sprite in the world, drawn through the cameras: its quad is the sprite's size in world
// units around its pivot, tinted by its colour and its material.
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/tween/TweenTargets.h"

namespace engine {

class SpriteRenderer : public Renderer, public IColorTarget {
  public:
    SpriteRenderer();

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
    bool SetSpriteByName(std::string_view name);
    Color color() const override { return color_; }
    void SetColor(Color color) override { color_ = color; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool value) { flipX_ = value; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool value) { flipY_ = value; }

    Bounds bounds() const override;
    void Render(DrawContext& context) override;

    // Renderer's properties, and "sprite" (a name), "color", "flipX", "flipY".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    std::shared_ptr<Sprite> sprite_;
    Color color_ = Color::white();
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine
