#pragma once
// A scene container for overlays: when it wakes it drops the popups the previous scene left
// open, then hides each overlay below it and registers it under its object name; when it
// goes it unregisters them.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "navigation/pages/OverlayHandler.h"

namespace Navlor {

class OverlayParent : public engine::Behaviour {
  public:
    std::vector<OverlayHandler*> overlays() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Entry {
        engine::Ref<OverlayHandler> overlay;
        const OverlayHandler* key;
        std::string name;
    };
    std::vector<Entry> overlays_;
};

}  // namespace Navlor
