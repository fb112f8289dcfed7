#pragma once
// Scene-node helpers of the platform core: change one or two coordinates of a node's local
// position or scale (the others keep their values), and find a named child's component.
#include <cstdint>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace Korvane {

class SceneNodeExt {
  public:
    using Node = engine::Ref<engine::Transform>;

    // Each answers Success, or Fail (node unchanged) for an absent or destroyed node.
    static std::int32_t SetLocalPositionXY(const Node& node, float x, float y);
    static std::int32_t SetLocalPositionX(const Node& node, float x);
    static std::int32_t SetLocalPositionY(const Node& node, float y);
    static std::int32_t SetLocalPositionZ(const Node& node, float z);
    static std::int32_t AddLocalPositionX(const Node& node, float x);
    static std::int32_t AddLocalPositionY(const Node& node, float y);
    static std::int32_t AddLocalPositionZ(const Node& node, float z);
    static std::int32_t SetLocalScaleXY(const Node& node, float x, float y);

    // The child at `path` ("A/B" descends; inactive children count), then its first
    // component of type T; none when either is missing.
    template <typename T>
    static T* GetChildComponentNamed(const Node& parent, std::string_view path) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "GetChildComponentNamed",
                                     [&]() -> T* {
                                         engine::Transform* node = parent.Get();
                                         if (node == nullptr) throw TivraModule::NullReferenceException();
                                         engine::Transform* child = node->Find(path);
                                         if (child == nullptr || child->gameObject() == nullptr)
                                             return nullptr;
                                         return child->gameObject()->GetComponent<T>();
                                     });
    }
};

}  // namespace Korvane
