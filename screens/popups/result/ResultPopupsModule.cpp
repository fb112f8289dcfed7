/*
 * Readies what the result popups build on (the kit, the effects' components and the drawn
 * sprites), then registers the three popup handlers as template components.
 */
#include "screens/popups/result/ResultPopupsModule.h"

#include "engine/core/Template.h"
#include "presentation/effects/EffectsModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/result/ClearPopupHandler.h"
#include "screens/popups/result/RatePopupHandlers.h"
#include "screens/popups/result/ResultSprites.h"

namespace Screens {

void ResultPopupsModule::Install() {
    Kit::ScreenKit::Register();
    // The counts and the retry pulse are the effects' components.
    EffectsModule::Install();
    ResultSprites::Register();
    // A second call returns at this flag, so whatever must be repeated on every Install has to
    // stand above it.
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::TemplateRegistry::RegisterComponent<ClearPopupHandler>("ClearPopupHandler");
    engine::TemplateRegistry::RegisterComponent<RatePopupHandler>("RatePopupHandler");
    engine::TemplateRegistry::RegisterComponent<SendFeedbackPopupHandler>("SendFeedbackPopupHandler");
}

}  // namespace Screens
