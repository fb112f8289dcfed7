#pragma once
// A world-space pager: dragging on its own collider moves the item root, one item at a
// time, at half speed past either end, and a release snaps to the current or the next
// item. Begin, scroll and end are told by method name to a target object and to
// callbacks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace TivraModule {

class ScrollView : public engine::Behaviour {
  public:
    using Callback = std::function<void(ScrollView&)>;

    static constexpr const char* ItemRootParentWarning = "Item Root's Parent must be ScrollView!!!";
    static constexpr const char* ItemRootScaleWarning = "Item Root's Scale must be One!!!";
    static constexpr const char* ItemParentWarning = "Scroll Items Root's Parent must be ItemRoot!!!";

    engine::Ref<engine::Camera> viewCamera;
    bool haveExpendSlot = false;
    engine::Ref<engine::GameObject> itemRoot;
    std::vector<engine::Ref<engine::GameObject>> items;
    float margin = 0.0f;
    bool marginLock = true;
    float scrollSensitivity = 1.0f;
    float bounceBackSpeed = 1.0f;
    float bounceBackRate = 0.25f;
    engine::Vector2 defaultDirection{1.0f, 0.0f};
    engine::Ref<engine::GameObject> targetObject;
    std::string messageScrollBegin;
    std::string messageScroll;
    std::string messageScrollEnd;
    Callback onScrollBegin;
    Callback onScroll;
    Callback onScrollEnd;
    std::int32_t currentIndex = 0;
    std::int32_t targetIndex = 0;
    engine::Vector3 initPosition;
    engine::Vector3 rootPosition;
    engine::Vector3 downPosition;
    engine::Vector3 currentPosition;
    bool buttonDown = false;

    std::int32_t GetScrollIndex() const { return currentIndex; }
    std::int32_t SetScrollIndex(std::int32_t index, float time = 0.0f);
    std::int32_t ScrollEnd();
    std::int32_t OnMouseButtonDown();
    std::int32_t OnMouseButtonPress();
    std::int32_t OnMouseButtonUp();

    // "viewCamera", "itemRoot", "items", "targetObject" (references); "haveExpendSlot",
    // "margin", "scrollSensitivity", "bounceBackSpeed", "bounceBackRate",
    // "defaultDirection", "messageScrollBegin", "messageScroll", "messageScrollEnd".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    enum class Notice { Begin, Scroll, End };
    void Notify(Notice notice);
    // Ends a running snap where it was going, without its end notification.
    void CutSnapShort();
    bool HitsOwnCollider() const;
    engine::Vector3 PointerWorldPoint() const;
    engine::Camera& Camera() const;
    engine::Transform& Root() const;
    engine::Transform& Item(std::int32_t index) const;

    std::uint64_t snapGeneration_ = 0;
};

}  // namespace TivraModule
