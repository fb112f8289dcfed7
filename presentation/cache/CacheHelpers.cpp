/*
 * Puts static entry points in front of four cache managers, each held in a slot that starts empty
 * and is shared by all calls to its facade. Most calls run under a guard that turns a thrown
 * failure into Fail, or into an empty pointer for look-ups. Sprite, material and style look-ups
 * need a manager that an earlier call created, while the font manager comes into being on first
 * use. InitializeAsync loads the default lists and passes them through the same public
 * initialisers.
 */
#include "presentation/cache/CacheHelpers.h"

#include <fmt/format.h>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// The slot is allocated once and never deleted, so the cache is not torn down during static
// destruction at exit. The first call also registers the reset function, so a cache that was never
// touched has none registered. Returning a reference lets Replace and the reset change the slot
// itself. The three functions below follow the same pattern.
std::unique_ptr<SpriteCacheManager>& SpriteManager() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::SpriteCacheHelper", &SpriteCacheHelper::ResetForTests);
    static auto* manager = new std::unique_ptr<SpriteCacheManager>();
    return *manager;
}
std::unique_ptr<MaterialCacheManager>& MaterialManager() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::MaterialCacheHelper", &MaterialCacheHelper::ResetForTests);
    static auto* manager = new std::unique_ptr<MaterialCacheManager>();
    return *manager;
}
std::unique_ptr<GUIStyleCacheManager>& StyleManager() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::GUIStyleCacheHelper", &GUIStyleCacheHelper::ResetForTests);
    static auto* manager = new std::unique_ptr<GUIStyleCacheManager>();
    return *manager;
}
std::unique_ptr<FontAssetCacheManager>& FontManager() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::FontAssetCacheHelper", &FontAssetCacheHelper::ResetForTests);
    static auto* manager = new std::unique_ptr<FontAssetCacheManager>();
    return *manager;
}

void LogNotInitialized(const char* typeName) {
    engine::Console::LogError(CacheNotInitializedMessage(typeName));
}

// Empty means a null pointer here, not a list without items: {} and {nullptr} give true, {nullptr,
// list} gives false.
template <typename List>
bool AllEmpty(const std::vector<std::shared_ptr<List>>& lists) {
    for (const auto& list : lists)
        if (list) return false;
    return true;
}

// Builds a replacement first, so a failed build keeps the current manager.
template <typename Manager, typename List>
std::int32_t Replace(std::unique_ptr<Manager>& current, const std::vector<std::shared_ptr<List>>& lists) {
    // Nothing to build from counts as Success, so a missing default list leaves an already filled
    // cache in place.
    if (AllEmpty(lists)) return TivraConstants::Success;
    // A null next to a real list passes the check above but is rejected by the manager's
    // constructor: {sprites, nullptr} throws, the caller's guard answers Fail and the old manager
    // stays.
    current = std::make_unique<Manager>(lists);
    return TivraConstants::Success;
}

// Used by the removals. It throws where the look-ups log the missing-list message, so removing
// without a manager ends in the caller's guard as Fail and the slot stays empty.
template <typename Manager>
Manager& RequireManager(std::unique_ptr<Manager>& manager, const char* typeName) {
    if (!manager) throw TivraException(fmt::format("{} is not initialised", typeName));
    return *manager;
}

}  // namespace

// The numbered placeholder uses the one argument three times. For "SpriteCacheScriptable" the menu
// item in the text becomes "CreateSpriteCacheScriptable".
std::string CacheNotInitializedMessage(const std::string& listTypeName) {
    return fmt::format(
        "{0} 목록 에셋이 없어 캐시가 초기화되지 않았습니다. 에디터의 Create > TivraModule > "
        "ResourceCacheSystem > "
        "Create{0} 메뉴로 {0} 목록 에셋을 만든 뒤 항목을 등록하세요.",
        listTypeName);
}

// ----- sprites

std::int32_t SpriteCacheHelper::InitializeManually(
    const std::vector<std::shared_ptr<SpriteCacheScriptable>>& lists) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return Replace(SpriteManager(), lists);
    };
}

std::int32_t SpriteCacheHelper::AddSpriteCacheScriptable(const std::shared_ptr<SpriteCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Lists can be added without a prior InitializeManually. The manager is stored before the
        // add, so it remains even when the list is rejected, and later look-ups then report a
        // missing sprite instead of a missing cache.
        if (!SpriteManager()) SpriteManager() = std::make_unique<SpriteCacheManager>();
        SpriteManager()->AddSpriteCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheHelper::RemoveSpriteCacheScriptable(
    const std::shared_ptr<SpriteCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        RequireManager(SpriteManager(), SpriteCacheScriptable::TypeName).RemoveSpriteCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheHelper::AddSpriteAtlasDynamically(const std::shared_ptr<engine::SpriteAtlas>& atlas) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Unlike adding a list, adding an atlas does not create the manager.
        if (!SpriteManager()) {
            LogNotInitialized(SpriteCacheScriptable::TypeName);
            return TivraConstants::Fail;
        }
        SpriteManager()->AddSpriteAtlasDynamically(atlas);
        return TivraConstants::Success;
    };
}

std::int32_t SpriteCacheHelper::RemoveSpriteAtlasDynamically(
    const std::shared_ptr<engine::SpriteAtlas>& atlas) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Only a missing manager gives Fail here; an atlas the manager does not hold is no
        // failure.
        if (!SpriteManager()) {
            LogNotInitialized(SpriteCacheScriptable::TypeName);
            return TivraConstants::Fail;
        }
        SpriteManager()->RemoveSpriteAtlasDynamically(atlas);
        return TivraConstants::Success;
    };
}

std::shared_ptr<engine::Sprite> SpriteCacheHelper::Get(const std::string& spriteName) {
    return TIVRA_GUARD_ZERO(Utility) {
        // Two different misses both return an empty pointer: without a manager the message names
        // the missing list asset, with one the manager logs the sprite name.
        if (!SpriteManager()) {
            LogNotInitialized(SpriteCacheScriptable::TypeName);
            return std::shared_ptr<engine::Sprite>();
        }
        return SpriteManager()->GetSprite(spriteName);
    };
}

// The pointer does not own the manager. It dangles after an InitializeManually that replaces the
// manager or after a reset, so fetch it again instead of keeping it.
SpriteCacheManager* SpriteCacheHelper::Manager() {
    return SpriteManager().get();
}

void SpriteCacheHelper::ResetForTests() {
    // Sprites already handed out live on through their own shared pointers.
    SpriteManager().reset();
}

// ----- materials

std::int32_t MaterialCacheHelper::InitializeManually(
    const std::vector<std::shared_ptr<MaterialCacheScriptable>>& lists) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return Replace(MaterialManager(), lists);
    };
}

std::int32_t MaterialCacheHelper::AddMaterialCacheScriptable(
    const std::shared_ptr<MaterialCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // As with sprites, the manager stays in its slot whatever becomes of the list.
        if (!MaterialManager()) MaterialManager() = std::make_unique<MaterialCacheManager>();
        MaterialManager()->AddMaterialCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::int32_t MaterialCacheHelper::RemoveMaterialCacheScriptable(
    const std::shared_ptr<MaterialCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        RequireManager(MaterialManager(), MaterialCacheScriptable::TypeName)
            .RemoveMaterialCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::shared_ptr<engine::Material> MaterialCacheHelper::Get(const std::string& materialName) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (!MaterialManager()) {
            LogNotInitialized(MaterialCacheScriptable::TypeName);
            return std::shared_ptr<engine::Material>();
        }
        return MaterialManager()->GetMaterial(materialName);
    };
}

// Goes through the name overload, so the guard, the logging and the empty result are the same.
std::shared_ptr<engine::Material> MaterialCacheHelper::Get(const MaterialType& materialType) {
    return Get(materialType.MaterialName());
}

MaterialCacheManager* MaterialCacheHelper::Manager() {
    return MaterialManager().get();
}

void MaterialCacheHelper::ResetForTests() {
    MaterialManager().reset();
}

// ----- GUI styles

std::int32_t GUIStyleCacheHelper::InitializeManually(
    const std::vector<std::shared_ptr<GUIStyleCacheScriptable>>& lists) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // This facade has no add or remove, so a non-null list passed here is the only thing that
        // creates the style manager.
        return Replace(StyleManager(), lists);
    };
}

std::shared_ptr<engine::GUIStyle> GUIStyleCacheHelper::Get(const std::string& guiStyleName) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (!StyleManager()) {
            LogNotInitialized(GUIStyleCacheScriptable::TypeName);
            return std::shared_ptr<engine::GUIStyle>();
        }
        return StyleManager()->GetGUIStyle(guiStyleName);
    };
}

GUIStyleCacheManager* GUIStyleCacheHelper::Manager() {
    return StyleManager().get();
}

void GUIStyleCacheHelper::ResetForTests() {
    StyleManager().reset();
}

// ----- font assets

FontAssetCacheManager& FontAssetCacheHelper::Manager() {
    // A reference to the slot itself, so the assignment below makes the new manager visible to
    // nested calls.
    auto& manager = FontManager();
    if (!manager) {
        // Kept before the default list is added, so the list's own look-ups find a manager.
        manager = std::make_unique<FontAssetCacheManager>();
        engine::ListAsset::EnsureRegistered();
        CacheListTypes::EnsureRegistered();
        // Load gives null when the resource is missing or of another type. The manager then stays
        // empty, and because the slot is now set, the default list is not tried again until
        // ResetForTests clears it.
        if (auto list = FontAssetCacheScriptable::Load(ResourcesCacheHelper::FontListName))
            manager->AddFontAssetCacheScriptable(list);
    }
    return *manager;
}

std::int32_t FontAssetCacheHelper::InitializeManually(
    const std::vector<std::shared_ptr<FontAssetCacheScriptable>>& lists) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Fonts already held, the default list's included, stay. The status of each add is
        // dropped, so a null list does not stop the ones after it. With no lists the loop never
        // calls Manager(), so nothing is created or loaded.
        for (const auto& list : lists) Manager().AddFontAssetCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::int32_t FontAssetCacheHelper::AddFontAssetCacheScriptable(
    const std::shared_ptr<FontAssetCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        Manager().AddFontAssetCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::int32_t FontAssetCacheHelper::RemoveFontAssetCacheScriptable(
    const std::shared_ptr<FontAssetCacheScriptable>& list) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // As the first font call this creates the manager and loads the default list before
        // removing, so default fonts can be taken out too.
        Manager().RemoveFontAssetCacheScriptable(list);
        return TivraConstants::Success;
    };
}

std::shared_ptr<engine::FontAsset> FontAssetCacheHelper::Get(const std::string& name) {
    return TIVRA_GUARD_ZERO(Utility) {
        // The first look-up pays for loading the default font list.
        return Manager().GetFontAsset(name);
    };
}

void FontAssetCacheHelper::ResetForTests() {
    // The next Manager() call loads the default list again.
    FontManager().reset();
}

// ----- start-up fill

engine::Task<std::int32_t> ResourcesCacheHelper::InitializeAsync(
    std::shared_ptr<engine::IProgress<float>> progress) {
    // An absent list is an empty entry, which changes nothing.
    auto sprites = SpriteCacheScriptable::Load(SpriteListName);
    // The status is ignored here and in the next two steps, so a failed fill does not stop the
    // later ones and the task still ends with Success.
    SpriteCacheHelper::InitializeManually({sprites});
    if (progress) {
        progress->Report(0.33f);
        // Other code can run during this wait and finds the sprites filled, but not yet the
        // materials and styles of this call.
        co_await engine::NextFrame();
    }
    auto materials = MaterialCacheScriptable::Load(MaterialListName);
    MaterialCacheHelper::InitializeManually({materials});
    if (progress) {
        progress->Report(0.66f);
        co_await engine::NextFrame();
    }
    auto styles = GUIStyleCacheScriptable::Load(GUIStyleListName);
    GUIStyleCacheHelper::InitializeManually({styles});
    if (progress) progress->Report(1.0f);
    // Fonts are not filled here, because their manager loads its own default list on first use.
    co_return TivraConstants::Success;
}

}  // namespace TivraModule
