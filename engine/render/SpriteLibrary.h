#pragma once
// Sprites by name for components that name theirs (templates, the sprite caches): the
// registered sprites first, then the registered atlases, then Resources at "<name>" and
// "Sprites/<name>". nullptr when nothing has the name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

class SpriteLibrary {
  public:
    static void Register(std::shared_ptr<Sprite> sprite);
    // Drawn art is painted on its first lookup: a run pays only for the sprites it shows.
    // The latest registration of a name wins, painted or not.
    static void RegisterLazy(std::string name, std::function<std::shared_ptr<Sprite>()> paint);
    static void RegisterAtlas(std::shared_ptr<SpriteAtlas> atlas);
    static std::shared_ptr<Sprite> Find(std::string_view name);
    static void Clear();
};

}  // namespace engine
