#pragma once
// The ad-aware page transition and popup animation. Until the ads subsystem lands neither
// shows an interstitial: the transition runs its inner one, and the animation takes over no
// popup, so popups keep their own animations.
#include <cstdint>
#include <memory>
#include <string>

#include "navigation/core/PopupInterfaces.h"
#include "navigation/pages/PageInterfaces.h"

namespace Ads {

class AdTransition : public Navlor::IPageTransition {
  public:
    explicit AdTransition(std::shared_ptr<Navlor::IPageTransition> inner);

    engine::Task<std::int32_t> TransitionIn(Navlor::IPageHandler* page) override;
    engine::Task<std::int32_t> TransitionOut(Navlor::IPageHandler* outPage) override;

    Navlor::IPageTransition* Inner() const { return inner_.get(); }

  private:
    std::shared_ptr<Navlor::IPageTransition> inner_;
};

class AdAnimation : public Navlor::IGlobalPopupAnimation {
  public:
    bool CanAnimateIn(const std::string& popupName) override;
    bool CanAnimateOut(const std::string& popupName) override;
    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;
};

}  // namespace Ads
