/*
 * Keeps a registry of overlays by name and switches them on and off. Show and Close find the entry
 * through Lookup, run the overlay's hooks in a fixed order around the change of active state, and
 * recheck the overlay between steps because a hook may destroy it. Lookup reports problems by
 * throwing, so its callers here run it inside a guard.
 */
#include "navigation/pages/OverlayManager.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

std::map<std::string, OverlayManager::Entry>& OverlayManager::Overlays() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::OverlayManager", &OverlayManager::ResetForTests);
    static std::map<std::string, Entry> overlays;
    return overlays;
}

// An entry can outlive its overlay, so an unknown name and a destroyed overlay are separate
// errors; the result is non-null.
OverlayHandler* OverlayManager::Lookup(const std::string& name) {
    auto it = Overlays().find(name);
    if (it == Overlays().end())
        throw TivraModule::InvalidOperationException(
            fmt::format("The given key '{}' was not present in the dictionary.", name));
    OverlayHandler* overlay = it->second.overlay.Get();
    if (overlay == nullptr)
        throw TivraModule::NullReferenceException(
            fmt::format("OverlayManager: overlay '{}' was destroyed", name));
    return overlay;
}

std::int32_t OverlayManager::Show(const std::string& name, std::any param) {
    return NAVLOR_GUARD_STATUS() {
        OverlayHandler* overlay = Lookup(name);
        // Showing an overlay that is already active succeeds without running the enter hooks a
        // second time.
        if (overlay->gameObject()->activeSelf()) return TivraConstants::Success;
        engine::Ref<OverlayHandler> ref(overlay);
        overlay->gameObject()->SetActive(true);
        // Activation may run the overlay's own code; it may be gone afterwards.
        if (!ref)
            throw TivraModule::NullReferenceException(
                fmt::format("OverlayManager: overlay '{}' was destroyed", name));
        ref->OnWillEnter(param);
        if (!ref)
            throw TivraModule::NullReferenceException(
                fmt::format("OverlayManager: overlay '{}' was destroyed", name));
        ref->OnDidEnter(param);
        return TivraConstants::Success;
    };
}

std::int32_t OverlayManager::Close(const std::string& name) {
    return NAVLOR_GUARD_STATUS() {
        OverlayHandler* overlay = Lookup(name);
        if (!overlay->gameObject()->activeSelf()) return TivraConstants::Success;
        engine::Ref<OverlayHandler> ref(overlay);
        // Both leave hooks run while the object is still active; deactivation comes last. An
        // overlay destroyed by a hook ends the call before it is used again.
        ref->OnWillLeave();
        if (!ref)
            throw TivraModule::NullReferenceException(
                fmt::format("OverlayManager: overlay '{}' was destroyed", name));
        ref->OnDidLeave();
        if (!ref)
            throw TivraModule::NullReferenceException(
                fmt::format("OverlayManager: overlay '{}' was destroyed", name));
        ref->gameObject()->SetActive(false);
        return TivraConstants::Success;
    };
}

std::int32_t OverlayManager::Add(const std::string& name, OverlayHandler* overlay) {
    return NAVLOR_GUARD_STATUS() {
        if (overlay == nullptr) throw TivraModule::ArgumentNullException("overlay");
        // The raw pointer is stored beside the reference so that RemoveIfSame can still recognise
        // the overlay once the reference is empty. A taken name is refused even if its overlay has
        // been destroyed, until that entry is removed.
        auto [it, added] = Overlays().try_emplace(name, Entry{engine::Ref<OverlayHandler>(overlay), overlay});
        if (!added)
            throw TivraModule::InvalidOperationException(
                fmt::format("An item with the same key has already been added. Key: {}", name));
        return TivraConstants::Success;
    };
}

// Removing an unknown name also succeeds. No leave hook runs and the overlay is not deactivated.
std::int32_t OverlayManager::Remove(const std::string& name) {
    return NAVLOR_GUARD_STATUS() {
        Overlays().erase(name);
        return TivraConstants::Success;
    };
}

std::int32_t OverlayManager::RemoveIfSame(const std::string& name, const OverlayHandler* overlay) {
    return NAVLOR_GUARD_STATUS() {
        auto it = Overlays().find(name);
        // If A was replaced by B under one name, a late call for A leaves B's entry alone. The key
        // is only compared, never dereferenced, and an entry whose overlay is gone is erased
        // whoever asks.
        if (it != Overlays().end() && (it->second.key == overlay || !it->second.overlay))
            Overlays().erase(it);
        return TivraConstants::Success;
    };
}

// False is the guard's fallback for an unknown name or a destroyed overlay.
bool OverlayManager::IsActive(const std::string& name) {
    return NAVLOR_GUARD(false) {
        return Lookup(name)->gameObject()->activeSelf();
    };
}

// Counts registered entries, including closed overlays and destroyed ones not yet removed.
std::int32_t OverlayManager::GetOverlayCount() {
    return NAVLOR_GUARD_STATUS() {
        return static_cast<std::int32_t>(Overlays().size());
    };
}

void OverlayManager::ResetForTests() {
    Overlays().clear();
}

}  // namespace Navlor
