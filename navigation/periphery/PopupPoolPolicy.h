#pragma once
// A popup memory policy that takes popups from the object pool and gives them back, so a
// popup that closes and opens again reuses its object.
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "navigation/core/PopupMemoryPolicy.h"

namespace Navlor {

class PopupPoolPolicy : public IPopupMemoryPolicy {
  public:
    // Completes at once; null when the pool has no such item.
    engine::Task<IPopupHandler*> LoadPopup(std::string popupName) override;
    bool DestroyPopup(const std::string& popupName) override;

    bool Holds(const std::string& popupName) const { return popupInstances.count(popupName) > 0; }

    std::map<std::string, engine::Ref<engine::GameObject>> popupInstances;
};

}  // namespace Navlor
