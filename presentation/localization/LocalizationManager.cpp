/*
 * Turns keys into texts, fonts, materials and sprites in the current language, and carries a
 * language change to the listeners. LoadAllLocalizationManager::Initialize fills the string table
 * and the resource caches first, then the base Initialize tells the listeners, so they can already
 * look things up. Lookups go through GetString to the table; the asset getters use its answer as a
 * name in a cache. ChangeLanguage stores and saves the language before it calls OnChangeLanguage,
 * which walks the listeners and then unloads unused assets. The methods run inside guards that
 * turn a failure into Fail or a zero value.
 */
#include "presentation/localization/LocalizationManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/ListAsset.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/cache/CacheHelpers.h"

namespace TivraModule {

namespace {

// Holds the replacement for the engine's unload call; an empty function means there is none. The
// object is allocated once and kept for the life of the process, so no destructor runs on it at
// exit.
std::function<void()>& UnloadUnused() {
    static auto* unload = new std::function<void()>();
    return *unload;
}

void UnloadUnusedAssets() {
    if (UnloadUnused()) {
        UnloadUnused()();
    } else {
        engine::Resources::UnloadUnusedAssets();
    }
}

// An empty text counts as blank too, since all_of is true for an empty range.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    });
}

// The preference is a plain integer that may hold anything, so it is checked against 0 to
// kSystemLanguageCount - 1 before the cast. A value outside that range is reported and passed
// over, but left in the store until ChangeLanguage next writes one.
DeviceLanguage SavedOrSystemLanguage() {
    if (!engine::PlayerPrefs::HasKey(BaseLocalizationManager::currentLanguageKey))
        return engine::DeviceLocale::systemLanguage();
    int saved = engine::PlayerPrefs::GetInt(BaseLocalizationManager::currentLanguageKey);
    if (saved < 0 || saved >= engine::kSystemLanguageCount) {
        Debugger::Warning(fmt::format("{} holds {}, which is no language: the device's language is used",
                                      BaseLocalizationManager::currentLanguageKey, saved));
        return engine::DeviceLocale::systemLanguage();
    }
    return static_cast<DeviceLanguage>(saved);
}

// These names serve twice: as the types registered below and as the types LoadResources matches,
// so the two uses must stay the same.
constexpr const char* kFontCacheInfo = "FontCacheInfo";
constexpr const char* kMaterialCacheInfo = "MaterialCacheInfo";
constexpr const char* kSpriteCacheInfo = "SpriteCacheInfo";

}  // namespace

std::string ReplaceLineBreakMarkers(const std::string& text) {
    static constexpr std::string_view kMarker = "[newline]";
    std::string out;
    // Each marker shrinks to one character, so the result is never longer than the input and this
    // one reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // The marker is two characters, a backslash and an n, not a real line break. In a
        // four-character text of A, backslash, n, B, the match at index 1 moves i to 3 and the
        // result has three characters. A backslash at the very end is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            // The substr is cut short near the end of the text, so an unfinished marker compares
            // unequal and is copied character by character.
            i += 2;
        } else if (text[i] == '[' && std::string_view(text).substr(i, kMarker.size()) == kMarker) {
            out += '\n';
            i += kMarker.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

void RegisterLocalizationCacheInfos() {
    // Set before the work, so later calls return at once. It is a plain flag and relies on the
    // main-thread rule.
    static bool registered = false;
    if (registered) return;
    registered = true;
    CacheListTypes::EnsureRegistered();
    using Field = engine::ListAsset::ListField;
    // The field names here are the ones LoadResources passes to FieldAs; rename them in both
    // places.
    engine::ListAsset::RegisterType(kFontCacheInfo, {Field{"fonts", typeid(engine::FontAsset)}});
    engine::ListAsset::RegisterType(kMaterialCacheInfo, {Field{"materials", typeid(engine::Material)}});
    engine::ListAsset::RegisterType(kSpriteCacheInfo, {Field{"atlases", typeid(engine::SpriteAtlas)},
                                                       Field{"sprites", typeid(engine::Sprite)}});
}

// ----- base manager

BaseLocalizationManager::BaseLocalizationManager() : currentLanguage(SavedOrSystemLanguage()) {}

// The entry remembers whether the listener was an engine object, because an empty reference alone
// could mean either a destroyed object or a listener that never was one. A listener that is not an
// engine object is called through its raw pointer, so it must be removed before it is destroyed.
std::int32_t BaseLocalizationManager::AddListener(ILocalizationListener* listener) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        auto* object = dynamic_cast<engine::Object*>(listener);
        listeners.push_back(ListenerEntry{listener, engine::Ref<engine::Object>(object), object != nullptr});
        ++listenerChanges;
        return TivraConstants::Success;
    };
}

std::int32_t BaseLocalizationManager::RemoveListener(ILocalizationListener* listener) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        auto it = std::find_if(listeners.begin(), listeners.end(),
                               [&](const ListenerEntry& entry) { return entry.listener == listener; });
        // A listener that is not in the list still gives Success and leaves the change count
        // alone, so such a call during a language change does not end the pass.
        if (it != listeners.end()) {
            listeners.erase(it);
            ++listenerChanges;
        }
        return TivraConstants::Success;
    };
}

std::int32_t BaseLocalizationManager::Initialize() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return OnChangeLanguage(DeviceLanguage::Unknown, currentLanguage);
    };
}

// The key is its own default, so a key without a text shows up on screen as itself. The result is
// empty when the English text is null or empty, or when the guarded lookup fails.
std::string BaseLocalizationManager::GetString(const std::string& key) {
    return GetString(key, std::optional<std::string>(key)).value_or(std::string());
}

std::optional<std::string> BaseLocalizationManager::GetString(
    const std::string& key, const std::optional<std::string>& defaultValue) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto text = localizationString.GetString(GetLanguage(), key, defaultValue);
        if (text) text = ReplaceLineBreakMarkers(*text);
        return text;
    };
}

bool BaseLocalizationManager::TryGetString(const std::string& key, std::optional<std::string>& message) {
    return TIVRA_GUARD_ZERO(Utility) {
        return localizationString.TryGetString(GetLanguage(), key, message);
    };
}

// Tries the key as a font name first, then the name the table gives for it. A key that the table
// lacks comes back from GetString unchanged, so the second lookup repeats the first and an error
// line is logged on the way. A blank name gives null without asking the cache.
std::shared_ptr<engine::FontAsset> BaseLocalizationManager::GetFont(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (auto font = FontAssetCacheHelper::Get(key)) return font;
        std::string name = GetString(key);
        if (Blank(name)) return std::shared_ptr<engine::FontAsset>();
        return FontAssetCacheHelper::Get(name);
    };
}

std::shared_ptr<engine::Material> BaseLocalizationManager::GetMaterial(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (auto material = MaterialCacheHelper::Get(key)) return material;
        std::string name = GetString(key);
        if (Blank(name)) return std::shared_ptr<engine::Material>();
        return MaterialCacheHelper::Get(name);
    };
}

// No cache lookup comes before the table, unlike GetFont and GetMaterial. A key without a row
// comes back as itself and is then used as the sprite name.
std::shared_ptr<engine::Sprite> BaseLocalizationManager::GetSprite(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        std::string name = GetString(key);
        if (Blank(name)) return std::shared_ptr<engine::Sprite>();
        return SpriteCacheHelper::Get(name);
    };
}

std::int32_t BaseLocalizationManager::ChangeLanguage(DeviceLanguage newLanguage) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (newLanguage == currentLanguage) return TivraConstants::Success;
        DeviceLanguage oldLanguage = currentLanguage;
        // Stored before the listeners are told, so one that calls GetString from its callback
        // already reads the new language. Saving also comes first, so a failing listener does not
        // lose the choice.
        currentLanguage = newLanguage;
        engine::PlayerPrefs::SetInt(currentLanguageKey, static_cast<int>(newLanguage));
        engine::PlayerPrefs::Save();
        // The result is not passed on: ChangeLanguage answers Success even when a listener ended
        // the pass.
        OnChangeLanguage(oldLanguage, newLanguage);
        LogChangeLanguage();
        return TivraConstants::Success;
    };
}

std::int32_t BaseLocalizationManager::OnChangeLanguage(DeviceLanguage oldLanguage,
                                                       DeviceLanguage newLanguage) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (oldLanguage == newLanguage) return TivraConstants::Success;
        // Walked by index against a change count: a listener that changes the list ends
        // the pass instead of invalidating the walk.
        const std::uint64_t changes = listenerChanges;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            // A copy, because the call below may grow or shrink the vector and leave a reference
            // dangling.
            ListenerEntry entry = listeners[i];
            if (entry.isObject && !entry.object) continue;
            entry.listener->OnChangeLanguage(oldLanguage, newLanguage);
            // Checked after each call. With three listeners, if the second removes itself, the
            // third is not told, the unload is not reached and the guard answers Fail.
            if (listenerChanges != changes)
                throw TivraException(
                    "a listener added or removed listeners while it was told of a language change");
        }
        // Comes after the walk, when the listeners have had their chance to let go of the old
        // language's assets.
        UnloadUnusedAssets();
        return TivraConstants::Success;
    };
}

std::int32_t BaseLocalizationManager::LogChangeLanguage() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (engine::Application::isEditor())
            Debugger::Info(
                fmt::format("<color=lime>ChangeLocale to {}</color>", DeviceLanguageName(currentLanguage)));
        return TivraConstants::Success;
    };
}

DeviceLanguage BaseLocalizationManager::GetLanguage() {
    return currentLanguage;
}

// Passing an empty function brings back the engine's own unload.
void BaseLocalizationManager::SetUnloadUnusedAssetsForTests(std::function<void()> unload) {
    UnloadUnused() = std::move(unload);
}

// ----- derived managers

std::int32_t LoadAllLocalizationManager::Initialize() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        LoadResources();
        return BaseLocalizationManager::Initialize();
    };
}

// Fills the table first and the caches second. A text file that fails gives its own Fail inside
// LoadStringTableFile, which is not checked here, so the files after it still load. Where two
// files give the same language and key, the earlier one wins.
std::int32_t LoadAllLocalizationManager::LoadResources() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        RegisterLocalizationCacheInfos();
        // Text assets and lists are separate asset types, so the two passes load them apart;
        // each keeps the folder's order.
        for (const auto& text : engine::Resources::LoadAll<engine::TextAsset>(ResourceFolder)) {
            // Used only to name the file in failure lines; an asset without a file path is named
            // by folder and asset name, such as "Localization/Texts".
            const std::string file = text->file().empty()
                                         ? std::string(ResourceFolder) + "/" + text->GetName()
                                         : text->file().string();
            localizationString.LoadStringTableFile(text->text(), file);
        }
        for (const auto& list : engine::Resources::LoadAll<engine::ListAsset>(ResourceFolder)) {
            const std::string& type = list->type();
            // The registered older types are copied field by field into the cache's own class.
            if (type == kFontCacheInfo) {
                auto converted = std::make_shared<FontAssetCacheScriptable>();
                converted->name = list->GetName();
                converted->fontAssets = list->FieldAs<engine::FontAsset>("fonts");
                FontAssetCacheHelper::AddFontAssetCacheScriptable(converted);
            } else if (type == kMaterialCacheInfo) {
                auto converted = std::make_shared<MaterialCacheScriptable>();
                converted->name = list->GetName();
                converted->materials = list->FieldAs<engine::Material>("materials");
                MaterialCacheHelper::AddMaterialCacheScriptable(converted);
            } else if (type == kSpriteCacheInfo) {
                auto converted = std::make_shared<SpriteCacheScriptable>();
                converted->name = list->GetName();
                converted->sprites = list->FieldAs<engine::Sprite>("sprites");
                converted->atlases = list->FieldAs<engine::SpriteAtlas>("atlases");
                SpriteCacheHelper::AddSpriteCacheScriptable(converted);
            }
            // Lists of the cache classes' own types are converted by FromList. A list of some
            // other type is passed over without a message.
            if (type == FontAssetCacheScriptable::TypeName) {
                FontAssetCacheHelper::AddFontAssetCacheScriptable(FontAssetCacheScriptable::FromList(*list));
            } else if (type == MaterialCacheScriptable::TypeName) {
                MaterialCacheHelper::AddMaterialCacheScriptable(MaterialCacheScriptable::FromList(*list));
            } else if (type == SpriteCacheScriptable::TypeName) {
                SpriteCacheHelper::AddSpriteCacheScriptable(SpriteCacheScriptable::FromList(*list));
            }
        }
        return TivraConstants::Success;
    };
}

// The base Initialize and ChangeLanguage reach this through the virtual slot, so neither calls a
// listener nor unloads assets. ChangeLanguage still stores, saves and logs the new language.
std::int32_t LoadOnlyLocalizationManager::OnChangeLanguage(DeviceLanguage, DeviceLanguage) {
    return TivraConstants::Success;
}

}  // namespace TivraModule
