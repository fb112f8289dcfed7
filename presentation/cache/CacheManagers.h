#pragma once
// The managers behind the four cache facades: maps from exact (case-sensitive) name to
// item. Building one from lists throws on a name or atlas already present or an empty
// entry; the other operations run under the guard, log a failure as a warning and
// answer Fail (what was added before the failure stays).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "presentation/cache/CacheLists.h"

namespace TivraModule {

class SpriteCacheManager {
  public:
    SpriteCacheManager() = default;
    explicit SpriteCacheManager(const std::vector<std::shared_ptr<SpriteCacheScriptable>>& lists);

    std::int32_t AddSpriteCacheScriptable(const std::shared_ptr<SpriteCacheScriptable>& list);
    std::int32_t RemoveSpriteCacheScriptable(const std::shared_ptr<SpriteCacheScriptable>& list);
    std::int32_t AddSpriteAtlasDynamically(const std::shared_ptr<engine::SpriteAtlas>& atlas);
    std::int32_t RemoveSpriteAtlasDynamically(const std::shared_ptr<engine::SpriteAtlas>& atlas);
    // The cached sprite, else the first registered atlas that has the name (remembered);
    // a miss is written to the console.
    std::shared_ptr<engine::Sprite> GetSprite(const std::string& spriteName);

    bool IsCached(const std::string& spriteName) const { return spriteCache.count(spriteName) != 0; }
    std::size_t atlasCount() const { return atlasCache.size(); }

  private:
    void AddSprite(const std::shared_ptr<engine::Sprite>& sprite);
    void AddAtlas(const std::shared_ptr<engine::SpriteAtlas>& atlas);
    void AddList(const SpriteCacheScriptable& list);

    // In registration order: atlases are searched in that order.
    std::vector<std::pair<std::shared_ptr<engine::SpriteAtlas>, std::vector<std::string>>> atlasCache;
    std::unordered_map<std::string, std::shared_ptr<engine::Sprite>> spriteCache;
};

class MaterialCacheManager {
  public:
    MaterialCacheManager() = default;
    explicit MaterialCacheManager(const std::vector<std::shared_ptr<MaterialCacheScriptable>>& lists);

    std::int32_t AddMaterialCacheScriptable(const std::shared_ptr<MaterialCacheScriptable>& list);
    std::int32_t RemoveMaterialCacheScriptable(const std::shared_ptr<MaterialCacheScriptable>& list);
    std::shared_ptr<engine::Material> GetMaterial(const std::string& materialName) const;

  private:
    std::unordered_map<std::string, std::shared_ptr<engine::Material>> materialCache;
};

class GUIStyleCacheManager {
  public:
    explicit GUIStyleCacheManager(const std::vector<std::shared_ptr<GUIStyleCacheScriptable>>& lists);

    std::shared_ptr<engine::GUIStyle> GetGUIStyle(const std::string& guiStyleName) const;

  private:
    std::unordered_map<std::string, std::shared_ptr<engine::GUIStyle>> guiStyleCache;
};

class FontAssetCacheManager {
  public:
    FontAssetCacheManager() = default;
    explicit FontAssetCacheManager(const std::vector<std::shared_ptr<FontAssetCacheScriptable>>& lists);

    std::int32_t AddFontAssetCacheScriptable(const std::shared_ptr<FontAssetCacheScriptable>& list);
    std::int32_t RemoveFontAssetCacheScriptable(const std::shared_ptr<FontAssetCacheScriptable>& list);
    std::shared_ptr<engine::FontAsset> GetFontAsset(const std::string& name) const;

  private:
    // Named as in the material manager, which this one was made from.
    std::unordered_map<std::string, std::shared_ptr<engine::FontAsset>> materialCache;
};

}  // namespace TivraModule
