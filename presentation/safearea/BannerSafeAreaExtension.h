#pragma once
// Keeps the safe area clear of the banner ad at the bottom or the top of the screen, and
// asks for a recomputation when the banner shows or hides.
#include "presentation/safearea/AbstractSafeAreaExtension.h"

namespace TivraModule {

class BannerSafeAreaExtension : public AbstractSafeAreaExtension {
  public:
    bool topBanner = false;
    bool bottomBanner = false;
    // A test switch: in the editor the banner counts as visible; in and out of the
    // editor its height is 10 % of the screen height.
    bool fakeBanner = false;

    bool NeedUpdate() override;
    std::int32_t ChangeSafeAreaInPixel(engine::Rect& safeArea) override;
    std::int32_t ChangeSafeAreaInRatio(engine::Rect& safeArea) override;

    bool updatedBannerState() const { return updatedBannerState_; }

    // "topBanner", "bottomBanner", "fakeBanner".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    virtual bool IsBannerActive();

  private:
    bool updatedBannerState_ = false;
};

// The ad manager exists, runs, has a banner unit and shows it.
bool IsAdBannerShown();

}  // namespace TivraModule
