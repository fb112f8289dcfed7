#include "engine/ui/SortingGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/TypeMemo.h"

namespace engine {

std::string SortingGroup::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID_);
}

void SortingGroup::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name);
}

SortingGroup* SortingGroup::Find(const GameObject* object) {
    // Asked for every renderer every frame, up its whole chain of parents.
    static TypeMemo isGroup(
        [](Component* c) -> std::uint8_t { return dynamic_cast<SortingGroup*>(c) != nullptr ? 1 : 0; });
    for (const GameObject* go = object; go != nullptr;) {
        SortingGroup* g = nullptr;
        for (int i = 0; i < go->componentCount() && g == nullptr; ++i) {
            Component* c = go->GetComponentAt(i);
            if (isGroup.Of(c) != 0) g = static_cast<SortingGroup*>(c);
        }
        if (g != nullptr && g->enabled()) return g;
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
