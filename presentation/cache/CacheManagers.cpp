/*
 * Keeps sprites, materials, GUI styles and fonts in maps keyed by name and fills them from list
 * structs. An empty entry or a repeated name throws; that ends a constructor, while the guards
 * around the add and remove methods turn it into Fail. Sprites have a second source, the
 * registered atlases, which GetSprite searches when the map has no match. Each atlas entry records
 * the names taken from it, so that removing the atlas also removes those sprites from the map.
 */
#include "presentation/cache/CacheManagers.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// The text in what names the collection, as in "an empty entry in the atlas list". The reference
// is good only while a shared pointer keeps the object alive.
template <typename T>
const T& Required(const std::shared_ptr<T>& entry, const char* what) {
    if (!entry) throw TivraException(std::string("an empty entry in the ") + what);
    return *entry;
}

template <typename T>
std::string NameOf(const std::shared_ptr<T>& item, const char* what) {
    return Required(item, what).GetName();
}

// GUIStyle offers name() and not GetName(). As a non-template with an exact match, this overload
// is chosen over the template above.
inline std::string NameOf(const std::shared_ptr<engine::GUIStyle>& item, const char* what) {
    return Required(item, what).name();
}

template <typename Map, typename T>
void AddNamed(Map& map, const std::shared_ptr<T>& item, const char* what) {
    std::string name = NameOf(item, what);
    // emplace leaves an existing entry alone and returns false in second. With one "Coin" stored,
    // a second "Coin" throws and the first stays cached.
    if (!map.emplace(name, item).second)
        throw TivraException("An item with the same key has already been added. Key: " + name);
}

// Runs before the constructors' loops, which dereference each list without a test of their own.
template <typename List>
void RequireLists(const std::vector<std::shared_ptr<List>>& lists) {
    for (const auto& list : lists)
        if (!list) throw TivraException("an empty entry among the lists");
}

}  // namespace

// ----- sprites

SpriteCacheManager::SpriteCacheManager(const std::vector<std::shared_ptr<SpriteCacheScriptable>>& lists) {
    // A throw here or in the loops ends construction, so no partly filled manager comes to exist.
    RequireLists(lists);
    for (const auto& list : lists)
        for (const auto& sprite : list->sprites) AddSprite(sprite);
    for (const auto& list : lists)
        for (const auto& atlas : list->atlases) AddAtlas(atlas);
}

void SpriteCacheManager::AddSprite(const std::shared_ptr<engine::Sprite>& sprite) {
    AddNamed(spriteCache, sprite, "sprite list");
}

void SpriteCacheManager::AddAtlas(const std::shared_ptr<engine::SpriteAtlas>& atlas) {
    Required(atlas, "atlas list");
    // Atlases are told apart by identity, not by name, so two atlases with the same name can both
    // be held.
    for (const auto& entry : atlasCache)
        if (entry.first == atlas)
            throw TivraException("An item with the same key has already been added. Key: " +
                                 atlas->GetName());
    // Starts with no names; GetSprite adds them as sprites are taken. Appending keeps the order of
    // registration, which is also the search order.
    atlasCache.emplace_back(atlas, std::vector<std::string>());
}

// Entries go in one at a time and are not taken back on a failure. If the third sprite repeats a
// name, the first two stay and neither the later sprites nor the atlases are added.
void SpriteCacheManager::AddList(const SpriteCacheScriptable& list) {
    for (const auto& sprite : list.sprites) AddSprite(sprite);
    for (const auto& atlas : list.atlases) AddAtlas(atlas);
}

std::int32_t SpriteCacheManager::AddSpriteCacheScriptable(
    const std::shared_ptr<SpriteCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        AddList(Required(list, "sprite lists"));
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheManager::RemoveSpriteCacheScriptable(
    const std::shared_ptr<SpriteCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        const auto& l = Required(list, "sprite lists");
        // Erasing a name that is not cached does nothing, whereas an atlas that is not registered
        // throws below, after the list's sprites have been removed.
        for (const auto& sprite : l.sprites) spriteCache.erase(NameOf(sprite, "sprite list"));
        for (const auto& atlas : l.atlases) {
            Required(atlas, "atlas list");
            auto it = std::find_if(atlasCache.begin(), atlasCache.end(),
                                   [&](const auto& entry) { return entry.first == atlas; });
            if (it == atlasCache.end())
                throw TivraException("The given key was not present in the dictionary: " + atlas->GetName());
            // The names must be used before the entry is erased, since the erase invalidates the
            // iterator that leads to them.
            for (const auto& name : it->second) spriteCache.erase(name);
            atlasCache.erase(it);
        }
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheManager::AddSpriteAtlasDynamically(
    const std::shared_ptr<engine::SpriteAtlas>& atlas) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        AddAtlas(atlas);
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheManager::RemoveSpriteAtlasDynamically(
    const std::shared_ptr<engine::SpriteAtlas>& atlas) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The test of atlas makes a null pointer match nothing. Null and unregistered atlases both
        // end as Success, unlike in the list removal above.
        auto it = std::find_if(atlasCache.begin(), atlasCache.end(),
                               [&](const auto& entry) { return atlas && entry.first == atlas; });
        if (it == atlasCache.end()) return TivraConstants::Success;
        for (const auto& name : it->second) spriteCache.erase(name);
        atlasCache.erase(it);
        return TivraConstants::Success;
    };
}

std::shared_ptr<engine::Sprite> SpriteCacheManager::GetSprite(const std::string& spriteName) {
    return TIVRA_GUARD_ZERO(Utility) {
        // The map comes first, so a listed sprite hides an atlas sprite of the same name.
        if (auto it = spriteCache.find(spriteName); it != spriteCache.end()) return it->second;
        // The first atlas that has the sprite wins. If the first lacks "Coin" and the second has
        // it, the sprite goes into the map and "Coin" into the second atlas's names; the next
        // look-up is answered by the map, and removing the second atlas erases "Coin" again.
        for (auto& [atlas, taken] : atlasCache) {
            if (auto sprite = atlas->GetSprite(spriteName)) {
                spriteCache[spriteName] = sprite;
                taken.push_back(spriteName);
                return sprite;
            }
        }
        // A miss is not remembered, so the next request searches the atlases again and can succeed
        // once a fitting atlas has been added.
        engine::Console::Log("<color=red> CANNOT FIND SPRITE: " + spriteName + "</color>");
        return std::shared_ptr<engine::Sprite>();
    };
}

// ----- materials

MaterialCacheManager::MaterialCacheManager(
    const std::vector<std::shared_ptr<MaterialCacheScriptable>>& lists) {
    RequireLists(lists);
    // Names must be unique across all the lists together, not just within one.
    for (const auto& list : lists)
        for (const auto& material : list->materials) AddNamed(materialCache, material, "material list");
}

std::int32_t MaterialCacheManager::AddMaterialCacheScriptable(
    const std::shared_ptr<MaterialCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // A null or repeated material stops the loop; the ones added before it stay.
        for (const auto& material : Required(list, "material lists").materials)
            AddNamed(materialCache, material, "material list");
        return TivraConstants::Success;
    };
}

std::int32_t MaterialCacheManager::RemoveMaterialCacheScriptable(
    const std::shared_ptr<MaterialCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Only the names count, so the list need not be the object that was added. A null entry
        // throws and leaves the materials after it cached.
        for (const auto& material : Required(list, "material lists").materials)
            materialCache.erase(NameOf(material, "material list"));
        return TivraConstants::Success;
    };
}

// Unlike GetSprite this never fills the map, so whatever it returns was put there from a list.
std::shared_ptr<engine::Material> MaterialCacheManager::GetMaterial(const std::string& materialName) const {
    if (auto it = materialCache.find(materialName); it != materialCache.end()) return it->second;
    engine::Console::LogError("<color=red>CANNOT FIND MATERIAL: " + materialName + "</color>");
    return nullptr;
}

// ----- GUI styles

GUIStyleCacheManager::GUIStyleCacheManager(
    const std::vector<std::shared_ptr<GUIStyleCacheScriptable>>& lists) {
    // Null lists are caught here, null styles inside a list by AddNamed.
    RequireLists(lists);
    for (const auto& list : lists)
        for (const auto& style : list->guiStyles) AddNamed(guiStyleCache, style, "GUI style list");
}

std::shared_ptr<engine::GUIStyle> GUIStyleCacheManager::GetGUIStyle(const std::string& guiStyleName) const {
    // Callers get the cached object itself, so a change made to the style through one pointer is
    // seen by every holder.
    if (auto it = guiStyleCache.find(guiStyleName); it != guiStyleCache.end()) return it->second;
    engine::Console::LogError("<color=red>CANNOT FIND GUISTYLE: " + guiStyleName + "</color>");
    return nullptr;
}

// ----- font assets

FontAssetCacheManager::FontAssetCacheManager(
    const std::vector<std::shared_ptr<FontAssetCacheScriptable>>& lists) {
    RequireLists(lists);
    // In this class materialCache holds font assets, keyed by their names.
    for (const auto& list : lists)
        for (const auto& font : list->fontAssets) AddNamed(materialCache, font, "font list");
}

std::int32_t FontAssetCacheManager::AddFontAssetCacheScriptable(
    const std::shared_ptr<FontAssetCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Adding the same non-empty list twice in a row gives Fail the second time, at its first
        // font, and the cached fonts stay as they were.
        for (const auto& font : Required(list, "font lists").fontAssets)
            AddNamed(materialCache, font, "font list");
        return TivraConstants::Success;
    };
}

std::int32_t FontAssetCacheManager::RemoveFontAssetCacheScriptable(
    const std::shared_ptr<FontAssetCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Names that are not cached are passed over, so removing a list twice still gives Success.
        for (const auto& font : Required(list, "font lists").fontAssets)
            materialCache.erase(NameOf(font, "font list"));
        return TivraConstants::Success;
    };
}

// A miss leaves the map unchanged, so the name is found as soon as a list containing it has been
// added.
std::shared_ptr<engine::FontAsset> FontAssetCacheManager::GetFontAsset(const std::string& name) const {
    if (auto it = materialCache.find(name); it != materialCache.end()) return it->second;
    engine::Console::LogError("<color=red>CANNOT FIND FONT ASSET: " + name + "</color>");
    return nullptr;
}

}  // namespace TivraModule
