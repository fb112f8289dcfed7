#pragma once
// The registry framework objects subscribe to for focus, pause, quit and GUI events, and
// the deliveries the persistent ApplicationEventBehaviour runs. Main thread only.
#include <cstddef>
#include <cstdint>

#include "platform/events/ApplicationEventListeners.h"

namespace TivraPlatform {

class ApplicationEventHelper {
  public:
    static constexpr const char* ObjectName = "TivraPlatformBaseApplicationEventHelper";

    // Before the first scene: the one persistent object "TivraPlatformBaseApplicationEventHelper"
    // with its ApplicationEventBehaviour (again only when that object is gone).
    static void Initialize();

    // Set semantics by identity. A listener that is not an engine object is refused (Fail).
    static std::int32_t AddListener(IApplicationEventListener* listener);
    static std::int32_t RemoveListener(IApplicationEventListener* listener);
    static std::int32_t AddGuiListener(IGuiListener* listener);
    static std::int32_t RemoveGuiListener(IGuiListener* listener);

    // Each delivery walks a snapshot sorted by callbackOrder; a listener that fails is logged
    // and the rest still hear the event; one destroyed meanwhile is skipped.
    static void DeliverFocus(bool focus);
    static void DeliverPause(bool pause);
    static void DeliverQuit();
    // Walks the GUI set itself; a change to the set during the walk ends this pass (logged).
    static void DeliverGui();

    static std::size_t ListenerCount();
    static std::size_t GuiListenerCount();
    static void ResetForTests();
};

}  // namespace TivraPlatform
