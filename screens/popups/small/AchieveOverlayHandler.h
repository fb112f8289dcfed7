#pragma once
// "AchieveOverlay": the achievement banner. It slides down over whatever page is showing,
// stays three seconds, slides back and closes itself. Nothing in the game opens it; any
// caller may, with OverlayManager.Show.
#include <any>

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "navigation/pages/OverlayHandler.h"

namespace Screens {

class AchieveOverlayHandler : public Navlor::OverlayHandler {
  public:
    static constexpr const char* Name = "AchieveOverlay";
    // The tween id of the banner's sequence.
    static constexpr const char* TweenId = "AchieveOverlay";
    static constexpr float SlideSeconds = 0.3f;
    static constexpr float HoldSeconds = 3.0f;
    static constexpr float ShownY = -110.0f;

    engine::Ref<engine::RectTransform> achieve;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override {}
    void DoDataExchange() {}

    // Runs the banner from the top: down, hold, back, then StopAnimation.
    void ShowAnimation();
    void StopAnimation();
    void OnClickConnect();

    // "achieve": the banner's rect.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

}  // namespace Screens
