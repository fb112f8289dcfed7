#pragma once
// Scene-node extensions of the utility module: layers down a whole subtree, the node's
// path from its root, and a reset of its local values. Each answers Fail (or an empty
// name) for a missing or destroyed node.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace TivraModule::Utility {

class SceneNodeExtension {
  public:
    using Node = engine::Ref<engine::Transform>;

    // The node's object, then each child's subtree in order. A layer outside 0..31 fails
    // before anything changes.
    static std::int32_t ChangeLayersRecursively(const Node& node, std::int32_t layer);
    // Fail, nothing changed, for a name no layer has.
    static std::int32_t ChangeLayersRecursively(const Node& node, std::string_view layerName);
    // "Root/Panel/Button"; a root's own name.
    static std::string GetFullName(const Node& node);
    // Local position zero, scale one, rotation identity.
    static std::int32_t SetDefault(const Node& node);
};

}  // namespace TivraModule::Utility
