#pragma once
// The static overlay registry: overlays are shown and closed by name. The registry outlives
// scenes; overlay parents add and remove their overlays.
#include <any>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Object.h"
#include "navigation/pages/OverlayHandler.h"

namespace Navlor {

class OverlayManager {
  public:
    // Activates the overlay and runs both enter hooks; nothing when it is already active.
    static std::int32_t Show(const std::string& name, std::any param = {});
    // Runs both leave hooks and deactivates it; nothing when it is not active.
    static std::int32_t Close(const std::string& name);
    static std::int32_t Add(const std::string& name, OverlayHandler* overlay);
    static std::int32_t Remove(const std::string& name);
    // Unregisters the name only while it names `overlay` or a destroyed one.
    static std::int32_t RemoveIfSame(const std::string& name, const OverlayHandler* overlay);
    // The overlay's own active flag, whatever its parents are.
    static bool IsActive(const std::string& name);
    static std::int32_t GetOverlayCount();

    static void ResetForTests();

  private:
    struct Entry {
        engine::Ref<OverlayHandler> overlay;
        const void* key;  // identity only, never called through
    };
    static std::map<std::string, Entry>& Overlays();
    static OverlayHandler* Lookup(const std::string& name);
};

}  // namespace Navlor
