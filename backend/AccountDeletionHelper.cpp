/*
 * Runs the account-deletion popups as awaitable tasks. Each of the three show methods builds a
 * root popup inside ExecuteInternal, locks the screen and waits on a completion source that the
 * popup's callback fulfils. Apart from that, a shared stack of cancelable popups lets ClosePopup
 * cancel the topmost one. A scripted answer, when set, bypasses all popups and records the calls
 * instead.
 */
#include "backend/AccountDeletionHelper.h"

#include <memory>
#include <utility>

#include "backend/AccountDeletionPopupBase.h"
#include "backend/popups/AccountPopups.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"

namespace Backend {

using TivraModule::Assertion;
using TivraModule::TivraConstants;

namespace {
struct State {
    // Unset means real popups; a scripted false is still an answer and bypasses them just as true
    // does.
    std::optional<bool> scripted;
    std::vector<std::string> calls;
};
State& S() {
    // The static initialiser registers the reset once, on first use. Stack does the same, since
    // either accessor may be the first one used.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::AccountDeletionHelper", &AccountDeletionHelper::ResetForTests);
    static State state;
    return state;
}
// The stack holds plain pointers and doesn't own the popups, so an entry must be taken off before
// its popup is destroyed.
std::stack<ICancelablePopup*>*& Stack() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::AccountDeletionHelper", &AccountDeletionHelper::ResetForTests);
    static auto* stack = new std::stack<ICancelablePopup*>();  // made when first used
    return stack;
}

// Removes a root and what it holds, and gives the screen back.
void Finish(engine::Ref<AccountDeletionRootPopup>& root, bool unlock) {
    // The reference may be empty if the root is already gone; the lock is still released then.
    if (AccountDeletionRootPopup* r = root.Get(); r != nullptr && r->gameObject() != nullptr)
        DestroyPopupNow(r->gameObject());
    if (unlock) Navlor::ScreenLock::Unlock();
}
}  // namespace

engine::Task<bool> AccountDeletionHelper::Show() {
    if (S().scripted) {
        S().calls.emplace_back("Show");
        co_return *S().scripted;
    }
    engine::TaskCompletionSource<bool> source;
    const bool built = AccountDeletionPopupBase::ExecuteInternal(
        [&] {
            engine::Ref<AccountDeletionRootPopup> root(AccountDeletionRootPopup::Instantiate());
            // Nothing is locked yet at this point, so this exit needs no Finish. From the lock on,
            // each way out of this flow must go through Finish once, or the screen stays locked.
            if (root.Get() == nullptr) return false;
            Navlor::ScreenLock::Lock();
            // The callback keeps its own copies of the root reference and the source, because the
            // enclosing lambda returns while the popup is still open.
            const bool shown = root->Show([root, source](bool isAgreed) mutable {
                Assertion::Check(root.Get() != nullptr, "AccountDeletionHelper.Show isAgreeCallback root is null");
                // Agreement empties the cancel stack before Finish destroys the root, so no
                // pointer to a popup under it stays behind. A refusal leaves the stack alone.
                if (isAgreed) Dispose();
                Finish(root, true);
                // Set last, so the waiting caller continues with the popup removed and the screen
                // unlocked.
                source.TrySetResult(isAgreed);
            });
            if (!shown) {
                Finish(root, true);
                return false;
            }
            return true;
        },
        "Show");
    // Without a popup no callback would ever fulfil the source, so awaiting it here would never
    // end.
    if (!built) co_return false;
    engine::Task<bool> answer = source.Task();
    co_return co_await answer;
}

engine::Task<std::int32_t> AccountDeletionHelper::ShowFailPopup(TivraModule::ErrorReason error) {
    if (S().scripted) {
        S().calls.push_back("ShowFailPopup(" + error.reason + ")");
        co_return TivraConstants::Success;
    }
    engine::TaskCompletionSource<std::int32_t> source;
    const bool built = AccountDeletionPopupBase::ExecuteInternal(
        [&] {
            engine::Ref<AccountDeletionRootPopup> root(AccountDeletionRootPopup::Instantiate());
            if (root.Get() == nullptr) return false;
            Navlor::ScreenLock::Lock();
            const bool shown = root->ShowFailPopup([root, source]() mutable {
                Assertion::Check(root.Get() != nullptr, "AccountDeletionHelper.ShowFailPopup onClick root is null");
                Finish(root, true);
                source.TrySetResult(TivraConstants::Success);
            });
            if (!shown) Finish(root, true);
            return shown;
        },
        "ShowFailPopup");
    // Fail means that the popup could not be shown; a shown popup can only end in Success.
    if (!built) co_return TivraConstants::Fail;
    engine::Task<std::int32_t> answer = source.Task();
    co_return co_await answer;
}

engine::Task<std::int32_t> AccountDeletionHelper::ShowCompleteAndQuitPopup() {
    if (S().scripted) {
        S().calls.emplace_back("ShowCompleteAndQuitPopup");
        co_return TivraConstants::Success;
    }
    engine::TaskCompletionSource<std::int32_t> source;
    const bool built = AccountDeletionPopupBase::ExecuteInternal(
        [&] {
            engine::Ref<AccountDeletionRootPopup> root(AccountDeletionRootPopup::Instantiate());
            if (root.Get() == nullptr) return false;
            Navlor::ScreenLock::Lock();
            // Root, popup and lock stay: the app quits next.
            const bool shown =
                root->ShowCompletePopup([source] { source.TrySetResult(TivraConstants::Success); });
            // Only a popup that failed to appear is cleaned up here, since no quit follows in that
            // case and the lock would remain.
            if (!shown) Finish(root, true);
            return shown;
        },
        "ShowCompleteAndQuitPopup");
    if (!built) co_return TivraConstants::Fail;
    engine::Task<std::int32_t> answer = source.Task();
    co_return co_await answer;
}

void AccountDeletionHelper::ClosePopup() {
    auto* stack = Stack();
    if (stack == nullptr) {
        Assertion::Check(false, "AccountDeletionHelper.ClosePopup CancelablePopups is null");
        return;
    }
    if (stack->empty()) return;
    ICancelablePopup* top = stack->top();
    // This doesn't take the entry off the stack; that is left to RemoveCancelablePopup or Dispose.
    if (top != nullptr) top->Cancel();
}

std::stack<ICancelablePopup*>* AccountDeletionHelper::CancelablePopups() {
    return Stack();
}

void AccountDeletionHelper::AddCancelablePopup(ICancelablePopup* popup) {
    if (Stack() != nullptr && popup != nullptr) Stack()->push(popup);
}

// Popups must be removed in the reverse order of adding: with A then B on the stack, B has to go
// before A.
void AccountDeletionHelper::RemoveCancelablePopup(ICancelablePopup* popup) {
    auto* stack = Stack();
    if (stack == nullptr) {
        Assertion::Check(false, "AccountDeletionHelper.RemoveCancelablePopup CancelablePopups is null");
        return;
    }
    // After Dispose the stack is empty, so a popup that signs off late ends here without an
    // assertion.
    if (stack->empty()) return;
    ICancelablePopup* top = stack->top();
    if (top != popup) {
        Assertion::Check(false, "AccountDeletionHelper.RemoveCancelablePopup | " +
                                    std::string(popup != nullptr ? popup->ClassName() : "null") + " is not " +
                                    std::string(top != nullptr ? top->ClassName() : "null") + "!!");
    }
    stack->pop();
}

void AccountDeletionHelper::Dispose() {
    // Replaces the contents and not the stack object, so a pointer obtained from CancelablePopups
    // stays valid.
    if (auto* stack = Stack()) *stack = {};
}

void AccountDeletionHelper::ScriptShow(bool confirmed) {
    // Calls recorded earlier are kept; ResetForTests clears them together with the scripted
    // answer.
    S().scripted = confirmed;
}

const std::vector<std::string>& AccountDeletionHelper::Calls() {
    return S().calls;
}

void AccountDeletionHelper::ResetForTests() {
    S() = State{};
    Dispose();
}

}  // namespace Backend
