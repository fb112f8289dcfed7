/*
 * Edits a node's local position or scale one or two axes at a time and reports success or failure
 * as a code. Each public method supplies only the axis change; two nested helpers add the guard,
 * the null check and the write-back.
 */
#include "foundation/util/SceneNodeExt.h"

#include "foundation/diagnostics/TivraConstants.h"

namespace Korvane {
namespace {

using TivraModule::TivraConstants;

// `name` labels the guarded operation. Success is returned only after the change has run through;
// a node without a transform throws first, so nothing is written.
template <typename F>
std::int32_t Change(const char* name, const SceneNodeExt::Node& node, F&& change) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, name, TivraConstants::Fail, [&] {
        engine::Transform* transform = node.Get();
        if (transform == nullptr) throw TivraModule::NullReferenceException();
        change(*transform);
        return TivraConstants::Success;
    });
}

template <typename F>
std::int32_t ChangePosition(const char* name, const SceneNodeExt::Node& node, F&& change) {
    return Change(name, node, [&](engine::Transform& transform) {
        // The position is edited as a local copy and must be written back whole. Reading it first
        // is what preserves the axes that `change` leaves alone.
        engine::Vector3 position = transform.localPosition();
        change(position);
        transform.SetLocalPosition(position);
    });
}

}  // namespace

std::int32_t SceneNodeExt::SetLocalPositionXY(const Node& node, float x, float y) {
    return ChangePosition("SetLocalPositionXY", node, [&](engine::Vector3& p) {
        p.x = x;
        p.y = y;
    });
}

std::int32_t SceneNodeExt::SetLocalPositionX(const Node& node, float x) {
    return ChangePosition("SetLocalPositionX", node, [&](engine::Vector3& p) { p.x = x; });
}

std::int32_t SceneNodeExt::SetLocalPositionY(const Node& node, float y) {
    return ChangePosition("SetLocalPositionY", node, [&](engine::Vector3& p) { p.y = y; });
}

std::int32_t SceneNodeExt::SetLocalPositionZ(const Node& node, float z) {
    return ChangePosition("SetLocalPositionZ", node, [&](engine::Vector3& p) { p.z = z; });
}

std::int32_t SceneNodeExt::AddLocalPositionX(const Node& node, float x) {
    // Relative to the current position, so calls accumulate: from x = 2, adding 3 twice gives 8.
    return ChangePosition("AddLocalPositionX", node, [&](engine::Vector3& p) { p.x += x; });
}

std::int32_t SceneNodeExt::AddLocalPositionY(const Node& node, float y) {
    return ChangePosition("AddLocalPositionY", node, [&](engine::Vector3& p) { p.y += y; });
}

std::int32_t SceneNodeExt::AddLocalPositionZ(const Node& node, float z) {
    return ChangePosition("AddLocalPositionZ", node, [&](engine::Vector3& p) { p.z += z; });
}

std::int32_t SceneNodeExt::SetLocalScaleXY(const Node& node, float x, float y) {
    return Change("SetLocalScaleXY", node, [&](engine::Transform& transform) {
        // Goes through Change directly because ChangePosition handles only positions; the same
        // read, edit and write keeps the z scale.
        engine::Vector3 scale = transform.localScale();
        scale.x = x;
        scale.y = y;
        transform.SetLocalScale(scale);
    });
}

}  // namespace Korvane
