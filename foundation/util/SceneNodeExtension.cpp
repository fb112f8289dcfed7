/*
 * Runs operations on a scene node through its transform, with each public body wrapped in
 * GuardRun. Every body first calls Need, which turns the handle into a live transform or throws,
 * so a dead node is left before anything is touched. Setting a layer by name only resolves the
 * name and passes the number on to the other overload, which checks the range and walks the
 * subtree.
 */
#include "foundation/util/SceneNodeExtension.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {
namespace {

engine::Transform* Need(const SceneNodeExtension::Node& node) {
    engine::Transform* t = node.Get();
    if (t == nullptr || t->gameObject() == nullptr) throw NullReferenceException();
    return t;
}

// Sets the parent before its children and recurses once per level. The layer is not checked here,
// so callers must do that first.
void SetLayers(engine::Transform* t, int layer) {
    t->gameObject()->SetLayer(layer);
    for (int i = 0; i < t->childCount(); ++i) SetLayers(t->GetChild(i), layer);
}

}  // namespace

std::int32_t SceneNodeExtension::ChangeLayersRecursively(const Node& node, std::int32_t layer) {
    return GuardRun(GuardStyle::Utility, "ChangeLayersRecursively", TivraConstants::Fail, [&] {
        engine::Transform* t = Need(node);
        if (layer < 0 || layer >= engine::LayerMask::kLayerCount) throw ArgumentOutOfRangeException("layer");
        SetLayers(t, layer);
        return TivraConstants::Success;
    });
}

std::int32_t SceneNodeExtension::ChangeLayersRecursively(const Node& node, std::string_view layerName) {
    return GuardRun(GuardStyle::Utility, "ChangeLayersRecursively", TivraConstants::Fail, [&] {
        // Tested before the name, so a dead node is reported as a null reference even when the
        // name is unknown too.
        Need(node);
        int layer = engine::LayerMask::NameToLayer(layerName);
        if (layer < 0) throw ArgumentException("no layer is named " + std::string(layerName), "layerName");
        return ChangeLayersRecursively(node, layer);
    });
}

std::string SceneNodeExtension::GetFullName(const Node& node) {
    return GuardRun(GuardStyle::Utility, "GetFullName", [&] {
        engine::Transform* t = Need(node);
        std::vector<std::string> names;
        // Collects names from the node up to its root, so the loop below reads them backwards.
        for (; t != nullptr; t = t->parent()) names.push_back(t->gameObject()->GetName());
        std::string full;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            // The iterator test keeps the slash after a root whose name is empty: "" and "A" give
            // "/A".
            if (!full.empty() || it != names.rbegin()) full += "/";
            full += *it;
        }
        return full;
    });
}

std::int32_t SceneNodeExtension::SetDefault(const Node& node) {
    return GuardRun(GuardStyle::Utility, "SetDefault", TivraConstants::Fail, [&] {
        engine::Transform* t = Need(node);
        t->SetLocalPosition({0, 0, 0});
        t->SetLocalScale({1, 1, 1});
        t->SetLocalRotation(engine::Quaternion::identity());
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule::Utility
