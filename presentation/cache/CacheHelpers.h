#pragma once
// The static facades of the four named caches and the start-up fill. A facade's status
// reports only its own failures (no manager, a failed build); a failure inside a manager
// is logged there and the facade still answers Success. Look-up misses are written to
// the console and answered with none. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Progress.h"
#include "engine/tasks/Task.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/cache/CacheManagers.h"
#include "presentation/cache/MaterialType.h"

namespace TivraModule {

class SpriteCacheHelper {
  public:
    // A new manager from every non-empty list replaces the current one (dropping lists added
    // since); absent, empty or only empty entries change nothing.
    static std::int32_t InitializeManually(const std::vector<std::shared_ptr<SpriteCacheScriptable>>& lists);
    static std::int32_t AddSpriteCacheScriptable(const std::shared_ptr<SpriteCacheScriptable>& list);
    static std::int32_t RemoveSpriteCacheScriptable(const std::shared_ptr<SpriteCacheScriptable>& list);
    static std::int32_t AddSpriteAtlasDynamically(const std::shared_ptr<engine::SpriteAtlas>& atlas);
    static std::int32_t RemoveSpriteAtlasDynamically(const std::shared_ptr<engine::SpriteAtlas>& atlas);
    static std::shared_ptr<engine::Sprite> Get(const std::string& spriteName);

    static SpriteCacheManager* Manager();  // none until initialised or added to
    static void ResetForTests();
};

class MaterialCacheHelper {
  public:
    static std::int32_t InitializeManually(
        const std::vector<std::shared_ptr<MaterialCacheScriptable>>& lists);
    static std::int32_t AddMaterialCacheScriptable(const std::shared_ptr<MaterialCacheScriptable>& list);
    static std::int32_t RemoveMaterialCacheScriptable(const std::shared_ptr<MaterialCacheScriptable>& list);
    static std::shared_ptr<engine::Material> Get(const std::string& materialName);
    static std::shared_ptr<engine::Material> Get(const MaterialType& materialType);

    static MaterialCacheManager* Manager();
    static void ResetForTests();
};

class GUIStyleCacheHelper {
  public:
    static std::int32_t InitializeManually(
        const std::vector<std::shared_ptr<GUIStyleCacheScriptable>>& lists);
    static std::shared_ptr<engine::GUIStyle> Get(const std::string& guiStyleName);

    static GUIStyleCacheManager* Manager();
    static void ResetForTests();
};

class FontAssetCacheHelper {
  public:
    // Declared for the editor's auto-load switch; nothing reads it.
    static constexpr const char* AutoLoadKey = "autoLoadFontAsset";

    // Adds each list in order to the one font manager (never replaces it).
    static std::int32_t InitializeManually(
        const std::vector<std::shared_ptr<FontAssetCacheScriptable>>& lists);
    static std::int32_t AddFontAssetCacheScriptable(const std::shared_ptr<FontAssetCacheScriptable>& list);
    static std::int32_t RemoveFontAssetCacheScriptable(const std::shared_ptr<FontAssetCacheScriptable>& list);
    static std::shared_ptr<engine::FontAsset> Get(const std::string& name);

    // Made on first use with "FontAssetCacheScriptable" added when it exists.
    static FontAssetCacheManager& Manager();
    static void ResetForTests();
};

class ResourcesCacheHelper {
  public:
    static constexpr const char* SpriteListName = "SpriteCacheScriptable";
    static constexpr const char* MaterialListName = "MaterialCacheScriptable";
    static constexpr const char* GUIStyleListName = "GUIStyleCacheScriptable";
    static constexpr const char* FontListName = "FontAssetCacheScriptable";

    // Fills the sprite, material and GUI-style caches from their default lists; with a
    // progress sink one step a frame (0.33, 0.66, 1.0), without one all in this frame.
    static engine::Task<std::int32_t> InitializeAsync(
        std::shared_ptr<engine::IProgress<float>> progress = nullptr);
};

// The console line of a cache whose list asset is missing.
std::string CacheNotInitializedMessage(const std::string& listTypeName);

}  // namespace TivraModule
