/*
 * Finds handlers and cameras by searching an object's components and then its parents. The camera
 * search asks GetHandler at every level it climbs, and a null object gives null from both lookups.
 */
#include "navigation/periphery/SceneObjectExtension.h"

#include "engine/core/Transform.h"
#include "navigation/core/NavigationGuard.h"

namespace TivraModule::Core::SceneObjectExtension {

IHandlerBase* GetHandler(const engine::GameObject* go) {
    return NAVLOR_GUARD(static_cast<IHandlerBase*>(nullptr)) {
        if (go == nullptr) return static_cast<IHandlerBase*>(nullptr);
        for (engine::Component* component : go->GetComponents<engine::Component>()) {
            // The handler interface is not a component type, so each component is tested at run
            // time.
            if (auto* handler = dynamic_cast<IHandlerBase*>(component)) return handler;
        }
        return static_cast<IHandlerBase*>(nullptr);
    };
}

engine::Camera* FindCameraForObject(const engine::GameObject* go) {
    return NAVLOR_GUARD(static_cast<engine::Camera*>(nullptr)) {
        const engine::Transform* level = go != nullptr ? go->transform() : nullptr;
        while (level != nullptr) {
            if (IHandlerBase* handler = GetHandler(level->gameObject())) {
                // Cast back, because the interface offers no way to reach its game object.
                auto* component = dynamic_cast<engine::Component*>(handler);
                if (component != nullptr) {
                    engine::Camera* camera =
                        component->gameObject()->GetComponentInChildren<engine::Camera>(false);
                    // A handler without an active camera doesn't end the search; the climb goes on
                    // to its parent.
                    if (camera != nullptr) return camera;
                }
            }
            level = level->parent();
        }
        return static_cast<engine::Camera*>(nullptr);
    };
}

}  // namespace TivraModule::Core::SceneObjectExtension
