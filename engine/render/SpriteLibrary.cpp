#include "engine/render/SpriteLibrary.h"

#include <map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"

namespace engine {
namespace {

struct Library {
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
    std::vector<std::shared_ptr<SpriteAtlas>> atlases;
};

Library& L() {
    static auto* library = new Library();
    return *library;
}

}  // namespace

void SpriteLibrary::Register(std::shared_ptr<Sprite> sprite) {
    if (sprite) L().sprites[sprite->GetName()] = std::move(sprite);
}

void SpriteLibrary::RegisterAtlas(std::shared_ptr<SpriteAtlas> atlas) {
    if (atlas) L().atlases.push_back(std::move(atlas));
}

std::shared_ptr<Sprite> SpriteLibrary::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    if (auto it = L().sprites.find(name); it != L().sprites.end()) return it->second;
    for (const auto& atlas : L().atlases) {
        if (auto sprite = atlas->GetSprite(name)) return sprite;
    }
    RenderAssets::EnsureRegistered();
    std::string inFolder = "Sprites/" + std::string(name);
    for (const std::string& path : {std::string(name), inFolder}) {
        if (Resources::FindFile(typeid(Sprite), path)) {
            if (auto sprite = Resources::Load<Sprite>(path)) return sprite;
        }
    }
    return nullptr;
}

void SpriteLibrary::Clear() {
    L().sprites.clear();
    L().atlases.clear();
}

}  // namespace engine
