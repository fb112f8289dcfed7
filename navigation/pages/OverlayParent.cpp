/*
 * Gathers the overlay components below this object, inactive ones included, hides them and hands
 * each to OverlayManager under its object name. The list built in Awake is what OnDestroy walks,
 * so teardown touches the names this parent recorded.
 */
#include "navigation/pages/OverlayParent.h"

#include "engine/core/GameObject.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/OverlayManager.h"

namespace Navlor {

std::vector<OverlayHandler*> OverlayParent::overlays() const {
    std::vector<OverlayHandler*> out;
    for (const auto& entry : overlays_) out.push_back(entry.overlay.Get());
    return out;
}

void OverlayParent::Awake() {
    GuardRun(GuardStyle::Utility, "Awake", [&] {
        PopupManager::Clear();
        overlays_.clear();
        // Name and raw pointer are copied now because teardown needs both, and by then the overlay
        // behind the Ref may already be gone.
        for (auto* overlay : GetComponentsInChildren<OverlayHandler>(true))
            overlays_.push_back(Entry{engine::Ref<OverlayHandler>(overlay), overlay, overlay->GetName()});
        for (const auto& entry : overlays_) {
            OverlayHandler* overlay = entry.overlay.Get();
            if (overlay == nullptr) continue;
            overlay->gameObject()->SetActive(false);
            OverlayManager::Add(entry.name, overlay);
        }
    });
}

void OverlayParent::OnDestroy() {
    GuardRun(GuardStyle::Utility, "OnDestroy", [&] {
        for (const auto& entry : overlays_) OverlayManager::RemoveIfSame(entry.name, entry.key);
    });
}

}  // namespace Navlor
