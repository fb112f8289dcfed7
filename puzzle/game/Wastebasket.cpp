/*
 * Drives a lid animator between two named states and answers hit tests in screen space. Opening
 * and closing follow one sequence: leave without an animator, supply a controller if it has none,
 * compare the current state on layer 0 with the wanted one, then set a trigger. The hit test and
 * the centre calculation share one camera lookup, so a point from one can be fed to the other. The
 * three references come from the template and may be empty, so the methods test them before use.
 */
#include "puzzle/game/Wastebasket.h"

#include "engine/core/TemplateProperties.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "presentation/sound/KVSoundHelper.h"
#include "presentation/ui/SceneObjectExt2Ui.h"

namespace Puzzle::View {

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

// The state names here must match OpenState and CloseState, which the lid methods compare against.
// Neither clip loops, so a state can reach its end and IsPlaying can turn false. Each clip starts
// at the angle where the other stops, 20 for closed to 0 and back.
constexpr const char* kDefaultController = R"({"layers": [{"name": "Base",
  "defaultState": "WasteBasketAnim_Close",
  "states": [
    {"name": "WasteBasketAnim_Close", "clip": {"frameRate": 60, "length": 12, "loop": false,
      "curves": [{"path": "", "property": "localEulerAngles.z", "keys": [[0, 20], [12, 0]]}]}},
    {"name": "WasteBasketAnim_Open", "clip": {"frameRate": 60, "length": 12, "loop": false,
      "curves": [{"path": "", "property": "localEulerAngles.z", "keys": [[0, 0], [12, 20]]}]}}],
  "transitions": [
    {"from": "Any", "to": "WasteBasketAnim_Open", "trigger": "open"},
    {"from": "Any", "to": "WasteBasketAnim_Close", "trigger": "close"}]}]})";

// The camera a canvas is seen through: none for an overlay canvas.
const engine::Camera* CameraFor(const engine::Component& component) {
    auto* canvas = component.GetComponentInParent<engine::Canvas>(true);
    // A nested canvas is swapped for its root before the render mode and camera are read.
    if (canvas != nullptr) canvas = canvas->rootCanvas();
    if (canvas == nullptr || canvas->renderMode() == engine::RenderMode::ScreenSpaceOverlay) return nullptr;
    if (canvas->worldCamera() != nullptr) return canvas->worldCamera();
    // A canvas that has no camera of its own falls back to the main one.
    return engine::Camera::main();
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> Wastebasket::DefaultController() {
    // Parsed on the first call and then shared by the baskets that need it; the const type keeps
    // one basket from changing it for another.
    static std::shared_ptr<const engine::AnimatorController> controller =
        engine::AnimatorController::Parse("WasteBasketAnim", kDefaultController);
    return controller;
}

void Wastebasket::Awake() {
    GuardRun(GuardStyle::Game, "Wastebasket.Awake", [&] { EnsureController(); });
}

void Wastebasket::EnsureController() {
    // A controller given by the template is kept.
    if (animator && !animator->controller()) animator->SetController(DefaultController());
}

void Wastebasket::AnimateOpen() {
    GuardRun(GuardStyle::Game, "AnimateOpen", [&] {
        if (!animator) return;
        EnsureController();
        // The transition to the open state is declared from Any, so this test is what makes a
        // second call on an open lid do nothing.
        if (animator->GetCurrentAnimatorStateInfo(0).IsName(OpenState)) return;
        animator->SetTrigger("open");
    });
}

void Wastebasket::AnimateClose(bool isPlaySound) {
    GuardRun(GuardStyle::Game, "AnimateClose", [&] {
        if (!animator) return;
        EnsureController();
        if (animator->GetCurrentAnimatorStateInfo(0).IsName(CloseState)) return;
        // Played after the state test, so closing a lid that is already closed stays silent even
        // when a sound is asked for.
        if (isPlaySound) TivraModule::KVSoundHelper::PlayOnce("bin", 1.0f, false, 1.0f);
        animator->SetTrigger("close");
    });
}

engine::Tween Wastebasket::TongTong() {
    return GuardRun(GuardStyle::Game, "TongTong", engine::Tween(), [&] {
        if (!trashImage) return engine::Tween();
        return TivraModule::SceneObjectExt2Ui::Bounce(trashImage.Get(), 50.0f, 1, 1.0f);
    });
}

void Wastebasket::ShowMessage(bool isShow) {
    GuardRun(GuardStyle::Game, "ShowMessage", [&] {
        if (trashItemMessage) trashItemMessage->SetActive(isShow);
    });
}

bool Wastebasket::IsShowMessage() const {
    return trashItemMessage && trashItemMessage->activeSelf();
}

bool Wastebasket::IsPlaying() const {
    // normalizedTime is the fraction of the clip played: 0.5 halfway reads as playing, 1.0 at the
    // end does not.
    return animator && animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0;
}

std::string Wastebasket::CurrentState() const {
    return animator ? animator->GetCurrentStateName(0) : std::string();
}

bool Wastebasket::ContainsScreenPoint(engine::Vector2 screenPoint) const {
    // A basket on a plain transform has no rectangle, so no point counts as inside it.
    auto* rect = dynamic_cast<const engine::RectTransform*>(transform());
    if (rect == nullptr) return false;
    return engine::RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, CameraFor(*this));
}

engine::Vector2 Wastebasket::ScreenCentre() const {
    auto* rect = dynamic_cast<const engine::RectTransform*>(transform());
    if (rect == nullptr) return {};
    auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 are diagonal opposites, so their average is the middle even of a rotated
    // rectangle: (0, 0) and (4, 2) give (2, 1).
    engine::Vector3 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2,
                           (corners[0].z + corners[2].z) / 2};
    return engine::RectTransformUtility::WorldToScreenPoint(CameraFor(*this), centre);
}

void Wastebasket::ReadProperties(const engine::TemplateProperties& properties) {
    animator = properties.GetReference<engine::Animator>("animator");
    trashImage = properties.GetReference<engine::GameObject>("trashImage");
    trashItemMessage = properties.GetReference<engine::GameObject>("trashItemMessage");
}

}  // namespace Puzzle::View
