/*
 * Turns packaged list assets into the typed structs that the cache managers take. Each Load makes
 * sure the list types are registered, fetches the asset by resource name, checks its type and lets
 * FromList copy the name and the element pointers into a new struct. The field names registered in
 * EnsureRegistered and those read in FromList must stay equal, as nothing else ties them together.
 */
#include "presentation/cache/CacheLists.h"

#include <fmt/format.h>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/SpriteLibrary.h"

namespace TivraModule {

namespace {

// A missing resource returns null without a message, while one of another type is logged first.
// Asking for a material list under the name of a sprite list therefore gives an error line and
// null.
std::shared_ptr<engine::ListAsset> LoadList(std::string_view resourceName, std::string_view type) {
    CacheListTypes::EnsureRegistered();
    auto list = engine::Resources::Load<engine::ListAsset>(resourceName);
    if (!list) return nullptr;
    if (list->type() != type) {
        engine::Console::LogError(fmt::format("'{}' is a {}, not a {}", resourceName, list->type(), type));
        return nullptr;
    }
    return list;
}

template <typename T>
std::vector<std::shared_ptr<T>> Typed(const engine::ListAsset& list, std::string_view field) {
    return list.FieldAs<T>(field);
}

}  // namespace

void CacheListTypes::EnsureRegistered() {
    static bool registered = false;
    if (registered) return;
    // Set before the registrations, so a call made from within them returns at once and does not
    // register again.
    registered = true;
    engine::RenderAssets::EnsureRegistered();
    engine::ListAsset::EnsureRegistered();
    using Field = engine::ListAsset::ListField;
    engine::ListAsset::RegisterType(
        SpriteCacheScriptable::TypeName,
        {Field{"atlases", typeid(engine::SpriteAtlas)}, Field{"sprites", typeid(engine::Sprite)}});
    engine::ListAsset::RegisterType(MaterialCacheScriptable::TypeName,
                                    {Field{"materials", typeid(engine::Material)}});
    engine::ListAsset::RegisterType(GUIStyleCacheScriptable::TypeName,
                                    {Field{"guiStyles", typeid(GUIStyleAsset)}});
    engine::ListAsset::RegisterType(FontAssetCacheScriptable::TypeName,
                                    {Field{"fontAssets", typeid(engine::FontAsset)}});
    // A resolver finds an element by name. The cast to engine::Object gives the resolvers one
    // return type and keeps a null result null.
    engine::ListAsset::RegisterResolver(typeid(engine::Sprite), [](const std::string& name) {
        return std::static_pointer_cast<engine::Object>(engine::SpriteLibrary::Find(name));
    });
    engine::ListAsset::RegisterResolver(typeid(engine::FontAsset), [](const std::string& name) {
        return std::static_pointer_cast<engine::Object>(engine::FontAsset::Find(name));
    });
    // The return type is spelled out because the two returns differ, nullptr in one and a pointer
    // to GUIStyleAsset in the other.
    engine::ListAsset::RegisterResolver(
        typeid(GUIStyleAsset), [](const std::string& name) -> std::shared_ptr<engine::Object> {
            const engine::GUIStyle* style = engine::GUISkin::current().FindStyle(name);
            if (style == nullptr) return nullptr;
            // Copies the style, so the list holds its own GUIStyle object and not a pointer into
            // the current skin.
            return std::make_shared<GUIStyleAsset>(*style);
        });
}

std::shared_ptr<SpriteCacheScriptable> SpriteCacheScriptable::Load(std::string_view resourceName) {
    auto list = LoadList(resourceName, TypeName);
    return list ? FromList(*list) : nullptr;
}

// Does not check the list's type; Load does that beforehand, so a direct caller must pass a
// matching list.
std::shared_ptr<SpriteCacheScriptable> SpriteCacheScriptable::FromList(const engine::ListAsset& list) {
    auto out = std::make_shared<SpriteCacheScriptable>();
    out->name = list.GetName();
    out->atlases = Typed<engine::SpriteAtlas>(list, "atlases");
    out->sprites = Typed<engine::Sprite>(list, "sprites");
    return out;
}

std::shared_ptr<MaterialCacheScriptable> MaterialCacheScriptable::Load(std::string_view resourceName) {
    auto list = LoadList(resourceName, TypeName);
    return list ? FromList(*list) : nullptr;
}

std::shared_ptr<MaterialCacheScriptable> MaterialCacheScriptable::FromList(const engine::ListAsset& list) {
    auto out = std::make_shared<MaterialCacheScriptable>();
    out->name = list.GetName();
    // Materials that were not found stay in the vector as null, and MaterialCacheManager throws on
    // the first one it meets.
    out->materials = Typed<engine::Material>(list, "materials");
    return out;
}

std::shared_ptr<GUIStyleCacheScriptable> GUIStyleCacheScriptable::Load(std::string_view resourceName) {
    auto list = LoadList(resourceName, TypeName);
    return list ? FromList(*list) : nullptr;
}

std::shared_ptr<GUIStyleCacheScriptable> GUIStyleCacheScriptable::FromList(const engine::ListAsset& list) {
    auto out = std::make_shared<GUIStyleCacheScriptable>();
    out->name = list.GetName();
    // Unwraps each element to its style. A missing one is kept as null, not dropped, so the style
    // manager rejects the list instead of quietly holding fewer styles.
    for (const auto& entry : list.FieldAs<GUIStyleAsset>("guiStyles"))
        out->guiStyles.push_back(entry ? entry->style : nullptr);
    return out;
}

std::shared_ptr<FontAssetCacheScriptable> FontAssetCacheScriptable::Load(std::string_view resourceName) {
    auto list = LoadList(resourceName, TypeName);
    return list ? FromList(*list) : nullptr;
}

std::shared_ptr<FontAssetCacheScriptable> FontAssetCacheScriptable::FromList(const engine::ListAsset& list) {
    auto out = std::make_shared<FontAssetCacheScriptable>();
    out->name = list.GetName();
    out->fontAssets = Typed<engine::FontAsset>(list, "fontAssets");
    return out;
}

}  // namespace TivraModule
