#pragma once
// How the popup stack gets a popup it does not know yet and lets go of a closed one.
// PopupInstantiatePolicy, the default, makes popups from their screen templates under a
// persistent "Popup Parent", destroys them when released and, every fifth destroy, lets
// the engine drop assets nobody holds any more.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class IPopupMemoryPolicy {
  public:
    virtual ~IPopupMemoryPolicy() = default;
    // Null when the popup cannot be had.
    virtual engine::Task<IPopupHandler*> LoadPopup(std::string popupName) = 0;
    // True when a popup of that name was released.
    virtual bool DestroyPopup(const std::string& popupName) = 0;
};

class PopupInstantiatePolicy : public IPopupMemoryPolicy {
  public:
    static constexpr int CLEANUP_THRESHOLD = 5;

    explicit PopupInstantiatePolicy(bool willUseExistingParent);

    engine::Task<IPopupHandler*> LoadPopup(std::string popupName) override;
    bool DestroyPopup(const std::string& popupName) override;

    engine::GameObject* popupParent() const { return popupParent_.Get(); }
    bool Holds(const std::string& popupName) const;
    int destroyedPopupCount() const { return *destroyedPopupCount_; }
    bool isClearingResource() const { return *isClearingResource_; }

    // An inactive instance of the template named `popupName` under `parent`, named like
    // the template; waits for the load to finish first. Null when there is no template.
    static engine::Task<engine::GameObject*> LoadAsync(std::string popupName,
                                                       engine::Ref<engine::GameObject> parent);
    static engine::GameObject* InstantiateFromTemplate(const std::string& popupName,
                                                       engine::GameObject* parent);

  private:
    static engine::Task<void> CleanupResourcesAsync(std::shared_ptr<bool> isClearing);

    engine::Ref<engine::GameObject> popupParent_;
    std::map<std::string, engine::Ref<engine::GameObject>> popupInstances_;
    mutable std::mutex lockObject_;
    std::shared_ptr<bool> isClearingResource_ = std::make_shared<bool>(false);
    // Shared with the destroys handed to the main thread, which may run after the policy
    // itself was replaced.
    std::shared_ptr<int> destroyedPopupCount_ = std::make_shared<int>(0);
};

}  // namespace Navlor
