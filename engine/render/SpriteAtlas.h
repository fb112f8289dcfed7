#pragma once
// A named set of sprites cut from shared textures; looked up by sprite name. Loaded from
// "<name>.spriteatlas" (JSON: {"texture": "Sprites/sheet", "pixelsPerUnit": 100,
// "sprites": [{"name": "coin", "rect": [x, y, w, h], "pivot": [0.5, 0.5],
// "border": [l, b, r, t]}]}), the texture path resolved through Resources.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteAtlas : public Object {
  public:
    SpriteAtlas() = default;
    explicit SpriteAtlas(std::string name) { SetName(std::move(name)); }

    // A later sprite of the same name shadows nothing: the first one is found.
    void Add(std::shared_ptr<Sprite> sprite);
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return sprites_; }
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    bool CanBindTo(const Sprite* sprite) const;

    // nullptr (and an error) when the text is not a valid atlas description.
    static std::shared_ptr<SpriteAtlas> FromJson(std::string name, std::string_view jsonText);

  private:
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace engine
