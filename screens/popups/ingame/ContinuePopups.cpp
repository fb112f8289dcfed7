// The continue popup and the out-of-moves notice the game controller opens.
#include "engine/core/TemplateProperties.h"
#include "flow/facades/UIUX.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "screens/popups/ingame/OutOfMovesPopupHandler.h"
#include "screens/popups/ingame/ResumePopupHandler.h"

namespace Screens {

using Kit::ScreenKit;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::KVSoundHelper;

// --- ResumePopup ---------------------------------------------------------------------------

void ResumePopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // Both are optional: OnWillEnter tests each reference before it switches the object on or off.
    normalContinue = properties.GetReference<engine::GameObject>("normalContinue");
    freeContinue = properties.GetReference<engine::GameObject>("freeContinue");
}

void ResumePopupHandler::Awake() {
    // The free button resumes at once, while the video button resumes only after a video watched
    // to the end.
    ScreenKit::BindClick(gameObject(), "ResumePopupHandler", "FreeButton", [this] { OnClickFreeContinue(); });
    ScreenKit::BindClick(gameObject(), "ResumePopupHandler", "VideoButton", [this] { OnClickOK(); });
    ScreenKit::BindClick(gameObject(), "ResumePopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void ResumePopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "ResumePopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // Read once into a local, because the flag is cleared below and both objects must follow
        // the value from before that. Exactly one of the two offers is switched on.
        const bool free = Flow::UIUX::isFreeContinueUser();
        if (freeContinue) freeContinue->SetActive(free);
        if (normalContinue) normalContinue->SetActive(!free);
        // Spent as soon as it is offered, whatever the player then chooses.
        if (free) Flow::UIUX::SetFreeContinueUser(false);
    });
}

void ResumePopupHandler::OnClickOK() {
    GuardRun(GuardStyle::Game, "ResumePopupHandler.OnClickOK", [&] {
        KVSoundHelper::Play("button", false, 1.0f);
        // After the sound the click does nothing if no video can be shown or the screen is already
        // locked, so a second tap during a show cannot start another.
        if (!Ads::AdManager::IsPossibleToShowVideo() || Navlor::ScreenLock::IsLock()) return;
        TivraPlatform::Platform::SetRecoverPoint(std::string(RecoverPoint));
        Navlor::ScreenLock::Lock();
        // The lock and the show number are both in place before ShowVideo, so even an answer that
        // came at once would find a lock to release and a number to match.
        const std::int32_t show = ++videoShow_;
        engine::Ref<ResumePopupHandler> self(this);
        Ads::AdManager::ShowVideo(Zone, [self, show](Ads::Video::Result result) {
            if (self) {
                self->OnVideoClosed(show, result);
            } else {
                // The popup went while the video played: the lock must not outlive it.
                Navlor::ScreenLock::Unlock();
            }
        });
    });
}

// Takes the answer of one show. Only a completed video closes the popup with "RESUME"; a load
// timeout puts a message over it, and other results leave it open for another choice.
void ResumePopupHandler::OnVideoClosed(std::int32_t show, Ads::Video::Result result) {
    // Show numbers only grow, so one answer per show gets through. The first show is 1 and passes
    // against 0; a repeat of 1 is then dropped before it can release a lock taken by a later show.
    if (show <= videoShowAnswered_) {
        TivraModule::Debugger::Warning("ResumePopupHandler: a video show answered twice; ignored");
        return;
    }
    videoShowAnswered_ = show;
    // Released before the result is looked at, so input returns whatever the video's outcome.
    Navlor::ScreenLock::Unlock();
    GuardRun(GuardStyle::Game, "ResumePopupHandler.OnVideoClosed", [&] {
        if (result == Ads::Video::Result::LOAD_TIMEOUT) {
            const CommonPopupTexts texts{
                "Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.", "OK"};
            Navlor::PopupManager::Show("CommonPopup", std::any(texts), Navlor::CloseCallback());
        } else if (result == Ads::Video::Result::COMPLETE_SHOW) {
            Navlor::PopupManager::CloseByName(Name, std::any(std::string("RESUME")), true);
        }
    });
}

void ResumePopupHandler::OnClickFreeContinue() {
    // Wrapped as std::string on purpose: a bare literal would be stored as const char*, and a
    // reader casting to std::string would not find it.
    ClosePopupWith(Name, std::any(std::string("RESUME")));
}

void ResumePopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any(std::string("QUIT")));
}

// Gives the same "QUIT" as the close button, but closes directly and so without the press sound.
void ResumePopupHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "ResumePopupHandler.OnEscape",
             [&] { Navlor::PopupManager::CloseByName(Name, std::any(std::string("QUIT")), true); });
}

// --- OutOfMovesPopup -----------------------------------------------------------------------

void OutOfMovesPopupHandler::Awake() {
    ScreenKit::BindClick(gameObject(), "OutOfMovesPopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void OutOfMovesPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "OutOfMovesPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        KVSoundHelper::Play("se_outofmoves", false, 1.0f);
        // Entering again must not leave an older timer running beside the new one.
        StopAutoClose();
        autoCloseRoutine = engine::StartRoutine(engine::Ref<engine::Object>(this), coClosePopup());
    });
}

// Waits out the display time, then closes the popup itself. The button, the back key and the leave
// hooks can stop it through the stored handle.
engine::RoutineGenerator OutOfMovesPopupHandler::coClosePopup() {
    co_yield engine::WaitSeconds{AutoCloseSeconds};
    // Cleared before the close, because closing leads to OnWillLeave and its StopAutoClose, which
    // would otherwise stop the routine that is still running here.
    autoCloseRoutine = engine::RoutineHandle();
    // A close asked while a popup opens or closes is dropped: wait it out, or the notice
    // would stay up and the game would never end.
    while (Navlor::PopupManager::IsChanging()) co_yield nullptr;
    Navlor::PopupManager::CloseByName(Name, std::any(), true);
}

// May be called at any time and more than once: an invalid handle is skipped, and the handle is
// emptied afterwards so that nothing is stopped twice.
void OutOfMovesPopupHandler::StopAutoClose() {
    if (autoCloseRoutine.IsValid()) engine::StopRoutine(autoCloseRoutine);
    autoCloseRoutine = engine::RoutineHandle();
}

void OutOfMovesPopupHandler::OnClickClose() {
    GuardRun(GuardStyle::Game, "OutOfMovesPopupHandler.OnClickClose", [&] {
        KVSoundHelper::Play("button", false, 1.0f);
        // The timer goes first, so it cannot ask for a second close while this one is under way.
        StopAutoClose();
        Navlor::PopupManager::CloseByName(Name, std::any(), true);
    });
}

void OutOfMovesPopupHandler::OnEscape() {
    OnClickClose();
}

// Leaving, disabling and destroying each stop the timer, since the popup can end by any of them.
// The stop comes before the base class does its own part.
void OutOfMovesPopupHandler::OnWillLeave() {
    StopAutoClose();
    PopupHandler::OnWillLeave();
}

void OutOfMovesPopupHandler::OnDisable() {
    StopAutoClose();
    PopupHandler::OnDisable();
}

void OutOfMovesPopupHandler::OnDestroy() {
    StopAutoClose();
    PopupHandler::OnDestroy();
}

}  // namespace Screens
