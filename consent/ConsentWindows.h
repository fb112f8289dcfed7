#pragma once
// The consent windows: the Korean, EU and world windows ask for the terms at start, the
// targeted-ads window changes the targeted-ads consent from the settings. Each gates its
// start button on its toggles and stores the platform's consent flags; the consent
// component opens them and handles their one answer event. Their controls come from the
// window templates; every missing control is an assertion and the operation goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "consent/KVConsentSetting.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "foundation/diagnostics/AtomicEvent.h"

namespace engine {
class Toggle;
class Image;
class Text;
}  // namespace engine

namespace Consent {

// "{0}" becomes `value`; "{{" and "}}" are literal braces. Any other brace throws
// std::invalid_argument (not a valid format).
std::string FormatWithCompany(const std::string& format, const std::string& value);

class BaseConsent : public engine::Behaviour {
  public:
    virtual std::int32_t Show();
    virtual std::int32_t Hide();

    // Runs func; a failure is logged as a warning and the result type's default returned.
    template <typename F>
    auto ExecuteWithProfilingAndErrorHandling(F func, const std::string& methodName) -> decltype(func());

  protected:
    static void FormatLabel(engine::Text* label, const KVConsentSetting& setting);
    // The start button's look and state: sprite [1] and interactable exactly when it may start.
    static void SetStartEnabled(const std::string& owner,
                                const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
                                engine::Image* image, bool enabled, const char* spritesName,
                                const char* imageName);
    static std::vector<std::shared_ptr<engine::Sprite>> Sprites(const std::vector<std::string>& names);
};

class ConsentEU final : public BaseConsent {
  public:
    TivraModule::AtomicEvent<> OnDidClickStartPlaying;
    engine::Ref<engine::Toggle> termsOfServiceToggle;
    engine::Ref<engine::Toggle> targetingAdsToggle;
    engine::Ref<engine::Image> startButtonImage;
    std::vector<std::shared_ptr<engine::Sprite>> buttonSprites;
    engine::Ref<engine::Text> termsOfServiceCompanyLabel;
    engine::Ref<engine::Text> personalCompanyLabel;

    void Initialize(const KVConsentSetting* setting);
    void OnValueChangeTermsOfServiceToggle();
    void OnValueChangeTargetingAdsToggle();
    void OnClickStartPlayingButton();
    std::int32_t Show() override;
    std::int32_t Hide() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    void CheckToggleStatus();
};

class ConsentKR final : public BaseConsent {
  public:
    TivraModule::AtomicEvent<> OnDidClickStartPlaying;
    engine::Ref<engine::Toggle> tosToggle;
    engine::Ref<engine::Toggle> privacyPolicyToggle;
    engine::Ref<engine::Toggle> targetingAdsToggle;
    engine::Ref<engine::Image> startBtnImage;
    std::vector<std::shared_ptr<engine::Sprite>> btnSprites;

    void Initialize(const KVConsentSetting* setting);
    void OnClickTermsOfServiceToggle();
    void OnClickProtectionPolicyToggle();
    void OnClickStartPlayingButton();
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    void CheckToggleStatus();
};

class ConsentWorld final : public BaseConsent {
  public:
    TivraModule::AtomicEvent<> OnDidClickStartPlaying;
    engine::Ref<engine::Toggle> termsOfServiceToggle;
    engine::Ref<engine::Image> startButtonImage;
    std::vector<std::shared_ptr<engine::Sprite>> buttonSprites;
    engine::Ref<engine::Text> termsOfServiceLabel;

    void Initialize(const KVConsentSetting* setting);
    void OnValueChangeTermsOfServiceToggle();
    void OnClickStartPlayingButton();
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    void CheckToggleStatus();
};

class ConsentTargetingAds final : public BaseConsent {
  public:
    TivraModule::AtomicEvent<> OnDidClickSave;
    engine::Ref<engine::Toggle> targetingAdsToggle;
    engine::Ref<engine::Text> termsOfServiceLabel;

    void Initialize(const KVConsentSetting* setting);
    void OnClickTargetingAdsToggle(engine::Toggle* toggle);
    void OnClickSaveButton();
    std::int32_t Show() override;
    std::int32_t Hide() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

}  // namespace Consent
