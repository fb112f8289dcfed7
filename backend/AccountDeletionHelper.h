#pragma once
// The account-deletion popups: consent and confirmation, completion, failure. Stand-ins until
// the account service lands: the confirmation answers the scripted value (false by default,
// so nothing is deleted), the other two complete at once; every call is recorded in order.
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraResult.h"

namespace Backend {

class AccountDeletionHelper {
  public:
    // True when the player confirmed the deletion.
    static engine::Task<bool> Show();
    static engine::Task<void> ShowCompleteAndQuitPopup();
    static engine::Task<void> ShowFailPopup(TivraModule::ErrorReason reason);

    static void ScriptShow(bool confirmed);
    // "Show", "ShowCompleteAndQuitPopup", "ShowFailPopup(<reason>)" in call order.
    static const std::vector<std::string>& Calls();
    static void ResetForTests();
};

}  // namespace Backend
