/*
 * Prepares the process-wide engine, localization and kit state for a test, then opens popups
 * through the queue and pumps frames until navigation is still.
 */
#include "tests/screens/KitTestSupport.h"

#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "navigation/core/PopupManager.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"

namespace kit_test {

using Screens::Kit::ScreenKit;

KitTest::KitTest() {
    engine::Resources::SetBuiltRoot(TIVRA_GENERATED_ASSETS_DIR);
    engine::DeviceLocale::SetSystemLanguageOverride(engine::SystemLanguage::English);
    engine::UiModule::Install();
    engine::WidgetsModule::Install();
    TivraModule::RegisterLocalizationComponents();
    TivraModule::LocalizationHelper::Initialize(ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(TivraModule::DeviceLanguage::English);
    ScreenKit::Register();
}

// Clears the language override and built root, which are global and would otherwise carry over
// into the next test.
KitTest::~KitTest() {
    TivraModule::KVSoundHelper::StopAll();
    engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
    engine::Resources::SetBuiltRoot({});
}

// The callback holds `this` and runs only when an answer arrives, so the return value tells
// whether opening settled, not whether the popup was answered.
bool KitTest::Open(const std::string& name, std::any param) {
    Navlor::PopupManager::Queue(name, std::move(param), [this](const std::any& result) {
        soundBeforeAnswer = sound.HeardBeforeAnswer();
        answer = result;
        ++answered;
    });
    return Settle();
}

// Returns false if navigation is still changing when the frame budget runs out; the two extra
// frames run only on success.
bool KitTest::Settle(int frames) {
    driver.Frame();
    return driver.pump().Until([] { return !Navlor::PopupManager::IsChanging(); }, frames) &&
           (driver.Frames(2), true);
}

std::string KitTest::Png(const std::string& name) {
    return driver.CapturePng(name);
}

}  // namespace kit_test
