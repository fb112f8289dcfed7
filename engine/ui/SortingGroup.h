#pragma once
// Sorts every renderer under it as one unit at the group's sorting layer and order; inside
// the group, renderers keep their own order.
#include <string>

#include "engine/core/Component.h"

namespace engine {

class SortingGroup : public Behaviour {
  public:
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id) { sortingLayerID_ = id; }
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);

    // The nearest enabled group on the object or above it.
    static SortingGroup* Find(const GameObject* object);

    // "sortingOrder", "sortingLayer".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    int sortingOrder_ = 0;
    int sortingLayerID_ = 0;
};

}  // namespace engine
