/*
 * Gives pages empty default hooks and shows or hides a page by switching its game object's active
 * state. PageManager calls these around a change, while PageParent calls Hide before it registers
 * a page.
 */
#include "navigation/pages/PageHandler.h"

#include "engine/core/GameObject.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

void PageHandler::OnWillEnter(const std::any&) {}
void PageHandler::OnDidEnter(const std::any&) {}
void PageHandler::OnWillLeave() {}
void PageHandler::OnDidLeave() {}
void PageHandler::OnEscape() {}

std::int32_t PageHandler::Show() {
    return NAVLOR_GUARD_STATUS() {
        gameObject()->SetActive(true);
        return TivraConstants::Success;
    };
}

std::int32_t PageHandler::Hide() {
    return NAVLOR_GUARD_STATUS() {
        gameObject()->SetActive(false);
        return TivraConstants::Success;
    };
}

std::string PageHandler::GetName() {
    // The cast picks the const overload; without it this call would resolve to itself and never
    // end.
    return static_cast<const PageHandler*>(this)->GetName();
}

std::string PageHandler::GetName() const {
    return engine::Behaviour::GetName();
}

}  // namespace Navlor
