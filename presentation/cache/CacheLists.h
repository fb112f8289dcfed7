#pragma once
// The list assets the caches are filled from, as packaged ".list" files of their own type
// names ("SpriteCacheScriptable", "MaterialCacheScriptable", "GUIStyleCacheScriptable",
// "FontAssetCacheScriptable"). An entry whose asset was not found is an empty entry.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ListAsset.h"
#include "engine/core/Object.h"
#include "engine/gui/GUIStyle.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"

namespace TivraModule {

// A GUI style as a list element (styles are values of the skin, not assets).
class GUIStyleAsset : public engine::Object {
  public:
    explicit GUIStyleAsset(engine::GUIStyle value)
        : style(std::make_shared<engine::GUIStyle>(std::move(value))) {
        SetName(style->name());
    }
    std::shared_ptr<engine::GUIStyle> style;
};

struct SpriteCacheScriptable {
    std::string name;
    std::vector<std::shared_ptr<engine::SpriteAtlas>> atlases;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;

    static constexpr const char* TypeName = "SpriteCacheScriptable";
    // None when the resource is missing or is another kind of list.
    static std::shared_ptr<SpriteCacheScriptable> Load(std::string_view resourceName);
    static std::shared_ptr<SpriteCacheScriptable> FromList(const engine::ListAsset& list);
};

struct MaterialCacheScriptable {
    std::string name;
    std::vector<std::shared_ptr<engine::Material>> materials;

    static constexpr const char* TypeName = "MaterialCacheScriptable";
    static std::shared_ptr<MaterialCacheScriptable> Load(std::string_view resourceName);
    static std::shared_ptr<MaterialCacheScriptable> FromList(const engine::ListAsset& list);
};

struct GUIStyleCacheScriptable {
    std::string name;
    std::vector<std::shared_ptr<engine::GUIStyle>> guiStyles;

    static constexpr const char* TypeName = "GUIStyleCacheScriptable";
    static std::shared_ptr<GUIStyleCacheScriptable> Load(std::string_view resourceName);
    static std::shared_ptr<GUIStyleCacheScriptable> FromList(const engine::ListAsset& list);
};

struct FontAssetCacheScriptable {
    std::string name;
    std::vector<std::shared_ptr<engine::FontAsset>> fontAssets;

    static constexpr const char* TypeName = "FontAssetCacheScriptable";
    static std::shared_ptr<FontAssetCacheScriptable> Load(std::string_view resourceName);
    static std::shared_ptr<FontAssetCacheScriptable> FromList(const engine::ListAsset& list);
};

class CacheListTypes {
  public:
    // Registers the four list types and how their elements are found: sprites through the
    // sprite library, fonts by font name, GUI styles from the current skin, atlases and
    // materials from Resources. Idempotent; every Load calls it.
    static void EnsureRegistered();
};

}  // namespace TivraModule
