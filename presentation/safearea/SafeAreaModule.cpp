/*
 * Makes the safe-area components available to templates by name, after the UI module they build
 * on.
 */
#include "presentation/safearea/SafeAreaModule.h"

#include "engine/core/Template.h"
#include "engine/ui/UiModule.h"
#include "presentation/safearea/BannerSafeAreaExtension.h"
#include "presentation/safearea/BottomSafeArea.h"
#include "presentation/safearea/ExtensibleSafeArea.h"

namespace TivraModule {

// The flag is set before the work, so repeated or nested calls return at once. The registered
// strings are the names templates must use, so renaming one breaks the templates that mention it.
void SafeAreaModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::UiModule::Install();
    engine::TemplateRegistry::RegisterComponent<ExtensibleSafeArea>("ExtensibleSafeArea");
    engine::TemplateRegistry::RegisterComponent<IosNotchOffsetSafeAreaExtension>(
        "IosNotchOffsetSafeAreaExtension");
    engine::TemplateRegistry::RegisterComponent<PortraitSafeArea>("PortraitSafeArea");
    engine::TemplateRegistry::RegisterComponent<BannerSafeAreaExtension>("BannerSafeAreaExtension");
    engine::TemplateRegistry::RegisterComponent<BottomSafeArea>("BottomSafeArea");
    engine::TemplateRegistry::RegisterComponent<TopSafeArea>("TopSafeArea");
}

}  // namespace TivraModule
