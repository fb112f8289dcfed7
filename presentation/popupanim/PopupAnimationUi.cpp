/*
 * Slides a popup panel in or out and lets the caller await the end. AnimationIn stores the panel's
 * resting place and the screen size, starts AnimateShow and then polls a shared Wait each frame
 * until the sequence's last callback marks it done. AnimationOut does the same through
 * AnimateClose but measures nothing, so it relies on the values of an earlier AnimationIn.
 * Starting either one kills the tween with the same id and supersedes the previous Wait, whose
 * caller then gets Fail.
 */
#include "presentation/popupanim/PopupAnimationUi.h"

#include <utility>

#include "engine/core/Random.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"

namespace TivraModule {

// The order matters: GetRandomDestination takes the first two as vertical and the last two as
// horizontal.
PopupAnimationUi::PopupAnimationUi()
    : directions{engine::Vector3{0, 1, 0}, engine::Vector3{0, -1, 0}, engine::Vector3{-1, 0, 0},
                 engine::Vector3{1, 0, 0}} {}

engine::RectTransform* PopupAnimationUi::CheckedTarget() const {
    engine::RectTransform* panel = target.Get();
    if (panel == nullptr) throw NullReferenceException("PopupAnimationUi.target is null");
    return panel;
}

engine::Vector2 PopupAnimationUi::GetScreenSize() {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) throw NullReferenceException("Camera.main is null");
    const float near = camera->nearClipPlane();
    // Viewport corners run from 0 to 1, and their difference is the camera's own area even if it
    // does not start at 0: (0, 100) and (1080, 2020) give 1080 by 1920.
    const engine::Vector3 low = camera->ViewportToScreenPoint({0, 0, near});
    const engine::Vector3 high = camera->ViewportToScreenPoint({1, 1, near});
    return engine::Vector2{high.x - low.x, high.y - low.y};
}

engine::Vector3 PopupAnimationUi::GetRandomDestination() {
    const int i = engine::Random::Range(0, 4);
    if (i < 0 || i > 3) return engine::Vector3{0, 0, 0};
    // Vertical moves span the height and horizontal ones the width, so on a 1080 by 1920 screen
    // index 2 gives (-1080, 0, 0).
    const float length = i < 2 ? screenSize.y : screenSize.x;
    const engine::Vector3 d = directions[static_cast<std::size_t>(i)];
    return engine::Vector3{d.x * length, d.y * length, d.z * length};
}

void PopupAnimationUi::SupersedeWait() {
    // The waiting coroutine holds its own pointer to the Wait, so it still sees the mark after the
    // reset. A finished one is left unmarked.
    if (pending_ != nullptr && !pending_->done) pending_->superseded = true;
    pending_.reset();
}

void PopupAnimationUi::CheckShowEnd(const std::function<void()>& onComplete) {
    engine::RectTransform* panel = target.Get();
    float d = 0;
    // If the panel is gone the distance stays 0 and onComplete runs at once.
    if (panel != nullptr) {
        const engine::Vector2 at = panel->anchoredPosition();
        d = engine::Vector2::Distance(at, engine::Vector2{originalPos.x, originalPos.y});
    }
    // The limit is a tenth of the screen diagonal: 600 by 800 has a diagonal of 1000, so up to 100
    // units off still counts as arrived. Beyond that the callback is only delayed; the place is
    // not checked again.
    if (d > 0.1f * screenSize.magnitude()) {
        TivraLogger::Log("FIXME : PopupAnimation Wait 2 frame\n");
        if (onComplete) TaskManager::DoNextFrame(onComplete, 2);
        return;
    }
    if (onComplete) onComplete();
}

void PopupAnimationUi::AnimateShow(std::function<void()> onComplete) {
    SupersedeWait();
    if (engine::GameObject* background = bg.Get()) background->SetActive(true);
    const int id = GetInstanceID();
    // Show and close share the instance id, so each stops the other, and AnimationIn can ask
    // whether either is still running.
    engine::Tweens::Kill(id);
    engine::RectTransform* panel = CheckedTarget();
    // An earlier close may have left the panel away from its place. It is put back before the
    // slide is created, because the From tween ends there.
    panel->SetAnchoredPosition({originalPos.x, originalPos.y});
    engine::Sequence sequence = engine::Tweens::CreateSequence();
    sequence.SetId(id);
    const float h = screenSize.y;
    bool moves = true;
    engine::Vector3 offset{0, 0, 0};
    // The offset is where the panel starts, so it lies opposite to the direction of travel: UP
    // with a height of 1920 starts 1920 below and moves up.
    switch (showDirection) {
        case DIRECTION::UP:
            offset = {0, -h, 0};
            break;
        case DIRECTION::DOWN:
            offset = {0, h, 0};
            break;
        case DIRECTION::LEFT:
            offset = {h, 0, 0};
            break;
        case DIRECTION::RIGHT:
            offset = {-h, 0, 0};
            break;
        case DIRECTION::RANDOM:
            offset = GetRandomDestination();
            break;
        default:
            // A value outside the enum, possible because ReadProperties casts a plain integer,
            // skips the slide; the callback below still runs, so the caller is not left waiting.
            moves = false;
            break;
    }
    if (moves) {
        engine::Tween slide = engine::Tweens::AnchorPos(
            panel, engine::Vector2{originalPos.x + offset.x, originalPos.y + offset.y}, showDuration);
        slide.From().SetEase(showEase, 0.8f, AdjustedShowTime());
        sequence.Append(slide);
    }
    // The component may be destroyed before the callback runs, so it is reached through a Ref. In
    // that case onComplete is dropped and Await ends through its own check.
    engine::Ref<PopupAnimationUi> self = this;
    sequence.AppendCallback([self, onComplete = std::move(onComplete)] {
        if (PopupAnimationUi* me = self.Get()) me->CheckShowEnd(onComplete);
    });
    sequence.Play();
}

void PopupAnimationUi::AnimateClose(std::function<void()> onComplete) {
    SupersedeWait();
    // The background goes at the start of the close, not after the slide.
    if (engine::GameObject* background = bg.Get()) background->SetActive(false);
    const int id = GetInstanceID();
    engine::Tweens::Kill(id);
    // Unlike AnimateShow, the panel is not moved first, so a close that interrupts a show
    // continues from where the panel is.
    engine::RectTransform* panel = CheckedTarget();
    engine::Sequence sequence = engine::Tweens::CreateSequence();
    sequence.SetId(id);
    const float h = screenSize.y;
    bool moves = true;
    engine::Vector3 offset{0, 0, 0};
    // Here the offset is the destination, so the signs are the reverse of those in AnimateShow: UP
    // ends above the resting place.
    switch (closeDirection) {
        case DIRECTION::UP:
            offset = {0, h, 0};
            break;
        case DIRECTION::DOWN:
            offset = {0, -h, 0};
            break;
        case DIRECTION::LEFT:
            offset = {-h, 0, 0};
            break;
        case DIRECTION::RIGHT:
            offset = {h, 0, 0};
            break;
        case DIRECTION::RANDOM:
            offset = GetRandomDestination();
            break;
        default:
            moves = false;
            break;
    }
    if (moves) {
        engine::Tween slide = engine::Tweens::AnchorPos(
            panel, engine::Vector2{originalPos.x + offset.x, originalPos.y + offset.y}, closeDuration);
        slide.SetEase(closeEase, 0.8f, AdjustedCloseTime());
        sequence.Append(slide);
    }
    // Needs no Ref, since it touches nothing of the component.
    sequence.AppendCallback([onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
    sequence.Play();
}

engine::Task<std::int32_t> PopupAnimationUi::Await(std::shared_ptr<Wait> wait) {
    // The component can disappear while this coroutine is suspended, so the loop tests the Ref and
    // does not touch members. Since done is tested first, a finished animation reports Success
    // even if the component is gone by then.
    engine::Ref<PopupAnimationUi> self = this;
    while (!wait->done) {
        // A killed show or close never completes: its waiter is let go.
        if (wait->superseded || self.Get() == nullptr) co_return TivraConstants::Fail;
        co_await engine::NextFrame();
    }
    co_return TivraConstants::Success;
}

engine::Task<std::int32_t> PopupAnimationUi::AnimationIn() {
    // A coroutine, so a missing panel or camera reaches the awaiting caller as its failure.
    engine::RectTransform* panel = CheckedTarget();
    // Mid-flight the panel is not at its laid-out place: the last show's place stands.
    if (!engine::Tweens::IsTweening(GetInstanceID())) {
        const engine::Vector2 at = panel->anchoredPosition();
        originalPos = engine::Vector3{at.x, at.y, 0};
    }
    // Must precede AnimateShow, which takes its offsets from it; CheckShowEnd uses it too.
    // Measuring on each show picks up a changed screen size.
    screenSize = GetScreenSize();
    auto wait = std::make_shared<Wait>();
    AnimateShow([wait] { wait->done = true; });
    // Set only after AnimateShow, whose SupersedeWait would otherwise mark this new Wait and make
    // its caller fail at once.
    pending_ = wait;
    co_return co_await Await(std::move(wait));
}

engine::Task<std::int32_t> PopupAnimationUi::AnimationOut() {
    auto wait = std::make_shared<Wait>();
    AnimateClose([wait] { wait->done = true; });
    // Stored after AnimateClose for the same reason as in AnimationIn.
    pending_ = wait;
    co_return co_await Await(std::move(wait));
}

void PopupAnimationUi::ReadProperties(const engine::TemplateProperties& p) {
    // The target is read unconditionally and CheckedTarget throws if it is null, while the
    // background is optional and tested before use.
    target = p.GetReference<engine::RectTransform>("target");
    if (p.Has("bg")) bg = p.GetReference<engine::GameObject>("bg");
    // The current value is passed as the default, so an absent key leaves the field unchanged. The
    // same holds for the settings below.
    showDirection = static_cast<DIRECTION>(
        p.Get<std::int32_t>("showDirection", static_cast<std::int32_t>(showDirection)));
    closeDirection = static_cast<DIRECTION>(
        p.Get<std::int32_t>("closeDirection", static_cast<std::int32_t>(closeDirection)));
    showDuration = p.Get<float>("showDuration", showDuration);
    closeDuration = p.Get<float>("closeDuration", closeDuration);
    showEase =
        static_cast<engine::Ease>(p.Get<std::int32_t>("showEase", static_cast<std::int32_t>(showEase)));
    closeEase =
        static_cast<engine::Ease>(p.Get<std::int32_t>("closeEase", static_cast<std::int32_t>(closeEase)));
}

}  // namespace TivraModule
