/*
 * Makes the small popups usable: it registers their sprites and component classes, and builds the
 * achievement banner from its template. AddAchieveOverlay runs the installation itself, so it can
 * be called first; the resulting view stays hidden until the overlay manager opens it.
 */
#include "screens/popups/small/SmallPopupsModule.h"

#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Template.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/pages/OverlayManager.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/small/AchieveOverlayHandler.h"
#include "screens/popups/small/FreeItemPopupHandler.h"
#include "screens/popups/small/PushNotiPopupHandler.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/popups/small/UpdatePopupHandlers.h"

namespace Screens {

void SmallPopupsModule::Install() {
    Kit::ScreenKit::Register();
    SmallPopupSprites::Register();
    static bool installed = false;
    // Guards only the component registrations below. The sprite calls must stay above this return,
    // or a cleared sprite library would not be filled again.
    if (installed) return;
    installed = true;
    // The strings are the keys by which templates name their components, so they must match the
    // templates and not merely the C++ class names.
    engine::TemplateRegistry::RegisterComponent<AchieveOverlayHandler>("AchieveOverlayHandler");
    engine::TemplateRegistry::RegisterComponent<FreeItemPopupHandler>("FreeItemPopupHandler");
    engine::TemplateRegistry::RegisterComponent<PushNotiPopupHandler>("PushNotiPopupHandler");
    engine::TemplateRegistry::RegisterComponent<StoreUpdatePopupHandler>("StoreUpdatePopupHandler");
    engine::TemplateRegistry::RegisterComponent<UpdatePopupHandler>("UpdatePopupHandler");
}

engine::GameObject* SmallPopupsModule::AddAchieveOverlay(engine::Transform* parent) {
    return TivraModule::GuardRun(
        TivraModule::GuardStyle::Game, "SmallPopupsModule.AddAchieveOverlay",
        static_cast<engine::GameObject*>(nullptr), [&]() -> engine::GameObject* {
            // Must come before the template is instantiated, since the handler fetched below can
            // only be on the view if its component class is registered.
            Install();
            auto source = engine::TemplateRegistry::Get(AchieveOverlayHandler::Name);
            if (!source) {
                TivraModule::TivraLogger::LogError("SmallPopupsModule: no AchieveOverlay template");
                return nullptr;
            }
            engine::GameObject* view = engine::Instantiate(*source, parent);
            if (view == nullptr) return nullptr;
            view->SetName(AchieveOverlayHandler::Name);
            auto* handler = view->GetComponent<AchieveOverlayHandler>();
            if (handler == nullptr) {
                // The copy is already under the parent at this point; returning without destroying
                // it would leave a banner there that nothing controls.
                engine::Destroy(view);
                return nullptr;
            }
            // Hidden before it is registered, so the banner is not seen until it is opened.
            view->SetActive(false);
            Navlor::OverlayManager::RemoveIfSame(AchieveOverlayHandler::Name, nullptr);
            // The key is the same Name that AchieveOverlayHandler::StopAnimation passes to Close;
            // with another key the banner could not close itself.
            Navlor::OverlayManager::Add(AchieveOverlayHandler::Name, handler);
            return view;
        });
}

}  // namespace Screens
