#pragma once
// What the account-popup tests and catalogue rows share: the settings' services and string
// tables (the popups open from the settings), the backdrop page, and the popups' flows
// started without an awaiting caller.
#include <memory>
#include <optional>
#include <string>

#include "backend/AccountDeletionHelper.h"
#include "backend/SessionExpiredHelper.h"
#include "backend/popups/AccountPopups.h"
#include "engine/core/GameObject.h"
#include "engine/render/Display.h"
#include "engine/tasks/Task.h"
#include "tests/screens/settings/SettingsTestSupport.h"
#include "tests/support/ScreenFixture.h"

namespace account_test {

// The backdrop page, the services reset, the popups' types registered.
inline void Prepare(testing_support::ScreenFixture& f) {
    settings_test::Prepare();
    Backend::AccountDeletionHelper::ResetForTests();
    Backend::InstallAccountPopups();
    f.ShowPage(settings_test::kBackdropPage);
}

// The one root of the account popups, if any.
inline Backend::AccountDeletionRootPopup* Root() {
    return engine::FindObjectOfType<Backend::AccountDeletionRootPopup>();
}

inline Backend::AccountDeletionConsentPopup* Consent() {
    return engine::FindObjectOfType<Backend::AccountDeletionConsentPopup>();
}

inline Backend::AccountDeletionConfirmPopup* Confirm() {
    return engine::FindObjectOfType<Backend::AccountDeletionConfirmPopup>();
}

}  // namespace account_test
