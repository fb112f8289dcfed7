/*
 * Shifts the anchors of bars at the bottom and top of the screen, in fractions of the screen
 * height. BottomSafeArea computes its lower anchor afresh from the banner or the inset, so Refresh
 * can run on each enable without drifting. TopSafeArea subtracts from the anchors it finds, so a
 * second run would shift the bar again; it therefore works in Awake.
 */
#include "presentation/safearea/BottomSafeArea.h"

#include "ads/AdManager.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "presentation/safearea/BannerSafeAreaExtension.h"

namespace TivraModule {
namespace {

// A template because each bar class has its own Type enum; an unknown name is reported and the
// current value kept.
template <typename Type>
Type ReadType(const engine::TemplateProperties& p, Type current) {
    if (!p.Has("type")) return current;
    std::string t = p.GetString("type");
    if (t == "Move") return Type::Move;
    if (t == "Expand") return Type::Expand;
    p.ReportError("type", "is neither Move nor Expand");
    return current;
}

}  // namespace

bool BottomSafeArea::IsBannerActive() {
    return IsAdBannerShown();
}

void BottomSafeArea::Refresh() {
    TIVRA_GUARD_ZERO(Game) {
        auto* rect = dynamic_cast<engine::RectTransform*>(transform());
        if (rect == nullptr) return;
        const int screenHeight = engine::Screen::height();
        if (screenHeight <= 0) return;
        const float h = static_cast<float>(screenHeight);
        // On a 2000-pixel screen a 200-pixel banner gives 0.1; without a banner an inset of 100
        // gives 0.05, halved to 0.025.
        float y = IsBannerActive() ? static_cast<float>(Ads::AdManager::GetBannerHeightInPixel()) / h
                                   : engine::Screen::safeArea().y / h * 0.5f;
        engine::Vector2 min = rect->anchorMin();
        engine::Vector2 max = rect->anchorMax();
        min.y = y;
        if (type == Type::Move) max.y = y + rect->sizeDelta().y / h;
        rect->SetAnchors(min, max);
    };
}

void BottomSafeArea::ReadProperties(const engine::TemplateProperties& p) {
    type = ReadType(p, type);
}

void TopSafeArea::Awake() {
    TIVRA_GUARD_ZERO(Game) {
        auto* rect = dynamic_cast<engine::RectTransform*>(transform());
        if (rect == nullptr) return;
        const int screenHeight = engine::Screen::height();
        if (screenHeight <= 0) return;
        const float h = static_cast<float>(screenHeight);
        engine::ScreenRect s = engine::Screen::safeArea();
        // With h = 2000 and a safe area of y = 100 and height = 1800, the top inset is 100 and d
        // is 0.025.
        float d = (h - (s.y + s.height)) / h * 0.5f;
        engine::Vector2 min = rect->anchorMin();
        engine::Vector2 max = rect->anchorMax();
        min.y -= d;
        if (type == Type::Move) max.y -= d;
        rect->SetAnchors(min, max);
    };
}

void TopSafeArea::ReadProperties(const engine::TemplateProperties& p) {
    type = ReadType(p, type);
}

}  // namespace TivraModule
