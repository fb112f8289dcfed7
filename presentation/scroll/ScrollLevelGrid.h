#pragma once
// A level-selection grid on a snapping pager: pages of rows of columns, one level cell in
// each column. Pages, rows and cells are kept and reused (surplus ones are only hidden),
// and every page and cell, hidden ones too, is reported to the listener so the screen can
// fill in numbers, locks and stars.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace TivraModule {

class HorizontalScrollSnap;

class IScrollLevelGrid {
  public:
    virtual ~IScrollLevelGrid() = default;
    virtual void OnUpdatePage(std::int32_t pageIndex, engine::RectTransform* target) = 0;
    virtual void OnUpdateLevel(std::int32_t pageIndex, std::int32_t levelIndex,
                               engine::RectTransform* target) = 0;
};

class ScrollLevelGrid : public engine::Behaviour {
  public:
    // The templates are elements (usually inactive ones in the screen) that are copied.
    engine::GameObject* EventListener() const { return _eventListener.Get(); }
    void SetEventListener(engine::GameObject* value);
    engine::RectTransform* PageTemplate() const { return _pageTemplate.Get(); }
    void SetPageTemplate(engine::RectTransform* value);
    engine::RectTransform* LevelTemplate() const { return _levelTemplate.Get(); }
    void SetLevelTemplate(engine::RectTransform* value);
    std::int32_t PageCount() const { return _pageCount; }
    void SetPageCount(std::int32_t value);
    std::int32_t Width() const { return _width; }
    void SetWidth(std::int32_t value);
    std::int32_t Height() const { return _height; }
    void SetHeight(std::int32_t value);
    engine::Vector2 PageSize();
    engine::ScrollRect* SR();
    engine::RectTransform* RT();

    std::int32_t Rebuild(std::int32_t pageCount, std::int32_t colCount, std::int32_t rowCount);
    std::int32_t Rebuild();
    std::int32_t UpdateLevels();

    std::vector<engine::RectTransform*> pages() const;
    std::vector<engine::RectTransform*> pagePool() const;

    // "eventListener", "pageTemplate", "levelTemplate" (references), "pageCount",
    // "width", "height".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    HorizontalScrollSnap* HSRS();
    IScrollLevelGrid* Listener();
    void Invalidate();
    engine::RectTransform* GetPage(std::int32_t colCount, std::int32_t rowCount);
    void UpdateRow(engine::RectTransform* page, std::int32_t rowCount, std::int32_t colCount);
    void UpdateCol(engine::RectTransform* row, std::int32_t colCount);
    void OnChangeItemHandler(std::int32_t, engine::RectTransform*) {}

    engine::Ref<engine::GameObject> _eventListener;
    engine::Ref<engine::RectTransform> _pageTemplate;
    engine::Ref<engine::RectTransform> _levelTemplate;
    std::int32_t _pageCount = 0;
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    engine::Ref<engine::ScrollRect> _sr;
    engine::Ref<engine::RectTransform> _rt;
    engine::Ref<HorizontalScrollSnap> _hsrs;
    IScrollLevelGrid* _listener = nullptr;
    engine::Ref<engine::Component> _listenerComponent;
    bool _listenerLookedUp = false;
    std::vector<engine::Ref<engine::RectTransform>> _pages;
    std::vector<engine::Ref<engine::RectTransform>> _pagePool;
    engine::Ref<HorizontalScrollSnap> _subscribed;
    engine::EventToken _changeToken = 0;
};

}  // namespace TivraModule
