/*
 * Finds the page components below this object, inactive ones included, hides them and registers
 * each with PageManager. OnDestroy walks the same recorded list to unregister them.
 */
#include "navigation/pages/PageParent.h"

#include "engine/core/GameObject.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/pages/PageManager.h"

namespace Navlor {

std::vector<PageHandler*> PageParent::pages() const {
    std::vector<PageHandler*> out;
    for (const auto& entry : pages_) out.push_back(entry.page.Get());
    return out;
}

void PageParent::Awake() {
    GuardRun(GuardStyle::Utility, "Awake", [&] {
        pages_.clear();
        // The first pass only records; hiding and registering follow in a second pass, which tests
        // each Ref again in case a page has gone meanwhile. Name and key stay usable after the
        // page is destroyed.
        for (auto* page : GetComponentsInChildren<PageHandler>(true))
            pages_.push_back(Entry{engine::Ref<PageHandler>(page), page, page->GetName()});
        for (const auto& entry : pages_) {
            PageHandler* page = entry.page.Get();
            if (page == nullptr) continue;
            page->Hide();
            PageManager::Add(entry.name, page);
        }
    });
}

void PageParent::OnDestroy() {
    GuardRun(GuardStyle::Utility, "OnDestroy", [&] {
        for (const auto& entry : pages_) PageManager::RemoveIfSame(entry.name, entry.key);
    });
}

}  // namespace Navlor
