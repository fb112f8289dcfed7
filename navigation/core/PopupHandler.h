#pragma once
// The base of every popup: a component on the popup's root that the popup stack shows,
// hides, orders in front and calls the hooks of. CanvasPopupHandler switches its
// canvases instead of its object.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SortingGroup.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class PopupHandler : public engine::Behaviour, public IPopupHandler {
  public:
    // One draw-order target: a canvas or a sorting group and its order when collected.
    class SortingObject {
      public:
        explicit SortingObject(engine::Canvas* canvas);
        explicit SortingObject(engine::SortingGroup* group);
        engine::Canvas* cv() const { return cv_.Get(); }
        engine::SortingGroup* sg() const { return sg_.Get(); }
        std::int32_t initialValue() const { return initialValue_; }
        // The target's order, or initialValue once the target is destroyed.
        std::function<std::int32_t()> GetSortingOrder;
        // Target = initialValue + order; nothing once destroyed.
        std::function<void(std::int32_t)> AddSortingOrder;
        std::function<void()> ResetSortingOrder;

      private:
        engine::Ref<engine::Canvas> cv_;
        engine::Ref<engine::SortingGroup> sg_;
        std::int32_t initialValue_ = 0;
    };

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnEscape() override;

    std::int32_t Show() final;
    std::int32_t Hide() final;
    bool IsActivePopup() final;
    std::string GetName() final;
    std::string GetName() const final;
    std::int32_t GetSortingOrder() final;
    std::int32_t AddSortingOrder(std::int32_t order) final;
    std::int32_t ResetSortingOrder() final;
    IPopupAnimation* GetAnimation() final;

  protected:
    virtual void ShowPopup();
    virtual void HidePopup();
    virtual bool IsActive();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    std::vector<SortingObject>& SortingObjects();
    void ApplyMainCamera();

    std::vector<SortingObject> sortingObjects_;
    bool sortingCollected_ = false;
    IPopupAnimation* animation_ = nullptr;
    engine::Ref<engine::Object> animationOwner_;
    engine::EventToken sceneLoadedToken_ = 0;
    bool subscribed_ = false;
    double cameraDelay_ = -1;
};

class CanvasPopupHandler : public PopupHandler {
  public:
    const std::vector<engine::Ref<engine::Canvas>>& canvases() const { return canvases_; }

  protected:
    void Awake() override;
    void ShowPopup() override;
    void HidePopup() override;
    bool IsActive() override;

  private:
    std::vector<engine::Ref<engine::Canvas>> canvases_;
};

}  // namespace Navlor
