/*
 * Gathers the platform's flags and listener lists in one struct that code reaches through
 * PlatformS(), so start-up and consent sources work on the same values.
 */
#pragma once
// Platform's static state, shared by its start-up and consent sources (internal).
#include <atomic>

#include "foundation/diagnostics/AtomicEvent.h"
#include "platform/core/NamedListenerList.h"
#include "platform/core/Platform.h"

namespace TivraPlatform::detail {

struct PlatformState {
    // Atomic members make the struct non-copyable, so take the result of PlatformS() by reference.
    std::atomic<bool> isInitialized{false};
    std::atomic<bool> autoPushPermission{true};
    NamedListenerList<Platform::OnCompleteInitializeEvent> onCompleteInitializeEvents;
    NamedListenerList<Platform::OnChangeConsentAgreeEvent> onChangeConsentAgreeEvents;
    TivraModule::AtomicEvent<> initBAAS;
    TivraModule::AtomicEvent<> onEnterFromApplicationPause;
    TivraModule::AtomicEvent<> onShowPushPermission;
    TivraModule::AtomicEvent<bool> attAgree;
};

PlatformState& PlatformS();

}  // namespace TivraPlatform::detail
