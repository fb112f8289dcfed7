/*
 * Declares a component driven by three drag callbacks and two per-frame hooks, with a listener
 * interface and an event that both carry an item index and its rectangle. Settings arrive through
 * setters or in bulk through ReadProperties, and several inline setters only store the value.
 * Scene objects are held through Ref, while the event is owned here. A class that fills the
 * content itself, as ScrollLevelGrid does, calls Refresh once its items are in place and
 * subscribes through OnChangeItem().
 */
#pragma once
// Turns a horizontal scroll view into a pager: the active children of its content are the
// items, a drag ends by gliding one item into the centre (a fast swipe moves exactly one),
// a row of icons marks the current item, and every change of item is announced through
// the event and the listener on the element named by the settings.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"

namespace engine {
// Declarations are enough for the pointers, Ref and shared_ptr members below. A source that calls
// into these types has to include their own headers.
class ContentSizeFitter;
class GameObject;
class HorizontalLayoutGroup;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
}  // namespace engine

namespace TivraModule {

// Both callbacks are pure virtual, so an implementer has to define the two of them even if it
// cares about one. The pager keeps a raw pointer to the listener and does not own it.
class IScrollSnap {
  public:
    virtual ~IScrollSnap() = default;
    virtual void OnChangeItem(std::int32_t itemIndex, engine::RectTransform* item) = 0;
    virtual void OnUpdateItem(std::int32_t itemIndex, engine::RectTransform* item) = 0;
};

using ChangeItemEvent = engine::Event<std::int32_t, engine::RectTransform*>;

class HorizontalScrollSnap : public engine::Behaviour,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
  public:
    enum class ITEM_INDICATOR_ALIGN { DISABLE = 0, TOP = 1, BOTTOM = 2 };

    // Null when no element has been set, so callers have to test the result.
    engine::GameObject* EventListener() const { return _eventListener.Get(); }
    void SetEventListener(engine::GameObject* value);
    ITEM_INDICATOR_ALIGN ItemIndicatorAlign() const { return _itemIndicatorAlign; }
    void SetItemIndicatorAlign(ITEM_INDICATOR_ALIGN value);
    const std::shared_ptr<engine::Sprite>& ActiveIcon() const { return _activeIcon; }
    // Takes a share in the sprite and does nothing more; images already in _icons are not touched
    // by this call.
    void SetActiveIcon(std::shared_ptr<engine::Sprite> value) { _activeIcon = std::move(value); }
    const std::shared_ptr<engine::Sprite>& DeactiveIcon() const { return _deactiveIcon; }
    void SetDeactiveIcon(std::shared_ptr<engine::Sprite> value) { _deactiveIcon = std::move(value); }
    float IndicatorInterval() const { return _indicatorInterval; }
    void SetIndicatorInterval(float value);
    float IndicatorOffset() const { return _indicatorOffset; }
    void SetIndicatorOffset(float value);
    bool UseScreenSpacing() const { return _useScreenSpacing; }
    void SetUseScreenSpacing(bool value) { _useScreenSpacing = value; }
    float SnapSpeed() const { return _snapSpeed; }
    // Stored as given, without a range check; the value is 0.5 until set.
    void SetSnapSpeed(float value) { _snapSpeed = value; }
    bool UseSwipeBySpeed() const { return _useSwipeBySpeed; }
    void SetUseSwipeBySpeed(bool value) { _useSwipeBySpeed = value; }
    float SwipeThresholdTime() const { return _swipeThresholdTime; }
    void SetSwipeThresholdTime(float value) { _swipeThresholdTime = value; }
    float SwipeSensitivity() const { return _swipeSensitivity; }
    void SetSwipeSensitivity(float value) { _swipeSensitivity = value; }
    // The reference points into an object owned by this component, so it must not outlive it.
    // Subscribers should keep the token from Add and a Ref to the pager, as ScrollLevelGrid does,
    // to be able to unsubscribe later.
    ChangeItemEvent& OnChangeItem();

    // ScrollLevelGrid::Rebuild calls this last, after its pages have been activated and filled,
    // because hidden children do not count as items.
    std::int32_t Refresh();
    std::int32_t Prev(bool immediately);
    std::int32_t Next(bool immediately);
    std::int32_t Move(std::int32_t index, bool immediately);

    // The item being glided to; null at rest. Setting it announces a change of item.
    engine::RectTransform* TargetItem() const;
    void SetTargetItem(engine::RectTransform* item);
    engine::RectTransform* GetClosestItem();
    // Returned by value: a snapshot of raw pointers that does not follow later changes to _items.
    // Ask again rather than keeping it.
    std::vector<engine::RectTransform*> items() const;
    std::vector<engine::Image*> icons() const;
    engine::RectTransform* indicatorParent();
    bool dragging() const { return _dragging; }

    // Writable from outside, with no setter to react to a change. It starts at 0, which is also
    // the index of the first item, so 0 alone does not prove that an item was reached.
    std::int32_t lastIndex = 0;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    // "eventListener" (reference), "itemIndicatorAlign" ("DISABLE", "TOP", "BOTTOM"),
    // "activeIcon", "deactiveIcon" (sprite names), "indicatorInterval", "indicatorOffset",
    // "useScreenSpacing", "snapSpeed", "useSwipeBySpeed", "swipeThresholdTime",
    // "swipeSensitivity".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::ScrollRect* SR();
    engine::HorizontalLayoutGroup* HLG();
    engine::ContentSizeFitter* CSF();
    engine::RectTransform* RT();
    IScrollSnap* Listener();
    engine::RectTransform* Content();
    float ViewportWidth();
    int IndexOf(const engine::RectTransform* item) const;
    engine::RectTransform* ItemAt(std::size_t index) const;
    void MoveTo(engine::RectTransform* item, bool immediately);
    void MoveImmediately(engine::RectTransform* target);
    void SnapStep();
    void RefreshIndicator();
    void UpdateIndicator();
    engine::Image* GetIcon();

    engine::Ref<engine::GameObject> _eventListener;
    ITEM_INDICATOR_ALIGN _itemIndicatorAlign = ITEM_INDICATOR_ALIGN::DISABLE;
    std::shared_ptr<engine::Sprite> _activeIcon;
    std::shared_ptr<engine::Sprite> _deactiveIcon;
    float _indicatorInterval = 0;
    float _indicatorOffset = 0;
    bool _useScreenSpacing = false;
    float _snapSpeed = 0.5f;
    bool _useSwipeBySpeed = true;
    float _swipeThresholdTime = 0.2f;
    float _swipeSensitivity = 0.3f;
    engine::Ref<engine::ScrollRect> _sr;
    engine::Ref<engine::HorizontalLayoutGroup> _hlg;
    engine::Ref<engine::ContentSizeFitter> _csf;
    engine::Ref<engine::RectTransform> _rt;
    engine::Ref<engine::RectTransform> _targetItem;
    // A bare interface pointer cannot tell whether its object still exists. Set and clear it
    // together with _listenerComponent, and test that Ref before calling through it.
    IScrollSnap* _listener = nullptr;
    engine::Ref<engine::Component> _listenerComponent;  // keeps _listener from dangling
    // Null on construction, so go through OnChangeItem() instead of dereferencing the field.
    std::unique_ptr<ChangeItemEvent> _onChangeItem;
    engine::Ref<engine::RectTransform> _indicatorParent;
    bool _dragging = false;
    float _beginTime = 0;
    float _beginPosX = 0;
    // These refer to scene objects without owning them by value, so test an entry before using it.
    std::vector<engine::Ref<engine::RectTransform>> _items;
    std::vector<engine::Ref<engine::Image>> _icons;
};

}  // namespace TivraModule
