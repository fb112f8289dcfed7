#pragma once
// The content of a vertical scroll view that shows a long list of items of varying height
// while keeping views only for the items in view. A generator, handed over in code, knows
// the sizes, makes and takes back the views and fills them; once a frame, after the other
// updates, the list adds and releases views at either end of the live range.
#include <cstdint>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class RectTransform;
}

namespace TivraModule {

class IAutoContentGenerator {
  public:
    virtual ~IAutoContentGenerator() = default;
    virtual void OnRelease(engine::RectTransform* createdObject) = 0;
    virtual engine::RectTransform* OnInstantiate() = 0;
    virtual void OnUpdateItemInfo(std::int32_t index, engine::RectTransform* createdObject) = 0;
    virtual float GetTotalSize() = 0;
    virtual float GetSize(std::int32_t index) = 0;
};

class VerticalAutoContent : public engine::Behaviour {
  public:
    // The scroll view's viewport; its height is the visible height.
    engine::Ref<engine::RectTransform> viewRectArea;
    // Live views by item index, ascending.
    std::map<std::int32_t, engine::Ref<engine::RectTransform>> createdObjects;
    float displayedMin = 0;  // offset of the top of the first live item
    float displayedMax = 0;  // offset of the bottom of the last live item

    // Not owned: the caller keeps it alive while it is set.
    IAutoContentGenerator* Generator() const { return generator_; }
    std::int32_t SetGenerator(IAutoContentGenerator* generator);
    std::int32_t ClearCells();
    virtual void UpdateItems();

    // The single steps of the update. They fail (throw) on a missing generator or view;
    // misuse on an empty list or at item 0 is written to the console and changes nothing.
    void CreateItem(std::int32_t itemIndex, float height);
    void NewItemAtEnd(float viewMin);
    void NewItemAtStart(float viewMax);
    void DeleteItemAtEnd();
    void DeleteItemAtStart();

    // "viewRectArea" (reference).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void LateUpdate() override;

  private:
    engine::RectTransform* RectArea();
    IAutoContentGenerator& Gen() const;
    void ClearCreatedObjects(IAutoContentGenerator* releaseTo);
    // Releases every view and places the empty range at the first item ending below viewMin.
    void Reset(float viewMin);
    void RunUpdate();

    IAutoContentGenerator* generator_ = nullptr;
    engine::Ref<engine::RectTransform> rectArea_;
    // The item the empty range stands at (the first one made when no view is live).
    std::int32_t emptyIndex_ = 0;
};

}  // namespace TivraModule
