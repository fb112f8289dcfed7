#pragma once
// What pages, popups and overlays offer the navigation: the four lifecycle hooks, the
// popup's own operations, and the opening and closing animations.
#include <any>
#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"
#include "navigation/core/EscapeButtonHandler.h"

namespace Navlor {

class IHandler {
  public:
    virtual ~IHandler() = default;
    virtual void OnWillEnter(const std::any& param) = 0;
    virtual void OnDidEnter(const std::any& param) = 0;
    virtual void OnWillLeave() = 0;
    virtual void OnDidLeave() = 0;
};

class IPopupAnimation {
  public:
    virtual ~IPopupAnimation() = default;
    // Complete with Success, or Fail after a caught failure, once the animation ended.
    virtual engine::Task<std::int32_t> AnimationIn() = 0;
    virtual engine::Task<std::int32_t> AnimationOut() = 0;
};

// An application-wide animation that takes over for the popups it chooses by name.
class IGlobalPopupAnimation : public IPopupAnimation {
  public:
    virtual bool CanAnimateIn(const std::string& popupName) = 0;
    virtual bool CanAnimateOut(const std::string& popupName) = 0;
};

class IPopupHandler : public IHandler, public IEscapeListener {
  public:
    virtual std::int32_t Show() = 0;
    virtual std::int32_t Hide() = 0;
    virtual std::string GetName() = 0;
    virtual bool IsActivePopup() = 0;
    virtual std::int32_t GetSortingOrder() = 0;
    virtual std::int32_t AddSortingOrder(std::int32_t order) = 0;
    virtual std::int32_t ResetSortingOrder() = 0;
    virtual IPopupAnimation* GetAnimation() = 0;
};

}  // namespace Navlor
