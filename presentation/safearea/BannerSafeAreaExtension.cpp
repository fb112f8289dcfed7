/*
 * Cuts the banner's strip out of the safe area while a banner is visible. The owning
 * ExtensibleSafeArea polls NeedUpdate, and a true answer leads to ChangeSafeAreaInPixel, which
 * stores the banner state that NeedUpdate compares with. Banner heights are screen pixels, so all
 * the work is done in the pixel pass and the ratio pass changes nothing.
 */
#include "presentation/safearea/BannerSafeAreaExtension.h"

#include "ads/AdManager.h"
#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/safearea/SafeAreaRect.h"

namespace TivraModule {

bool IsAdBannerShown() {
    Ads::IAdManager* manager = Ads::AdManager::Instance();
    if (manager == nullptr || !manager->Running()) return false;
    Ads::IBanner* banner = manager->BannerInst();
    return banner != nullptr && banner->IsVisible();
}

bool BannerSafeAreaExtension::IsBannerActive() {
    if (engine::Application::isEditor() && fakeBanner) return true;
    return IsAdBannerShown();
}

bool BannerSafeAreaExtension::NeedUpdate() {
    // Only compares: ChangeSafeAreaInPixel stores the state, so the answer stays true until a
    // recomputation has run.
    return TIVRA_GUARD_ZERO(Game) {
        return IsBannerActive() != updatedBannerState_;
    };
}

std::int32_t BannerSafeAreaExtension::ChangeSafeAreaInPixel(engine::Rect& safeArea) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        updatedBannerState_ = IsBannerActive();
        if (!updatedBannerState_) return TivraConstants::Success;
        const int screenHeight = engine::Screen::height();
        float h = static_cast<float>(Ads::AdManager::GetBannerHeightInPixel());
        if (fakeBanner)
            h = static_cast<float>(static_cast<std::int32_t>(static_cast<float>(screenHeight) * 0.1f));
        // The edge is set to h measured from the screen bottom, not added to the inset: with an
        // inset of 100 and a banner of 200, y becomes 200 and the height shrinks by 100.
        if (bottomBanner) SafeAreaRect::SetYMin(safeArea, h);
        // A top banner covers the top h pixels of the screen.
        if (topBanner) SafeAreaRect::SetYMax(safeArea, static_cast<float>(screenHeight) - h);
        return TivraConstants::Success;
    };
}

std::int32_t BannerSafeAreaExtension::ChangeSafeAreaInRatio(engine::Rect&) {
    return TivraConstants::Success;
}

void BannerSafeAreaExtension::ReadProperties(const engine::TemplateProperties& p) {
    topBanner = p.Get<bool>("topBanner", topBanner);
    bottomBanner = p.Get<bool>("bottomBanner", bottomBanner);
    fakeBanner = p.Get<bool>("fakeBanner", fakeBanner);
}

}  // namespace TivraModule
