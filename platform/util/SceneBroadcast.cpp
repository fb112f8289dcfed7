/*
 * Gathers the root objects first, then broadcasts to them in a second pass and adds up the
 * receivers.
 */
#include "platform/util/SceneBroadcast.h"

#include <vector>

#include "engine/core/GameObject.h"

namespace TivraPlatform {

int SceneBroadcast::ToRootObjects(std::string_view name, const std::any& argument) {
    // Refs, because an earlier root's handler may destroy a later one.
    std::vector<engine::Ref<engine::GameObject>> roots;
    for (engine::GameObject* go : engine::AllGameObjects(false)) {
        // An object without a transform has no parent to be reached through, so it counts as a
        // root.
        if (go->transform() == nullptr || go->transform()->parent() == nullptr) roots.emplace_back(go);
    }
    int count = 0;
    for (auto& root : roots) {
        engine::GameObject* go = root.Get();
        // Skipped roots add nothing to the count.
        if (go == nullptr || go->IsBeingDestroyed()) continue;
        count += go->BroadcastMessage(name, argument);
    }
    return count;
}

}  // namespace TivraPlatform
