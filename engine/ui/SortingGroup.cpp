/*
 * Resolves which sorting group governs an object and converts the group's layer between the stored
 * ID and its name through SortingLayer. Only the ID is kept, so the name is looked up on each
 * call.
 */
#include "engine/ui/SortingGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/SortingLayer.h"

namespace engine {

std::string SortingGroup::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID_);
}

void SortingGroup::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name);
}

SortingGroup* SortingGroup::Find(const GameObject* object) {
    for (const GameObject* go = object; go != nullptr;) {
        // A disabled group is passed over and the walk goes on to its ancestors.
        if (auto* g = go->GetComponent<SortingGroup>(); g != nullptr && g->enabled()) return g;
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

void SortingGroup::ReadProperties(const TemplateProperties& p) {
    sortingOrder_ = p.Get<int>("sortingOrder", sortingOrder_);
    if (p.Has("sortingLayer")) SetSortingLayerName(p.GetString("sortingLayer"));
}

}  // namespace engine
