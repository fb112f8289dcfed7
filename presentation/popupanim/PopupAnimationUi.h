#pragma once
// A popup's slide-in and slide-out: the panel flies in from one screen length away with an
// elastic ease and settles where it was laid out, and flies out the same way; the popup
// stack awaits both. The optional background is switched on at the start of the show and
// off at the start of the close. A newer show or close kills the running one (by this
// component's instance number); a caller still waiting on the killed one is answered Fail.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupInterfaces.h"

namespace TivraModule {

class PopupAnimationUi : public engine::Behaviour, public Navlor::IPopupAnimation {
  public:
    // The direction of motion: a show UP comes from below, a close UP leaves upwards.
    enum class DIRECTION : std::int32_t { NONE = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4, RANDOM = 5 };

    static constexpr float timeAdjustment = 0.625f;

    PopupAnimationUi();

    // Measure, show, and answer Success at the first frame check after the show ended.
    engine::Task<std::int32_t> AnimationIn() override;
    // The close, with the place and screen size of the last show.
    engine::Task<std::int32_t> AnimationOut() override;

    void AnimateShow(std::function<void()> onComplete);
    void AnimateClose(std::function<void()> onComplete);

    // The main camera's viewport in screen pixels (width, height).
    engine::Vector2 GetScreenSize();
    // One of the four directions, at the screen height for up and down and the width for
    // left and right.
    engine::Vector3 GetRandomDestination();

    engine::RectTransform* Target() const { return target.Get(); }
    void SetTarget(engine::RectTransform* value) { target = value; }
    engine::GameObject* BG() const { return bg.Get(); }
    void SetBG(engine::GameObject* value) { bg = value; }
    DIRECTION ShowDirection() const { return showDirection; }
    void SetShowDirection(DIRECTION value) { showDirection = value; }
    DIRECTION CloseDirection() const { return closeDirection; }
    void SetCloseDirection(DIRECTION value) { closeDirection = value; }
    float ShowDuration() const { return showDuration; }
    void SetShowDuration(float value) { showDuration = value; }
    float CloseDuration() const { return closeDuration; }
    void SetCloseDuration(float value) { closeDuration = value; }
    engine::Ease ShowEase() const { return showEase; }
    void SetShowEase(engine::Ease value) { showEase = value; }
    engine::Ease CloseEase() const { return closeEase; }
    void SetCloseEase(engine::Ease value) { closeEase = value; }
    float AdjustedShowTime() const { return showDuration * timeAdjustment; }
    float AdjustedCloseTime() const { return closeDuration + closeDuration * timeAdjustment; }

    engine::Vector3 OriginalPos() const { return originalPos; }
    engine::Vector2 ScreenSizeTaken() const { return screenSize; }

    // "target" (RectTransform), "bg" (object), "showDirection", "closeDirection" (numbers),
    // "showDuration", "closeDuration", "showEase", "closeEase" (easing numbers).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    // One awaited show or close: ended by its completion, or superseded by a newer one.
    struct Wait {
        bool done = false;
        bool superseded = false;
    };

    engine::RectTransform* CheckedTarget() const;
    void SupersedeWait();
    engine::Task<std::int32_t> Await(std::shared_ptr<Wait> wait);
    // The show-end check: a panel still far from its place gets two more frames.
    void CheckShowEnd(const std::function<void()>& onComplete);

    engine::Ref<engine::RectTransform> target;
    engine::Ref<engine::GameObject> bg;
    DIRECTION showDirection = DIRECTION::DOWN;
    DIRECTION closeDirection = DIRECTION::UP;
    float showDuration = 0.7f;
    float closeDuration = 0.3f;
    engine::Ease showEase = engine::Ease::OutElastic;
    engine::Ease closeEase = engine::Ease::InElastic;
    std::array<engine::Vector3, 4> directions;
    engine::Vector3 originalPos{0, 0, 0};
    engine::Vector2 screenSize{0, 0};

    std::shared_ptr<Wait> pending_;
};

}  // namespace TivraModule
