#pragma once
// Components that make a text, an interface image or a sprite renderer follow the chosen
// language: each looks its keys up through LocalizationHelper when enabled and stays
// registered as a listener while enabled, so a language change reloads it. Keys left empty
// default to names taken from the object. Every step runs under the operation guard.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "presentation/localization/LocalizationManager.h"

namespace engine {
class Text;
class Image;
class SpriteRenderer;
}  // namespace engine

namespace TivraModule {

class LocalizationText : public engine::Behaviour, public ILocalizationListener {
  public:
    // A text key that means "no text key".
    static constexpr const char* NoneKey = "__NONE__";
    static constexpr const char* InstanceSuffix = " (Instance)";

    // Font and material still change when set.
    bool skipChangeText = false;
    std::string textKey;
    std::string fontKey;
    std::string fontMaterialKey;
    // Found when the component is created.
    engine::Text* text = nullptr;

    const std::string& Key() const { return textKey; }

    void OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override;
    virtual std::int32_t ReloadAll();
    virtual std::int32_t ChangeText();
    virtual std::int32_t ChangeFont();
    virtual std::int32_t ChangeFontMaterial();

    // Empty keys become the object's name, the font's name and the shared material's name.
    std::int32_t CheckDefaultValue();
    // Editor tool: the keys from what the text shows now.
    std::int32_t Initialize();

    // "skipChangeText", "textKey", "fontKey", "fontMaterialKey".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

class LocalizationImage : public engine::Behaviour, public ILocalizationListener {
  public:
    std::string spriteKey;
    engine::Image* image = nullptr;

    void OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override;
    std::int32_t ReloadSprite();
    // "spriteKey".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

class LocalizationSpriteRenderer : public engine::Behaviour, public ILocalizationListener {
  public:
    std::string spriteKey;
    engine::SpriteRenderer* spriteRenderer = nullptr;

    void OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override;
    std::int32_t ReloadSprite();
    // "spriteKey".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Registers the three components for screen templates.
void RegisterLocalizationComponents();

}  // namespace TivraModule
