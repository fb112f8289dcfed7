#pragma once
// "SettingPopup": the sound, music and reminder switches, the ad-consent setting where consent
// is required, help, the tutorial again, support, rating, the player's id (copied with a tap),
// account deletion and the app's version. Also the start-up step that finishes an account
// deletion by wiping every stored preference.
#include <any>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Toggle.h"
#include "foundation/diagnostics/TivraResult.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class SettingPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "SettingPopup";
    static constexpr const char* AccountDeletedKey = "ACCOUNT_DELETED";
    static constexpr const char* CopiedText = "ID Copied!";
    static constexpr const char* IdMarkup = " <sprite=0>";

    engine::Ref<engine::Text> versionText;
    engine::Ref<engine::GameObject> changeConsentBtn;
    engine::Ref<engine::Toggle> sfxToggleButton;
    engine::Ref<engine::Toggle> bgmToggleButton;
    engine::Ref<engine::Toggle> notiToggleButton;
    engine::Ref<engine::Image> gameServiceIcon;
    engine::Ref<engine::Text> gameServiceText;
    engine::Ref<engine::GameObject> gameService;
    engine::Ref<engine::GameObject> margin;
    engine::Ref<engine::Text> varnokIdText;

    // Parameter ignored: version, game-service entry, consent button, switches, id line.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    void OnClickSFX(bool isOn);
    void OnClickBGM(bool isOn);
    void OnClickNotification(bool isOn);
    void OnClickChangeConsent();
    void OnClickHelp();
    void OnClickTutorial();
    void OnClickClose();
    void OnClickContact();
    void OnClickRate();
    void OnClickGameService();
    void OnClickVarnokId();
    void OnClickDeleteAccount();

    // The id line for a user id: empty without one, else "ID : <id> <sprite=0>".
    static std::string VarnokIdLine(const std::optional<std::string>& userId);

    // The deletion, step by step; it outlives the popup and holds no reference to it.
    static engine::Task<void> ShowDeleteAccountPopup();
    // The server part: never throws; a failure inside is logged and answers {false, ""}.
    static engine::Task<TivraModule::ErrorReason> ProcessDeleteAccount();
    // Wipes every preference when "ACCOUNT_DELETED" is set (run once at start-up, before any
    // scene). True when it wiped.
    static bool CheckAccountDeletion();

    // The references, by the field names.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    void SetVersion();
    void SetGameServiceButtonByStore();
    void SetVarnokId();
};

}  // namespace Screens
