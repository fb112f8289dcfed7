/*
 * Defines the eight page and popup events and the list handling behind them. A change copies the
 * current list, edits the copy and swaps it in, starting over if another thread swapped first;
 * Publish walks the list it loaded at its start. A published list is never edited in place, and
 * new code must keep to that.
 */
#include "navigation/core/NavigationEvents.h"

#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

LifecycleEvent GameSceneEvent::OnWillEnter("GameSceneEvent.PublishOnWillEnter");
LifecycleEvent GameSceneEvent::OnDidEnter("GameSceneEvent.PublishOnDidEnter");
LifecycleEvent GameSceneEvent::OnWillLeave("GameSceneEvent.PublishOnWillLeave");
LifecycleEvent GameSceneEvent::OnDidLeave("GameSceneEvent.PublishOnDidLeave");
LifecycleEvent PopupEvent::OnWillEnter("PopupEvent.PublishOnWillEnter");
LifecycleEvent PopupEvent::OnDidEnter("PopupEvent.PublishOnDidEnter");
LifecycleEvent PopupEvent::OnWillLeave("PopupEvent.PublishOnWillLeave");
LifecycleEvent PopupEvent::OnDidLeave("PopupEvent.PublishOnDidLeave");

void LifecycleEvent::Append(Entry entry) {
    auto current = list_.load();
    for (;;) {
        auto next = std::make_shared<List>(*current);
        // Copied, not moved: when the swap below fails, current holds the newer list and the next
        // round needs the entry again.
        next->push_back(entry);
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

void LifecycleEvent::Subscribe(void (*function)()) {
    if (function == nullptr) return;
    Append({reinterpret_cast<const void*>(function), Callback(function), {}, false});
}

void LifecycleEvent::Subscribe(const void* key, Callback callback) {
    if (!callback) return;
    Append({key, std::move(callback), {}, false});
}

void LifecycleEvent::Subscribe(const engine::Object* owner, Callback callback) {
    if (!callback) return;
    Append(
        {owner, std::move(callback), engine::Ref<engine::Object>(const_cast<engine::Object*>(owner)), true});
}

void LifecycleEvent::Unsubscribe(void (*function)()) {
    Unsubscribe(reinterpret_cast<const void*>(function));
}

void LifecycleEvent::Unsubscribe(const void* key) {
    auto current = list_.load();
    for (;;) {
        auto next = std::make_shared<List>(*current);
        bool found = false;
        // Searches from the back so the latest subscription goes first: keys A, B, A become A, B
        // after Unsubscribe(A).
        for (auto it = next->end(); it != next->begin();) {
            --it;
            if (it->key == key) {
                next->erase(it);
                found = true;
                break;
            }
        }
        if (!found) return;
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

int LifecycleEvent::Count() const {
    return static_cast<int>(list_.load()->size());
}

void LifecycleEvent::Clear() {
    list_.store(std::make_shared<const List>());
}

std::int32_t LifecycleEvent::Publish() {
    return GuardRun(GuardStyle::Utility, traceName_, TivraConstants::Fail, [&] {
        TivraModule::Debugger::Verbose(traceName_ + " START");
        std::shared_ptr<const List> snapshot = list_.load();
        for (const Entry& entry : *snapshot) {
            // An entry whose owner was destroyed is passed over but stays in the list, so Count
            // still includes it until it is unsubscribed or cleared.
            if (entry.hasOwner && !entry.owner) continue;
            entry.callback();
        }
        return TivraConstants::Success;
    });
}

}  // namespace Navlor
