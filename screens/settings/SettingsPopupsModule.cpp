/*
 * Makes the settings popups available to the template system and hooks the account-deletion check
 * into start-up, with a static flag that lets repeated calls refresh the kit and the sprites
 * without registering the rest twice.
 */
#include "screens/settings/SettingsPopupsModule.h"

#include "engine/core/Startup.h"
#include "engine/core/Template.h"
#include "screens/kit/ScreenKit.h"
#include "screens/settings/GameServicePopupHandlers.h"
#include "screens/settings/SettingPopupHandler.h"
#include "screens/settings/SettingsSprites.h"
#include "tools/UploadButton.h"

namespace Screens {

void SettingsPopupsModule::Install() {
    Kit::ScreenKit::Register();
    SettingsSprites::Register();
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The strings are the keys under which templates find their component types, so renaming one
    // here means renaming it in the templates too.
    engine::TemplateRegistry::RegisterComponent<SettingPopupHandler>("SettingPopupHandler");
    engine::TemplateRegistry::RegisterComponent<GooglePlayGamePopupHandler>("GooglePlayGamePopupHandler");
    engine::TemplateRegistry::RegisterComponent<WarningLogOutPopupHandler>("WarningLogOutPopupHandler");
    // The log-upload button the popup holds.
    Tools::UploadButton::RegisterTemplateType();
    // Before any scene loads, so no page reads a preference the wipe removes.
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration,
                              "SettingPopupHandler.CheckAccountDeletion",
                              [] { SettingPopupHandler::CheckAccountDeletion(); });
}

}  // namespace Screens
