#pragma once
// The consent windows' own texts, fonts and links: they use neither the game's string tables
// nor its fonts. FindAndLocalizeAllText puts a window's texts into the device's language from
// the "KVConsentLocalization" table with the consent fonts, filling in the company name;
// RichTextLinker opens the terms, privacy and advertising-partner pages from links in them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SystemLanguage.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Material.h"
#include "presentation/localization/LocalizationManager.h"

namespace engine {
class Text;
}

namespace Consent {

struct KVConsentSetting;

// A language manager over the consent table alone.
class CustomLocalizationManager final : public TivraModule::BaseLocalizationManager {
  public:
    static constexpr const char* TableName = "KVConsentLocalization";

    // Loads the table and announces the current language.
    CustomLocalizationManager();
    std::int32_t Initialize() override;
    // A missing table is an assertion and leaves the table empty.
    std::int32_t LoadResources();
    bool TryGetEnglishString(const std::string& key, std::optional<std::string>& message) const;
};

// The regular font, the bold font and the outline material of one language.
class KVConsentFontLoader {
  public:
    struct Names {
        const char* defaultAsset;
        const char* boldAsset;
        const char* outlineMaterial;
    };
    static Names NamesFor(engine::SystemLanguage language);
    static constexpr const char* DummyName = "FontAssets/Dummy";

    explicit KVConsentFontLoader(engine::SystemLanguage language);
    // Drops the three and starts unloading what nothing uses any more.
    void Dispose();

    std::shared_ptr<engine::FontAsset> DefaultAsset;
    std::shared_ptr<engine::FontAsset> BoldAsset;
    std::shared_ptr<engine::Material> OutlineMaterial;
};

class FindAndLocalizeAllText final : public engine::Behaviour, public TivraModule::ILocalizationListener {
  public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnChangeLanguage(engine::SystemLanguage oldLanguage, engine::SystemLanguage newLanguage) override;

    // Every text under the window, in hierarchy order; an exception ends the pass with a
    // warning and the texts not reached keep what they had.
    std::int32_t ReloadAll(engine::SystemLanguage language);
    std::int32_t ApplyLocalizedText(engine::Text* uiText, KVConsentFontLoader* languageFontLoader,
                                    const std::string& message);
    void Dispose();

    CustomLocalizationManager* customLocalizationManager() { return customLocalizationManager_.get(); }
    KVConsentFontLoader* fontLoader() { return fontLoader_.get(); }
    KVConsentFontLoader* englishFontLoader() { return englishFontLoader_.get(); }
    // "FontAssets/Dummy", loaded on first use.
    std::shared_ptr<engine::FontAsset> Dummy();

  private:
    std::unique_ptr<KVConsentFontLoader> fontLoader_;
    std::unique_ptr<KVConsentFontLoader> englishFontLoader_;
    std::shared_ptr<engine::FontAsset> dummy_;
    std::unique_ptr<CustomLocalizationManager> customLocalizationManager_;
};

class RichTextLinker final : public engine::Behaviour, public engine::IPointerClickHandler {
  public:
    // The active texts under this object now; texts added later are not clickable.
    void Awake() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    // The setting field a link id opens; std::out_of_range for any other id.
    static const std::string& UrlFor(const KVConsentSetting& setting, const std::string& linkId);

    std::vector<engine::Ref<engine::Text>> texts;
};

}  // namespace Consent
