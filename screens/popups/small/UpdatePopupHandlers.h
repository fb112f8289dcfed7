#pragma once
// The two app-version popups. "StoreUpdatePopup" asks the player to update from the store
// and cannot be dismissed while the update is mandatory; "UpdatePopup" shows the running
// version and closes on any button.
#include <any>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"
#include "platform/config/StoreType.h"

namespace Screens {

class StoreUpdatePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "StoreUpdatePopup";
    static constexpr const char* APP_NAME = "Zentra";

    engine::Ref<engine::Text> description;
    engine::Ref<engine::GameObject> closeButton;

    // Parameter ignored: the message, then the close button unless the update is mandatory.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;
    void OnClickUpdateNow();
    void OnCloseUpdatePopup();

    // The message for a store: "App Store" for the Apple store, "Google Play" for any other.
    static std::string Description(TivraPlatform::StoreType storeType);
    // Mandatory only for a held suggestion of MustImmediately; with none the player may close.
    static bool IsMandatory();

    // "description" (text), "closeButton" (object): references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    void UpdateDescription();
    bool mandatory_ = false;
};

class UpdatePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "UpdatePopup";

    engine::Ref<engine::Text> versionText;

    // Parameter ignored: "v.{0}" with the bundle version.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;
    void OnClickOk();
    void OnClickClose();

    // "versionText": reference.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

}  // namespace Screens
