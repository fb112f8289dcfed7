#pragma once
// The language managers: the chosen language (kept in the preference store under
// "TIVRAMODULE_LOCALIZATION_LANGUAGE", else the device's language), the listeners told of
// a change, and texts, fonts, materials and sprites by key in that language. Fonts,
// materials and sprites come from the resource caches, under the key itself or under the
// name the table gives for it. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "presentation/localization/DeviceLanguage.h"
#include "presentation/localization/LocalizationString.h"

namespace TivraModule {

class ILocalizationListener {
  public:
    virtual ~ILocalizationListener() = default;
    virtual void OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) = 0;
};

class ILocalizationManager {
  public:
    virtual ~ILocalizationManager() = default;
    virtual std::int32_t ChangeLanguage(DeviceLanguage language) = 0;
    virtual DeviceLanguage GetLanguage() = 0;
    virtual std::int32_t AddListener(ILocalizationListener* listener) = 0;
    virtual std::int32_t RemoveListener(ILocalizationListener* listener) = 0;
    virtual std::int32_t Initialize() = 0;
    virtual std::string GetString(const std::string& key) = 0;
    virtual std::optional<std::string> GetString(const std::string& key,
                                                 const std::optional<std::string>& defaultValue) = 0;
    virtual bool TryGetString(const std::string& key, std::optional<std::string>& message) = 0;
    virtual std::shared_ptr<engine::FontAsset> GetFont(const std::string& key) = 0;
    virtual std::shared_ptr<engine::Material> GetMaterial(const std::string& key) = 0;
    virtual std::shared_ptr<engine::Sprite> GetSprite(const std::string& key) = 0;
};

class BaseLocalizationManager : public ILocalizationManager {
  public:
    static constexpr const char* currentLanguageKey = "TIVRAMODULE_LOCALIZATION_LANGUAGE";

    // The saved language, or the device's when none is saved.
    BaseLocalizationManager();

    // Overridable slots, in this order (derived managers rely on it).
    // No duplicate check: a listener added twice is told twice.
    std::int32_t AddListener(ILocalizationListener* listener) override;
    // The first occurrence.
    std::int32_t RemoveListener(ILocalizationListener* listener) override;
    // Tells the listeners of the current language (nobody for Unknown).
    std::int32_t Initialize() override;
    // The text, else the key itself, with the line-break markers replaced.
    std::string GetString(const std::string& key) override;
    std::optional<std::string> GetString(const std::string& key,
                                         const std::optional<std::string>& defaultValue) override;
    std::shared_ptr<engine::FontAsset> GetFont(const std::string& key) override;
    std::shared_ptr<engine::Material> GetMaterial(const std::string& key) override;
    // Only through the table: the key itself is not a sprite name.
    std::shared_ptr<engine::Sprite> GetSprite(const std::string& key) override;
    // Saves a new language at once, then tells the listeners.
    std::int32_t ChangeLanguage(DeviceLanguage newLanguage) override;
    // Each listener in order, then the unused assets are unloaded; a listener that fails,
    // or adds or removes listeners, ends the pass.
    virtual std::int32_t OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage);
    // Only inside the development editor.
    virtual std::int32_t LogChangeLanguage();
    DeviceLanguage GetLanguage() override;

    // The raw text of the current language: no English fallback, no marker replacement.
    bool TryGetString(const std::string& key, std::optional<std::string>& message) final;

    // How unused assets are unloaded after a change (tests count the calls).
    static void SetUnloadUnusedAssetsForTests(std::function<void()> unload);

  protected:
    DeviceLanguage currentLanguage;
    LocalizationString localizationString;

  private:
    struct ListenerEntry {
        ILocalizationListener* listener;
        // Set when the listener is an engine object, so a destroyed one is skipped.
        engine::Ref<engine::Object> object;
        bool isObject;
    };
    std::vector<ListenerEntry> listeners;
    std::uint64_t listenerChanges = 0;
};

// Loads every string table and cache list under "Localization" before initialising.
class LoadAllLocalizationManager : public BaseLocalizationManager {
  public:
    static constexpr const char* ResourceFolder = "Localization";
    std::int32_t Initialize() override;

  private:
    std::int32_t LoadResources();
};

// Tells nobody of a change and loads nothing itself: a derived manager fills the table.
class LoadOnlyLocalizationManager : public BaseLocalizationManager {
  public:
    std::int32_t OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override;
};

// A text with every backslash-"n" pair and every "[newline]" turned into a line break.
std::string ReplaceLineBreakMarkers(const std::string& text);

// Registers the older cache lists accepted under "Localization": "FontCacheInfo"
// (fonts), "MaterialCacheInfo" (materials), "SpriteCacheInfo" (atlases, sprites).
void RegisterLocalizationCacheInfos();

}  // namespace TivraModule
