#pragma once
// The static access point to the shared localization manager (a LoadAllLocalizationManager
// made on first use, not initialised) and the global setting the localized components read.
// The start-up initialises it right after the resource caches are filled (the fill replaces
// the sprite and material caches and would drop the lists the localization adds).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "presentation/localization/LocalizationManager.h"

namespace TivraModule {

class IGlobalSetting {
  public:
    virtual ~IGlobalSetting() = default;
    virtual bool AutoInitializeComponent() const = 0;
    virtual bool EnableChangeFontByComponent() const = 0;
    virtual bool EnableChangeMaterialByComponent() const = 0;
};

class LocalizationGlobalSetting : public IGlobalSetting {
  public:
    bool AutoInitializeComponent() const override { return autoInitializeComponent; }
    bool EnableChangeFontByComponent() const override { return enableChangeFontByComponent; }
    bool EnableChangeMaterialByComponent() const override { return enableChangeMaterialByComponent; }
    void SetAutoInitializeComponent(bool value) { autoInitializeComponent = value; }
    void SetEnableChangeFontByComponent(bool value) { enableChangeFontByComponent = value; }
    void SetEnableChangeMaterialByComponent(bool value) { enableChangeMaterialByComponent = value; }

    static std::shared_ptr<LocalizationGlobalSetting> CreateDefault() {
        return std::make_shared<LocalizationGlobalSetting>();
    }

  private:
    bool autoInitializeComponent = true;
    bool enableChangeFontByComponent = true;
    bool enableChangeMaterialByComponent = true;
};

// Declared for callers that report a missing initialisation; nothing raises it.
class LocalizationHelperInitializedException : public std::runtime_error {
  public:
    explicit LocalizationHelperInitializedException(const std::string& message)
        : std::runtime_error(message) {}
};

class LocalizationHelper {
  public:
    static std::shared_ptr<ILocalizationManager> Manager();
    static std::shared_ptr<IGlobalSetting> GlobalSetting();
    // Replaces the manager as it is (no initialisation).
    static std::int32_t SetManager(std::shared_ptr<ILocalizationManager> localizationManager);
    // Initialises the manager, then keeps the setting (a default one for none).
    static std::int32_t Initialize(std::shared_ptr<IGlobalSetting> setting);
    static void Initialize();

    static std::int32_t ChangeLanguage(DeviceLanguage language);
    static DeviceLanguage GetLanguage();
    static std::int32_t AddListener(ILocalizationListener* listener);
    static std::int32_t RemoveListener(ILocalizationListener* listener);
    static std::string GetString(const std::string& key);
    static std::optional<std::string> GetString(const std::string& key,
                                                const std::optional<std::string>& defaultValue);
    static bool TryGetString(const std::string& key, std::optional<std::string>& message);
    static std::shared_ptr<engine::FontAsset> GetFont(const std::string& key);
    static std::shared_ptr<engine::Material> GetMaterial(const std::string& key);
    static std::shared_ptr<engine::Sprite> GetSprite(const std::string& key);

    // Drops the manager and the setting (tests).
    static void ResetForTests();
};

}  // namespace TivraModule
