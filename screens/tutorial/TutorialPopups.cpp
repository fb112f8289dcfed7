/*
 * Runs the three tutorial popups from opening to closing. The two board popups prepare their
 * tutorial controller on enter, in a fixed order, and hook themselves to a message or event that
 * they drop again on leave. The clear popup shows the falling crown and, when told to, the reward;
 * closing it also takes down the classic tutorial popup. Enter, leave, click and escape handlers
 * run their bodies inside GuardRun, tagged with their own names.
 */
#include "screens/tutorial/TutorialPopups.h"

#include <string>

#include "engine/core/TemplateProperties.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"

namespace Screens {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Closing goes by name, so it also works on a popup the caller holds no pointer to, as when the
// clear popup closes the classic one.
void Close(const char* popupName) {
    Navlor::PopupManager::CloseByName(popupName, std::any(), true);
}

// Turns a missing template reference into an exception that names the field, instead of a null
// dereference.
engine::Vector3 WorldPoint(const engine::Ref<engine::Transform>& point, const char* field) {
    if (!point) throw TivraModule::NullReferenceException(field);
    return point->position();
}

}  // namespace

// --- "TutorialPopup" ---

void TutorialPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // The strings are the property keys used in the popup's template, so a rename has to be made
    // in both places.
    limitPosition = properties.GetReference<engine::Transform>("limitPosition");
    tutorialManager = properties.GetReference<Flow::TutorialManager>("tutorialManager");
}

void TutorialPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    TivraModule::Assertion::Check(static_cast<bool>(tutorialManager), "TutorialPopupHandler.tutorialManager");
}

bool TutorialPopupHandler::IsFirstClassicTutorial() {
    const auto& classic = Puzzle::GameData::BlockNormalMode();
    if (!classic) {
        // Nothing loaded yet counts as a fresh install: nothing has been solved.
        TivraModule::TivraLogger::LogWarning("TutorialPopupHandler: no classic block data; first tutorial");
        return true;
    }
    return classic->tutorialCount < 1;
}

void TutorialPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "TutorialPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // Read before the board is laid: laying it makes classic the current saved mode.
        const bool isFirst = IsFirstClassicTutorial();
        Flow::TutorialManager* tutorial = tutorialManager.Get();
        if (tutorial == nullptr)
            throw TivraModule::NullReferenceException("TutorialPopupHandler.tutorialManager");
        tutorial->InitTutorial();
        // Set before NewGameForTutorial, which lays the board.
        tutorial->BOARD_SIZE = {3, 1};
        tutorial->NewGameForTutorial();
        tutorial->SetTutoLimitPosition(WorldPoint(limitPosition, "TutorialPopupHandler.limitPosition"));
        tutorial->isFirst = isFirst;
        // The popup is the owner of this subscription, which is how OnWillLeave can drop it with
        // UnsubscribeAll. The callback holds a bare this, so it must not outlive the popup.
        Flow::MessageManager::Subscribe(Flow::MessageKey::OnClickRotate, engine::Ref<engine::Object>(this),
                                        [this](const std::any&) { OnClickRotate(); });
    });
}

void TutorialPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "TutorialPopupHandler.OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        Flow::MessageManager::UnsubscribeAll(this);
    });
}

void TutorialPopupHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "TutorialPopupHandler.OnEscape", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        Close(Name);
    });
}

void TutorialPopupHandler::OnClickRotate() {
    GuardRun(GuardStyle::Game, "TutorialPopupHandler.OnClickRotate", [&] {
        if (!tutorialManager)
            throw TivraModule::NullReferenceException("TutorialPopupHandler.tutorialManager");
        tutorialManager->RotateBlock();
    });
}

// --- "BombTutorialPopup" ---

void BombTutorialPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    tutorialManager = properties.GetReference<Flow::BombTutorialManager>("tutorialManager");
    closeTap = properties.GetReference<engine::GameObject>("closeTap");
    closeMask = properties.GetReference<engine::Transform>("closeMask");
    x3 = properties.GetReference<engine::Transform>("x3");
    limitPosition = properties.GetReference<engine::Transform>("limitPosition");
}

void BombTutorialPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    // Without closeTap no click is bound and Awake still completes; its absence throws in
    // OnWillEnter.
    if (closeTap)
        Kit::ScreenKit::BindClick(closeTap.Get(), "BombTutorialPopupHandler", closeTap->GetName(),
                                  [this] { OnClickCloseTap(); });
}

// Listening ends here as well, in case the popup goes without OnWillLeave having run; the event
// would otherwise keep a callback with a dead this.
void BombTutorialPopupHandler::OnDestroy() {
    StopListening();
    CanvasPopupHandler::OnDestroy();
}

// Can be called repeatedly: listening_ lets only the first call after an Add go on to Remove. If
// the controller is already gone there is nothing to remove from, and just the flag is cleared.
void BombTutorialPopupHandler::StopListening() {
    if (!listening_) return;
    listening_ = false;
    if (tutorialManager) tutorialManager->OnCompleteTutorial.Remove(completed_);
}

void BombTutorialPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "BombTutorialPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        TivraModule::Assertion::Check(static_cast<bool>(tutorialManager), "");
        TivraModule::Assertion::Check(static_cast<bool>(closeTap), "");
        Flow::BombTutorialManager* tutorial = tutorialManager.Get();
        if (tutorial == nullptr)
            throw TivraModule::NullReferenceException("BombTutorialPopupHandler.tutorialManager");
        // completed_ has room for one token, so an earlier registration is dropped first. Entering
        // twice in a row would otherwise leave a callback that could no longer be removed, and the
        // handler would run twice.
        StopListening();
        completed_ =
            tutorial->OnCompleteTutorial.Add([this](engine::Vector3 at) { OnCompletedTutorial(at); });
        listening_ = true;
        // Size first and InitTutorial second, the reverse of the classic popup; in both, the size
        // is set before NewGameForTutorial.
        tutorial->BOARD_SIZE = {4, 4};
        tutorial->InitTutorial();
        tutorial->NewGameForTutorial();
        tutorial->SetTutoLimitPosition(WorldPoint(limitPosition, "BombTutorialPopupHandler.limitPosition"));
        if (!closeTap) throw TivraModule::NullReferenceException("BombTutorialPopupHandler.closeTap");
        // Hidden anew on each opening, until OnCompletedTutorial brings it back.
        closeTap->SetActive(false);
    });
}

void BombTutorialPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "BombTutorialPopupHandler.OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        StopListening();
    });
}

void BombTutorialPopupHandler::OnCompletedTutorial(engine::Vector3 position) {
    GuardRun(GuardStyle::Game, "BombTutorialPopupHandler.OnCompletedTutorial", [&] {
        // All three references are tested before anything moves, so a missing one leaves the popup
        // as it was.
        if (!closeMask) throw TivraModule::NullReferenceException("BombTutorialPopupHandler.closeMask");
        if (!x3) throw TivraModule::NullReferenceException("BombTutorialPopupHandler.x3");
        if (!closeTap) throw TivraModule::NullReferenceException("BombTutorialPopupHandler.closeTap");
        closeMask->SetPosition(position);
        x3->SetPosition(position);
        closeTap->SetActive(true);
    });
}

void BombTutorialPopupHandler::OnClickCloseTap() {
    GuardRun(GuardStyle::Game, "BombTutorialPopupHandler.OnClickCloseTap", [&] { Close(Name); });
}

void BombTutorialPopupHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "BombTutorialPopupHandler.OnEscape", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        Close(Name);
    });
}

// --- "TutorialClearPopup" ---

void TutorialClearPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    crown = properties.GetReference<engine::RectTransform>("crown");
    coloredPaper = properties.GetReference<engine::GameObject>("coloredPaper");
    reward = properties.GetReference<engine::GameObject>("reward");
}

void TutorialClearPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    TivraModule::Assertion::Check(static_cast<bool>(coloredPaper), "TutorialClearPopupHandler.coloredPaper");
    TivraModule::Assertion::Check(static_cast<bool>(crown), "TutorialClearPopupHandler.crown");
    TivraModule::Assertion::Check(static_cast<bool>(reward), "TutorialClearPopupHandler.reward");
    Kit::ScreenKit::BindClick(gameObject(), "TutorialClearPopupHandler", "PlayButton",
                              [this] { OnClickPlayGame(); });
}

void TutorialClearPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        TivraModule::Assertion::Check(param.has_value(), "");
        // The pointer form of any_cast gives null for an empty any and for a type other than
        // exactly bool, so an int 1 is refused with the ArgumentException and not converted.
        const bool* isFirst = std::any_cast<bool>(&param);
        if (isFirst == nullptr)
            throw TivraModule::ArgumentException(
                "TutorialClearPopupHandler.OnWillEnter: the parameter is not a bool", "param");
        if (!reward) throw TivraModule::NullReferenceException("TutorialClearPopupHandler.reward");
        reward->SetActive(*isFirst);
        TivraModule::KVSoundHelper::Play("giftbox_reward", false, 1.0f);
        AnimateCrown();
        if (!coloredPaper)
            throw TivraModule::NullReferenceException("TutorialClearPopupHandler.coloredPaper");
        coloredPaper->SetActive(true);
    });
}

void TutorialClearPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        // Leaving tolerates a missing coloredPaper, where entering throws.
        if (coloredPaper) coloredPaper->SetActive(false);
    });
}

void TutorialClearPopupHandler::AnimateCrown() {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.AnimateCrown", [&] {
        engine::RectTransform* target = crown.Get();
        if (target == nullptr) throw TivraModule::NullReferenceException("TutorialClearPopupHandler.crown");
        // The resting place is read before the crown is lifted, because it is the tween's target:
        // with rest at y 120 the crown starts at 420 and ends at 120.
        const engine::Vector2 rest = target->anchoredPosition();
        target->SetAnchoredPosition({rest.x, rest.y + kCrownRise});
        target->gameObject()->SetActive(true);
        // The id ties the sequence to this crown, so that Complete can reach an earlier drop of
        // the same crown.
        const int id = target->GetInstanceID();
        engine::Tweens::Complete(id);
        // The sequence lasts 0.8 s: the move is inserted at 0.3 and takes 0.5.
        engine::Tweens::CreateSequence()
            .SetId(id)
            .SetEase(engine::Ease::OutBounce)
            .Insert(kCrownDelay, engine::Tweens::AnchorPos(target, rest, kCrownSeconds));
    });
}

void TutorialClearPopupHandler::OnClickPlayGame() {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.OnClickPlayGame", [&] {
        TivraModule::KVSoundHelper::Play("button_start", false, 1.0f);
        CloseTutorial();
    });
}

void TutorialClearPopupHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.OnEscape", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        CloseTutorial();
    });
}

// Both ways out, the play button and escape, end here. The task is started and not awaited, so the
// caller does not wait for the classic popup to close.
void TutorialClearPopupHandler::CloseTutorial() {
    GuardRun(GuardStyle::Game, "TutorialClearPopupHandler.CloseTutorial",
             [] { engine::Forget(CloseTutorialAsync()); });
}

engine::Task<void> TutorialClearPopupHandler::CloseTutorialAsync() {
    Close(Name);
    // Asked again until no change is running; the second Close would otherwise be issued while the
    // first is still under way.
    auto changing = [] { return Navlor::PopupManager::IsChanging(); };
    co_await engine::WaitWhile(changing);
    Close(TutorialPopupHandler::Name);
}

}  // namespace Screens
