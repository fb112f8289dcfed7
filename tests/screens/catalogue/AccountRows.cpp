// Catalogue rows of the account-deletion popups and the session-expired popup, each at
// 720 x 1280 and 1280 x 720 over the game-look backdrop page.
#include <functional>
#include <string>

#include "backend/popups/AccountPopups.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/Toggle.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/account/AccountPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

const ScreenSize kPortrait{720, 1280};
const ScreenSize kLandscape{1280, 720};

Backend::AccountDeletionRootPopup* OpenConsent(ScreenFixture& f) {
    // Prepare comes before the popup is created, here and in the other openers of this file.
    account_test::Prepare(f);
    auto* root = Backend::AccountDeletionRootPopup::Instantiate();
    if (root != nullptr) root->Show([](bool) {});
    // May be null when the popup could not be created; callers test it before going on.
    return root;
}

void OpenConfirm(ScreenFixture& f, const std::string& typed) {
    auto* root = OpenConsent(f);
    if (root == nullptr) return;
    if (auto* consent = root->consentPopup.Get()) {
        // Both notices are ticked before moving on, so the confirm step is reached from a fully
        // agreed consent.
        consent->dataNoticeToggle->SetIsOn(true);
        consent->subscribeNoticeToggle->SetIsOn(true);
    }
    root->ShowConfirmPopup();
    // An empty text leaves the field untouched, which gives the plain confirm row; "DELETE" gives
    // the typed one.
    if (auto* confirm = root->confirmPopup.Get(); confirm != nullptr && !typed.empty())
        confirm->inputField->SetText(typed);
}

void OpenResult(ScreenFixture& f, bool failed) {
    account_test::Prepare(f);
    auto* root = Backend::AccountDeletionRootPopup::Instantiate();
    if (root == nullptr) return;
    // Fail and complete are two ways of showing the same root, so the flag picks the call and not
    // another popup.
    if (failed)
        root->ShowFailPopup([] {});
    else
        root->ShowCompletePopup([] {});
}

void OpenSessionExpired(ScreenFixture& f) {
    account_test::Prepare(f);
    if (auto* root = Backend::SessionExpiredRootPopup::Instantiate()) root->Show([] {});
}

// The buttons' tint follows their state over a few frames.
void Both(const std::string& screen, const std::function<void(ScreenFixture&)>& open) {
    // The opener is captured by copy, because the setup is stored in the rows and called long
    // after Both has returned.
    auto setup = [open](ScreenFixture& f) {
        open(f);
        f.pump().Seconds(0.5);
    };
    // A reference to the shared list; a copy would lose the rows when this function ends.
    auto& rows = CatalogueRows();
    rows.push_back({screen, "portrait", setup, false, kPortrait});
    rows.push_back({screen, "landscape", setup, false, kLandscape});
}

// Initialising this constant runs the lambda once at program start, which is what adds the rows;
// the value itself carries nothing.
const bool kRowsAdded = [] {
    Both("AccountDeletionConsent", [](ScreenFixture& f) { OpenConsent(f); });
    CatalogueRows().push_back({"AccountDeletionConsent", "agreeable_portrait",
                               [](ScreenFixture& f) {
                                   auto* root = OpenConsent(f);
                                   // Without a consent popup the row stops here, leaving whatever
                                   // is on screen.
                                   if (root == nullptr || root->consentPopup.Get() == nullptr) return;
                                   root->consentPopup->dataNoticeToggle->SetIsOn(true);
                                   root->consentPopup->subscribeNoticeToggle->SetIsOn(true);
                                   // Rows added directly do not pass through Both, so they need
                                   // their own half second for the button tint to follow the
                                   // toggles.
                                   f.pump().Seconds(0.5);
                               },
                               false, kPortrait});
    Both("AccountDeletionConfirm", [](ScreenFixture& f) { OpenConfirm(f, ""); });
    CatalogueRows().push_back({"AccountDeletionConfirm", "typed_portrait",
                               [](ScreenFixture& f) {
                                   OpenConfirm(f, "DELETE");
                                   // Waits after typing, so the picture shows the buttons as they
                                   // look once the text is in.
                                   f.pump().Seconds(0.5);
                               },
                               false, kPortrait});
    Both("AccountDeletionFail", [](ScreenFixture& f) { OpenResult(f, true); });
    Both("AccountDeletionComplete", [](ScreenFixture& f) { OpenResult(f, false); });
    Both("SessionExpiredQuit", [](ScreenFixture& f) { OpenSessionExpired(f); });
    return true;
}();

}  // namespace
