#pragma once
// A scene container for popups placed in the scene: when it wakes it hides each popup
// below it and registers it with the popup stack under its object name; when it goes it
// unregisters them.
#include <vector>

#include "engine/core/Component.h"
#include "navigation/core/PopupHandler.h"

namespace Navlor {

class PopupParent : public engine::Behaviour {
  public:
    std::vector<PopupHandler*> popups() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    std::vector<engine::Ref<PopupHandler>> popups_;
    std::vector<std::string> names_;
};

}  // namespace Navlor
