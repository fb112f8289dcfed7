/*
 * Drives the game-service popup and the popup that confirms a sign-out. The first redraws its rows
 * through SetButton, on entry, on row clicks and after a confirmed sign-out, and also some time
 * after a SetButtonSignOut message. The confirmation popup only closes with a bool, and the
 * callback given to PopupManager::Show acts on it. The message subscription and delayed redraws
 * belong to one showing: OnWillEnter subscribes, and OnWillLeave or OnDestroy ends both.
 */
#include "screens/settings/GameServicePopupHandlers.h"

#include "engine/core/TemplateProperties.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "flow/facades/AchievementHandler.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "navigation/core/PopupManager.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"

namespace Screens {

using Kit::ScreenKit;
using Navlor::PopupManager;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// The kit's colour rule: teal for the main action, grey (the panel) for a second or a
// sign-out, coral only for close and danger. Rows out of reach are grey with a faded caption.
const engine::Color kMain{13 / 255.0f, 191 / 255.0f, 173 / 255.0f, 1};
// Caption colour for teal buttons. Channels run from 0 to 1, so 8-bit values are divided by
// 255.0f: 24 becomes about 0.094, while a whole-number division would give 0.
const engine::Color kMainText{24 / 255.0f, 28 / 255.0f, 40 / 255.0f, 1};
// Background for less important buttons. SetButton pairs it with kWhite when the button can be
// used and with kSignedOutCaption when the row is out of reach.
const engine::Color kSecond{43 / 255.0f, 48 / 255.0f, 63 / 255.0f, 1};
const engine::Color kSignedOutCaption{150 / 255.0f, 154 / 255.0f, 166 / 255.0f, 1};
const engine::Color kWhite{1, 1, 1, 1};

// Accepts null, so SetButton can tint references that the template left out.
void Tint(engine::Graphic* graphic, engine::Color color) {
    if (graphic != nullptr) graphic->SetColor(color);
}

// Both parameters are taken by value, so they live in the coroutine while it waits, after the
// caller has returned. The Ref does not assume that the popup still exists then.
engine::Task<void> RedrawLater(engine::Ref<GooglePlayGamePopupHandler> popup,
                               engine::CancellationToken token) {
    try {
        co_await engine::Delay(GooglePlayGamePopupHandler::SignOutDelaySeconds, token);
    } catch (const engine::OperationCanceled&) {
        co_return;  // the popup left first
    }
    // The token is checked again because it may be cancelled after the delay has ended but before
    // this line runs. The Ref alone is not enough: a closed popup may be kept in memory and would
    // still be found.
    if (popup && !token.IsCancellationRequested()) popup->SignOutButton();
}

}  // namespace

void GooglePlayGamePopupHandler::ReadProperties(const engine::TemplateProperties& p) {
    signInOutBg = p.GetReference<engine::Image>("signInOutBg");
    achievementBg = p.GetReference<engine::Image>("achievementBg");
    leaderboardBg = p.GetReference<engine::Image>("leaderboardBg");
    signInOutText = p.GetReference<engine::Text>("signInOutText");
    achievementText = p.GetReference<engine::Text>("achievementText");
    leaderboardText = p.GetReference<engine::Text>("leaderboardText");
    achievement = p.GetReference<engine::GameObject>("achievement");
    leaderboard = p.GetReference<engine::GameObject>("leaderboard");
    signOut = p.GetReference<engine::GameObject>("signOut");
}

void GooglePlayGamePopupHandler::Awake() {
    using TivraModule::Assertion;
    const char* handler = "GooglePlayGamePopupHandler";
    // achievementText and signOut are not checked here, and SetButton copes when either is null. A
    // template may therefore omit them.
    Assertion::Check(static_cast<bool>(signInOutBg), "GooglePlayGamePopupHandler.signInOutBg");
    Assertion::Check(static_cast<bool>(achievementBg), "GooglePlayGamePopupHandler.achievementBg");
    Assertion::Check(static_cast<bool>(leaderboardBg), "GooglePlayGamePopupHandler.leaderboardBg");
    Assertion::Check(static_cast<bool>(signInOutText), "GooglePlayGamePopupHandler.signInOutText");
    Assertion::Check(static_cast<bool>(leaderboardText), "GooglePlayGamePopupHandler.leaderboardText");
    Assertion::Check(static_cast<bool>(achievement), "GooglePlayGamePopupHandler.achievement");
    Assertion::Check(static_cast<bool>(leaderboard), "GooglePlayGamePopupHandler.leaderboard");
    ScreenKit::BindClick(gameObject(), handler, "SignInOutButton", [this] { OnClickSignInOut(); });
    ScreenKit::BindClick(gameObject(), handler, "AchievementButton", [this] { OnClickAchievement(); });
    ScreenKit::BindClick(gameObject(), handler, "LeaderboardButton", [this] { OnClickLeaderboard(); });
    ScreenKit::BindClick(gameObject(), handler, "CloseButton", [this] { OnClickClose(); });
}

void GooglePlayGamePopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "GooglePlayGamePopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // The subscription names this popup as its owner, which is what UnsubscribeAll(this) looks
        // for later. The callback holds a Ref, so a message that arrives after the object is gone
        // does nothing.
        engine::Ref<GooglePlayGamePopupHandler> self(this);
        Flow::MessageManager::Subscribe(Flow::MessageKey::SetButtonSignOut, engine::Ref<engine::Object>(this),
                                        [self](const std::any& message) {
                                            if (self) self->SetButtonSignOut(message);
                                        });
        SetButton(false);
    });
}

void GooglePlayGamePopupHandler::OnWillLeave() {
    PopupHandler::OnWillLeave();
    // A popup kept in memory enters again and subscribes again. Without this call the old
    // subscription would remain beside the new one.
    Flow::MessageManager::UnsubscribeAll(this);
    // Also when the memory policy keeps the object: a redraw after closing has no popup.
    CancelPending();
}

void GooglePlayGamePopupHandler::OnDestroy() {
    // Repeats the clean-up for an object destroyed without leaving first.
    Flow::MessageManager::UnsubscribeAll(this);
    CancelPending();
}

void GooglePlayGamePopupHandler::CancelPending() {
    pending_.Cancel();
    // A cancelled source stays cancelled. Without a fresh one, redraws requested after the popup
    // is opened again would get a dead token and never draw.
    pending_ = engine::CancellationTokenSource();
}

void GooglePlayGamePopupHandler::SetButton(bool isSignin) {
    GuardRun(GuardStyle::Game, "GooglePlayGamePopupHandler.SetButton", [&] {
        // The two looks swap the emphasis. Signed in, the sign-out button is grey and the
        // achievement and leaderboard rows are teal; signed out, the sign-in button is the teal
        // one and the rows are grey with faded captions. A colour set in one branch needs its
        // counterpart in the other, or it would survive the switch.
        if (isSignin) {
            if (signOut) signOut->SetActive(true);
            Tint(signInOutBg.Get(), kSecond);
            ScreenKit::SetCodeText(signInOutText.Get(), "Sign out");
            Tint(signInOutText.Get(), kWhite);
            Tint(achievementBg.Get(), kMain);
            Tint(leaderboardBg.Get(), kMain);
            Tint(achievementText.Get(), kMainText);
            Tint(leaderboardText.Get(), kMainText);
            return;
        }
        if (signOut) signOut->SetActive(false);
        Tint(signInOutBg.Get(), kMain);
        Tint(signInOutText.Get(), kMainText);
        Tint(leaderboardBg.Get(), kSecond);
        Tint(achievementBg.Get(), kSecond);
        Tint(leaderboardText.Get(), kSignedOutCaption);
        Tint(achievementText.Get(), kSignedOutCaption);
    });
}

void GooglePlayGamePopupHandler::OnClickSignInOut() {
    GuardRun(GuardStyle::Game, "GooglePlayGamePopupHandler.OnClickSignInOut", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        engine::Ref<GooglePlayGamePopupHandler> self(this);
        // Nothing is reset at the click itself; the callback runs with the result that
        // WarningLogOutPopupHandler closes with.
        PopupManager::Show(WarningLogOutPopupHandler::Name, std::any(), [self](const std::any& result) {
            const bool* okay = std::any_cast<bool>(&result);
            // Only a bool that is true counts as consent. An empty result or one of another type
            // gives a null pointer and is treated like a cancel.
            if (okay == nullptr || !*okay) return;
            // The reset does not depend on this popup, so it takes place even if the popup is
            // gone; just the redraw needs self.
            Flow::AchievementHandler::ResetAchievementData();
            if (self) self->SetButton(false);
        });
    });
}

void GooglePlayGamePopupHandler::OnClickAchievement() {
    SetButton(false);
}

void GooglePlayGamePopupHandler::OnClickLeaderboard() {
    TivraModule::KVSoundHelper::Play("button", false, 1.0f);
    SetButton(false);
}

void GooglePlayGamePopupHandler::OnClickClose() {
    GuardRun(GuardStyle::Game, "GooglePlayGamePopupHandler.OnClickClose", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        // Closes with an empty result, unlike the confirmation popup, whose result is read.
        PopupManager::CloseByName(Name, {}, true);
    });
}

void GooglePlayGamePopupHandler::OnEscape() {
    OnClickClose();
}

void GooglePlayGamePopupHandler::SetButtonSignOut(const std::any&) {
    GuardRun(GuardStyle::Game, "GooglePlayGamePopupHandler.SetButtonSignOut", [&] {
        // The task is started and not awaited, with the token of the current showing. Messages at
        // 0 s and 0.5 s start two redraws, due at 0.8 s and 1.3 s, which draw the same look;
        // leaving at 0.6 s cancels both.
        engine::Forget(RedrawLater(engine::Ref<GooglePlayGamePopupHandler>(this), pending_.Token()));
    });
}

void GooglePlayGamePopupHandler::SignOutButton() {
    SetButton(false);
}

void WarningLogOutPopupHandler::Awake() {
    ScreenKit::BindClick(gameObject(), "WarningLogOutPopupHandler", "OkayButton", [this] { OnClickOkay(); });
    ScreenKit::BindClick(gameObject(), "WarningLogOutPopupHandler", "CancelButton",
                         [this] { OnClickCancel(); });
}

void WarningLogOutPopupHandler::OnClickOkay() {
    // The first true is the result and must remain a plain bool: the callback in OnClickSignInOut
    // casts to exactly that type, so an int 1 would be read as a refusal.
    PopupManager::CloseByName(Name, true, true);
}

void WarningLogOutPopupHandler::OnClickCancel() {
    // An explicit false ends in the same early return there as an empty result.
    PopupManager::CloseByName(Name, false, true);
}

}  // namespace Screens
