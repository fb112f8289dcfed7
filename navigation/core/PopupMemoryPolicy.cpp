/*
 * Creates popup objects from named templates, keeps one reference per popup name, and destroys
 * them on request. A load first looks in the name map and only on a miss waits a frame, builds an
 * inactive instance under the shared parent and records it. Destroying drops the map entry at once
 * but leaves the object itself to a main-thread task, which also counts destroys and, at a
 * threshold, starts a delayed unload of unused assets.
 */
#include "navigation/core/PopupMemoryPolicy.h"

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/tasks/TaskManager.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupParent.h"

namespace Navlor {

using TivraModule::Debugger;

// With an existing parent wanted but none found, popupParent_ stays unset and popups are
// instantiated without a parent.
PopupInstantiatePolicy::PopupInstantiatePolicy(bool willUseExistingParent) {
    GuardRun(GuardStyle::Utility, "PopupInstantiatePolicy", [&] {
        if (willUseExistingParent) {
            if (auto* existing = engine::FindObjectOfType<PopupParent>(true))
                popupParent_ = existing->gameObject();
            return;
        }
        engine::GameObject* parent = engine::GameObject::Create("Popup Parent");
        // Keeps the parent, and the popups under it, alive across scene loads.
        engine::DontDestroyOnLoad(parent);
        popupParent_ = parent;
    });
}

// An entry whose reference tests false counts as not held, the same test LoadPopup uses before
// reusing an instance.
bool PopupInstantiatePolicy::Holds(const std::string& popupName) const {
    std::lock_guard<std::mutex> guard(lockObject_);
    auto it = popupInstances_.find(popupName);
    return it != popupInstances_.end() && it->second;
}

engine::GameObject* PopupInstantiatePolicy::InstantiateFromTemplate(const std::string& popupName,
                                                                    engine::GameObject* parent) {
    NavigationModule::Install();
    auto source = engine::TemplateRegistry::Get(popupName);
    if (!source) throw TivraModule::NullReferenceException("req.asset == null");
    // Made inactive so its components wake only when the popup stack shows it.
    engine::TemplateJson root = source->root();
    root["active"] = false;
    engine::Template inactive(source->name(), std::move(root));
    engine::GameObject* instance =
        engine::Instantiate(inactive, parent != nullptr ? parent->transform() : nullptr);
    if (instance == nullptr)
        throw TivraModule::InvalidOperationException(popupName + " is not a GameObject template");
    instance->SetName(popupName);
    return instance;
}

// The name and parent are taken by value because the coroutine outlives the caller's arguments
// once it suspends. A failed build is reported and becomes null, so callers test the result
// instead of catching.
engine::Task<engine::GameObject*> PopupInstantiatePolicy::LoadAsync(std::string popupName,
                                                                    engine::Ref<engine::GameObject> parent) {
    // Templates parse at once; the frame's wait keeps the load asynchronous for callers.
    co_await engine::NextFrame();
    engine::GameObject* made = nullptr;
    try {
        made = InstantiateFromTemplate(popupName, parent.Get());
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
    co_return made;
}

// A live entry is returned without the frame's wait. Null means the build failed or an exception
// was reported here.
engine::Task<IPopupHandler*> PopupInstantiatePolicy::LoadPopup(std::string popupName) {
    IPopupHandler* handler = nullptr;
    try {
        auto it = popupInstances_.find(popupName);
        if (it != popupInstances_.end() && it->second) {
            handler = it->second->GetComponent<IPopupHandler>();
            co_return handler;
        }
        engine::GameObject* made = co_await LoadAsync(popupName, popupParent_);
        // Leaves before the map is touched, so a failed load records nothing and the next call
        // tries again.
        if (made == nullptr) co_return nullptr;
        {
            std::lock_guard<std::mutex> guard(lockObject_);
            popupInstances_[popupName] = made;
        }
        handler = made->GetComponent<IPopupHandler>();
    } catch (const std::exception& failure) {
        ReportFailure(failure);
        handler = nullptr;
    }
    co_return handler;
}

// True means the entry was removed and the destroy handed over, not that the object is already
// gone. An empty name returns false without a warning.
bool PopupInstantiatePolicy::DestroyPopup(const std::string& popupName) {
    try {
        if (popupName.empty()) return false;
        engine::Ref<engine::GameObject> target;
        {
            std::lock_guard<std::mutex> guard(lockObject_);
            auto it = popupInstances_.find(popupName);
            if (it == popupInstances_.end()) {
                Debugger::Warning("Navlor.DestroyPopup popup is null : " + popupName);
                return false;
            }
            target = it->second;
            // Erased before the object is destroyed, so Holds turns false at once and a later load
            // builds a new instance.
            popupInstances_.erase(it);
        }
        // The task captures these shared pointers instead of the policy, so it can run after the
        // policy is gone.
        std::shared_ptr<int> count = destroyedPopupCount_;
        std::shared_ptr<bool> clearing = isClearingResource_;
        TivraModule::TaskManager::ExecuteOnMainThread([count, clearing, target] {
            // An object already gone by now is not counted.
            if (!target) return;
            engine::Destroy(target);
            ++*count;
            // Same as count >= CLEANUP_THRESHOLD: were it 3, the third destroy would start the
            // cleanup and the count would restart at 0.
            if (*count > CLEANUP_THRESHOLD - 1) {
                try {
                    engine::Forget(CleanupResourcesAsync(clearing));
                } catch (const std::exception& failure) {
                    Debugger::Warning(std::string("Navlor.DestroyPopup CleanupResourcesAsync Exception : ") +
                                      failure.what());
                }
                *count = 0;
            }
        });
        return true;
    } catch (const std::exception& failure) {
        Debugger::Error("Navlor.DestroyPopup Failed destroy popup : " + popupName + " : " +
                        TivraModule::FailureText(failure));
        return false;
    }
}

// The shared flag lets one cleanup run at a time; a call made during the waits returns at once.
engine::Task<void> PopupInstantiatePolicy::CleanupResourcesAsync(std::shared_ptr<bool> isClearing) {
    if (*isClearing) co_return;
    *isClearing = true;
    co_await engine::Delay(0.2);
    // Play may have ended during the delay, so the flag is released and nothing is unloaded.
    if (!engine::Application::isPlaying()) {
        *isClearing = false;
        co_return;
    }
    co_await engine::EndOfFrame();
    engine::Resources::UnloadUnusedAssets();
    *isClearing = false;
}

}  // namespace Navlor
