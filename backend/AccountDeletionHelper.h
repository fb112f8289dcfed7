#pragma once
// The account-deletion popups as the settings screen drives them: consent and confirmation
// (`Show`), then the failure or the completion popup. The popups delete nothing; they keep
// their own stack of cancelable popups, so a back action cancels the topmost one.
#include <cstdint>
#include <optional>
#include <stack>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraResult.h"

namespace Backend {

class ICancelablePopup;

class AccountDeletionHelper {
  public:
    // True when the user agreed in both popups; false when the consent popup was closed or
    // cancelled, or the flow could not be built.
    static engine::Task<bool> Show();
    // Success once OK is tapped. The reason is not shown: the popup's text is its template's.
    static engine::Task<std::int32_t> ShowFailPopup(TivraModule::ErrorReason error);
    // Success once OK is tapped; the popup and the screen lock stay for the quit that follows.
    static engine::Task<std::int32_t> ShowCompleteAndQuitPopup();
    // Cancels the topmost popup of the cancel stack; nothing when it is empty.
    static void ClosePopup();

    static std::stack<ICancelablePopup*>* CancelablePopups();
    static void AddCancelablePopup(ICancelablePopup* popup);
    static void RemoveCancelablePopup(ICancelablePopup* popup);
    // Empties the stack without cancelling anything.
    static void Dispose();

    // Tests of the screens that call this: answers `confirmed` without any popup, and the
    // other two complete at once; every call is recorded ("Show", "ShowCompleteAndQuitPopup",
    // "ShowFailPopup(<reason>)") in order.
    static void ScriptShow(bool confirmed);
    static const std::vector<std::string>& Calls();
    static void ResetForTests();
};

}  // namespace Backend
