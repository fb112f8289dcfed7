#pragma once
// Interstitials placed in the game's flow. AdTransition wraps the page transition: when a page
// is left or entered and the ad manager allows an interstitial for that page's name and
// direction, the interstitial takes the place of that half of the wrapped transition.
// AdAnimation is the popup manager's global animation: when a popup opens or closes and an
// interstitial is allowed for its name, the interstitial takes the place of the popup's own
// animation. Paying users never get one. Each wait ends on every outcome, since the ad
// manager answers every show. Test mode adds a simulated ad: the "TEST AD" lock for 3 s.
// Main thread.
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
    // Test mode; nothing in the game turns it on.
    AdTransition& ShowTestAd();

    Navlor::IPageTransition* InternalTransition() const { return inner_.get(); }
    Navlor::IPageTransition* Inner() const { return inner_.get(); }

  private:
    std::shared_ptr<Navlor::IPageTransition> inner_;
    bool showTestAd_ = false;
};

class AdAnimation : public Navlor::IGlobalPopupAnimation {
  public:
    static constexpr float TestAdChance = 0.25f;

    bool CanAnimateIn(const std::string& popupName) override;
    bool CanAnimateOut(const std::string& popupName) override;
    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;
    // Test mode; nothing in the game turns it on.
    AdAnimation& ShowTestAd();

    // The popup of the latest question; the animation that follows takes no name.
    static const std::string& LastPopupName();

  private:
    bool CanShowAd(const std::string& popupName, bool isEnter);
    engine::Task<std::int32_t> ShowAd(bool isEnter);

    bool showTestAd_ = false;
};

}  // namespace Ads
