#include "navigation/periphery/PopupPoolPolicy.h"

#include "navigation/core/NavigationGuard.h"
#include "presentation/pool/Pool.h"

namespace Navlor {
namespace {

IPopupHandler* HandlerOf(engine::GameObject* go) {
    if (go == nullptr) return nullptr;
    for (engine::Component* component : go->GetComponents<engine::Component>()) {
        if (auto* handler = dynamic_cast<IPopupHandler*>(component)) return handler;
    }
    return nullptr;
}

}  // namespace

engine::Task<IPopupHandler*> PopupPoolPolicy::LoadPopup(std::string popupName) {
    IPopupHandler* handler = NAVLOR_GUARD(static_cast<IPopupHandler*>(nullptr)) {
        auto found = popupInstances.find(popupName);
        // A pooled object destroyed behind our back is taken again.
        if (found != popupInstances.end() && found->second) return HandlerOf(found->second.Get());
        engine::GameObject* item = TivraModule::Pool::GetItem(popupName, nullptr);
        if (item == nullptr) return static_cast<IPopupHandler*>(nullptr);
        // Popups are addressed by their object's name; the pool's copy is "(Clone)"-suffixed.
        item->SetName(popupName);
        popupInstances[popupName] = item;
        // The pool hands items out active; the popup stack opens only hidden popups.
        IPopupHandler* taken = HandlerOf(item);
        if (taken != nullptr) taken->Hide();
        return taken;
    };
    co_return handler;
}

bool PopupPoolPolicy::DestroyPopup(const std::string& popupName) {
    return NAVLOR_GUARD(false) {
        auto found = popupInstances.find(popupName);
        if (found == popupInstances.end()) return false;
        engine::GameObject* item = found->second.Get();
        popupInstances.erase(found);
        if (item != nullptr) TivraModule::Pool::AbandonImmediate(item);
        return true;
    };
}

}  // namespace Navlor
