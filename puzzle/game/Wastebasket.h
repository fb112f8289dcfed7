#pragma once
// The wastebasket view beside the block tray: a lid that opens while a block hovers over it
// and closes (with the "bin" sound) when the block is thrown or leaves, an idle bounce of
// the basket picture, and the price message next to it. The controller asks it whether a
// screen point lies over it.
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace Puzzle::View {

class Wastebasket : public engine::Behaviour {
  public:
    static constexpr const char* OpenState = "WasteBasketAnim_Open";
    static constexpr const char* CloseState = "WasteBasketAnim_Close";

    void AnimateOpen();
    void AnimateClose(bool isPlaySound);
    // One bounce of the basket picture, 50 units up over 1 s; an invalid tween without one.
    engine::Tween TongTong();
    void ShowMessage(bool isShow);
    bool IsShowMessage() const;
    // The current state has not reached its end yet.
    bool IsPlaying() const;
    // The current animation state's name ("" without an animator).
    std::string CurrentState() const;
    // Whether the screen point (pixels, y from the bottom) lies inside the basket's
    // rectangle as the main camera sees it.
    bool ContainsScreenPoint(engine::Vector2 screenPoint) const;
    // The basket's rectangle centre on the screen (what a drag aims at in tests).
    engine::Vector2 ScreenCentre() const;

    // The two states, closed first, with the triggers "open" and "close"; used when the
    // template gives the animator no controller of its own.
    static std::shared_ptr<const engine::AnimatorController> DefaultController();

    // Template references: "animator", "trashImage", "trashItemMessage".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> trashImage;
    engine::Ref<engine::GameObject> trashItemMessage;

  protected:
    void Awake() override;

  private:
    void EnsureController();
};

}  // namespace Puzzle::View
