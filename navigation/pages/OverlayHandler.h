#pragma once
// The base of every overlay: a named panel shown above the page outside the popup stack
// (no sorting, animation, lock or back key). Its hooks are empty here.
#include <any>

#include "engine/core/Component.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class OverlayHandler : public engine::Behaviour, public IHandler {
  public:
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
};

}  // namespace Navlor
