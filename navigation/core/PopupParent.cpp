/*
 * Awake fills two lists side by side: references, used to hide and register the popups, and names,
 * which OnDestroy uses to unregister them without touching popups that may already be gone.
 */
#include "navigation/core/PopupParent.h"

#include "engine/core/GameObject.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/PopupManager.h"

namespace Navlor {

std::vector<PopupHandler*> PopupParent::popups() const {
    std::vector<PopupHandler*> out;
    for (auto& popup : popups_) out.push_back(popup.Get());
    return out;
}

void PopupParent::Awake() {
    GuardRun(GuardStyle::Utility, "Awake", [&] {
        popups_.clear();
        names_.clear();
        for (auto* popup : GetComponentsInChildren<PopupHandler>(true)) {
            popups_.emplace_back(popup);
            names_.push_back(popup->GetName());
        }
        // The list is complete before the first Hide, and each reference is tested in case it has
        // emptied meanwhile.
        for (auto& popup : popups_) {
            if (!popup) continue;
            popup->Hide();
            PopupManager::Add(popup->GetName(), popup.Get());
        }
    });
}

void PopupParent::OnDestroy() {
    GuardRun(GuardStyle::Utility, "OnDestroy", [&] {
        for (const auto& name : names_) PopupManager::Remove(name);
    });
}

}  // namespace Navlor
