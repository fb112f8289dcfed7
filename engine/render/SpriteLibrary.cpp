/*
 * Resolves a name to a sprite by trying sources in a fixed order, with process-wide state behind
 * static functions. A name sits in at most one of the two maps: registering it in one erases it
 * from the other, and Find moves a painted sprite from the second to the first.
 */
#include "engine/render/SpriteLibrary.h"

#include <map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"

namespace engine {
namespace {

struct Library {
    // The transparent comparator lets Find search with a string_view without building a string.
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
    std::map<std::string, std::function<std::shared_ptr<Sprite>()>, std::less<>> unpainted;
    std::vector<std::shared_ptr<SpriteAtlas>> atlases;
};

Library& L() {
    // Created on first use and never deleted, so it can still be reached while other statics are
    // being destroyed.
    static auto* library = new Library();
    return *library;
}

}  // namespace

void SpriteLibrary::Register(std::shared_ptr<Sprite> sprite) {
    if (!sprite) return;
    L().unpainted.erase(sprite->GetName());
    L().sprites[sprite->GetName()] = std::move(sprite);
}

void SpriteLibrary::RegisterLazy(std::string name, std::function<std::shared_ptr<Sprite>()> paint) {
    if (name.empty() || !paint) return;
    L().sprites.erase(name);
    L().unpainted[std::move(name)] = std::move(paint);
}

void SpriteLibrary::RegisterAtlas(std::shared_ptr<SpriteAtlas> atlas) {
    if (atlas) L().atlases.push_back(std::move(atlas));
}

std::shared_ptr<Sprite> SpriteLibrary::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    if (auto it = L().sprites.find(name); it != L().sprites.end()) return it->second;
    if (auto it = L().unpainted.find(name); it != L().unpainted.end()) {
        // Taken out before painting, so a painter that looks itself up cannot recurse.
        auto paint = std::move(it->second);
        L().unpainted.erase(it);
        // A painter that returns null is not tried again: its entry is already gone, and the
        // search goes on to the atlases.
        if (auto sprite = paint()) {
            L().sprites[std::string(name)] = sprite;
            return sprite;
        }
    }
    // When two atlases hold the same name, the one registered first wins.
    for (const auto& atlas : L().atlases) {
        if (auto sprite = atlas->GetSprite(name)) return sprite;
    }
    RenderAssets::EnsureRegistered();
    std::string inFolder = "Sprites/" + std::string(name);
    // For "coin" this tries "coin", then "Sprites/coin". A sprite found here is not added to the
    // maps, so the next lookup takes this path again.
    for (const std::string& path : {std::string(name), inFolder}) {
        if (Resources::FindFile(typeid(Sprite), path)) {
            if (auto sprite = Resources::Load<Sprite>(path)) return sprite;
        }
    }
    return nullptr;
}

// Sprites held elsewhere stay alive, and Find can still load from Resources afterwards.
void SpriteLibrary::Clear() {
    L().sprites.clear();
    L().unpainted.clear();
    L().atlases.clear();
}

}  // namespace engine
