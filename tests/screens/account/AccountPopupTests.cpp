// The account-deletion popups and the session-expired popup through the screen fixture: the
// consent toggles and the agree button, the confirmation typed with the script runner's
// `type` on driven frames, the cancel stack, orientation, the result popups and the quit.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "backend/AccountDeletionHelper.h"
#include "backend/SessionExpiredHelper.h"
#include "backend/popups/AccountPopups.h"
#include "backend/popups/PopupUtility.h"
#include "engine/core/Application.h"
#include "engine/core/Template.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventSystemHost.h"
#include "engine/render/Display.h"
#include "engine/runtime/ScriptRunner.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/Toggle.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/ScreenLock.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/account/AccountPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Backend::AccountDeletionHelper;
using Backend::AccountDeletionRootPopup;
using Navlor::ScreenLock;
using TivraModule::TivraConstants;
using testing_support::ScreenFixture;

// Drives the account-deletion and session-expired popups as a player would and checks what each
// flow leaves behind. A test starts a flow, keeps its task, pumps frames so the popups appear,
// finds them by type, and acts on them by script lines, button presses or direct handler calls. It
// then reads the task's result together with the cancel stack, the root object and ScreenLock.
// Those last three are reached through static calls rather than through the fixture, so each test
// starts from Prepare and undoes its global settings in the destructor.
class AccountPopupsTest : public ::testing::Test {
  protected:
    // The fixture member is built before this body runs, so Prepare already has a screen, 360 by
    // 640 and therefore portrait, to show the backdrop page on.
    AccountPopupsTest() : fixture(360, 640) { account_test::Prepare(fixture); }
    ~AccountPopupsTest() override {
        // The finder is set on the class and not on one runner, so the lambda installed by Run
        // would outlive the test without this.
        engine::ScriptRunner::SetControlFinder({});
        // Undone here rather than in the orientation test, because a failed ASSERT there returns
        // early and would skip it.
        engine::Display::ClearOrientation();
        // The destructor body runs before members are destroyed, so this happens while the fixture
        // still exists.
        settings_test::Release();
    }

    // Hands back the task still pending: the two frames let the popup come up, and the caller
    // keeps the task to see later how the flow ended.
    engine::Task<bool> StartShow() {
        auto task = AccountDeletionHelper::Show();
        fixture.pump().Frames(2);
        return task;
    }

    // Runs a script of `type`, `tap` and `back` lines on driven frames, controls looked up in
    // the topmost account popup.
    void Run(const std::string& lines) {
        // The script text comes from this stream; "account.txt" is just the name handed to the
        // parser, and no file is opened here.
        std::istringstream in(lines);
        engine::Script script = engine::ParseScript(in, "account.txt");
        // A failed ASSERT returns from the function it stands in, which must return void. It ends
        // Run, not the test that called it.
        ASSERT_TRUE(script.error.empty()) << script.error;
        // The popup is looked up at each call, not once per script, so a line after the one that
        // opens the confirmation already searches the new popup. With no popup up, or a part not
        // found, the answer is null.
        engine::ScriptRunner::SetControlFinder([](const std::string& name) -> engine::GameObject* {
            engine::GameObject* scope = nullptr;
            // The confirmation goes first because both popups have a control named AgreeButton,
            // and the one on top has to win.
            if (auto* confirm = account_test::Confirm()) scope = confirm->gameObject();
            else if (auto* consent = account_test::Consent()) scope = consent->gameObject();
            // "Row/Toggle": each part below the one before.
            std::istringstream parts(name);
            // "DataRow/Toggle" first finds DataRow below the popup, then Toggle below DataRow. The
            // path is needed because SubscribeRow has a Toggle too. A missing part makes scope
            // null and stops the loop.
            for (std::string part; scope != nullptr && std::getline(parts, part, '/');)
                scope = Screens::Kit::ScreenKit::FindDescendant(scope, part);
            return scope;
        });
        engine::ScriptRunner runner(std::move(script));
        // The cap of 200 frames, about 3.3 seconds at 1/60 each, keeps a script that does not
        // finish from hanging the test.
        for (int i = 0; i < 200; ++i) {
            // The runner acts before the frame is pumped, and the break comes after it, so the
            // last script line still gets a frame to take effect.
            const bool more = runner.BeforeFrame(1.0 / 60);
            ASSERT_FALSE(runner.failed()) << runner.error();
            fixture.pump().Frame();
            if (!more) break;
        }
        // The finished script asked to quit: take it back, the frames go on.
        engine::Application::ResetForTests();
        engine::Application::SetPlaying(true);
    }

    // Needs both signs of an enabled button: it accepts presses and shows sprite 1, where sprite 0
    // is the disabled look. False means at least one is missing, so tests that care which one
    // check the sprite separately.
    static bool AgreeEnabled(Backend::AccountDeletionConsentPopup& consent) {
        return consent.agreeBtn->interactable() && consent.agreeBtnImage->sprite() == consent.btnSprites.at(1);
    }

    ScreenFixture fixture;
};

TEST_F(AccountPopupsTest, ConsentAgreeIsEnabledOnlyWithBothTogglesOnAndCloseAnswersFalse) {
    auto shown = StartShow();
    auto* consent = account_test::Consent();
    ASSERT_NE(consent, nullptr);
    // The lock is held for as long as the flow is open, and is checked again once it has ended.
    EXPECT_TRUE(ScreenLock::IsLock());
    EXPECT_EQ(consent->agreeBtnImage->sprite(), consent->btnSprites.at(0));
    EXPECT_FALSE(consent->agreeBtn->interactable());

    consent->dataNoticeToggle->SetIsOn(true);
    EXPECT_FALSE(AgreeEnabled(*consent)) << "one toggle is not enough";
    // Calling the handler directly goes past the button's interactable state, so this checks the
    // handler's own condition on the toggles.
    consent->OnClickAgreeButton();
    EXPECT_EQ(account_test::Confirm(), nullptr) << "a tap with one toggle does nothing";
    consent->subscribeNoticeToggle->SetIsOn(true);
    EXPECT_TRUE(AgreeEnabled(*consent));
    consent->dataNoticeToggle->SetIsOn(false);
    EXPECT_FALSE(AgreeEnabled(*consent)) << "either off disables it again";
    EXPECT_EQ(consent->agreeBtnImage->sprite(), consent->btnSprites.at(0));

    // Closing the consent ends the whole flow, not just this popup: the task gives false, and
    // root, lock and cancel stack are all cleared.
    consent->closeBtn->Press();
    fixture.pump().Frames(2);
    // An ASSERT, so that Result is not read from a task that is still pending.
    ASSERT_TRUE(shown.IsCompleted());
    EXPECT_FALSE(shown.Result());
    EXPECT_EQ(account_test::Root(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_TRUE(AccountDeletionHelper::CancelablePopups()->empty());
}

TEST_F(AccountPopupsTest, ConfirmationTypedKeepsLettersOnlyComparesExactlyAndAgreeFinishesTheFlow) {
    auto shown = StartShow();
    // Both toggles must be tapped before AgreeButton, which does nothing while either is off.
    Run("tap DataRow/Toggle\ntap SubscribeRow/Toggle\ntap AgreeButton\n");
    auto* confirm = account_test::Confirm();
    ASSERT_NE(confirm, nullptr) << "both toggles on and agree open the confirmation";
    EXPECT_EQ(AccountDeletionHelper::CancelablePopups()->size(), 2u) << "root and confirmation (the consent is hidden)";
    // The word to type is read from the popup, so the test does not depend on which word it shows.
    const std::string word = confirm->confirmAnswer->text();
    ASSERT_FALSE(word.empty());
    // The field keeps letters alone, so a word with any other character could never be typed in
    // full.
    for (char c : word) ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << word;
    EXPECT_FALSE(confirm->agreeBtn->interactable());

    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    // Small letters pass the field's filter unchanged, so the text arrives whole and it is the
    // comparison that refuses it.
    Run("type Input " + lower + "\n");
    EXPECT_EQ(confirm->inputField->text(), lower);
    EXPECT_FALSE(confirm->agreeBtn->interactable()) << "the comparison keeps letter case";
    // The handler compares for itself as well: called past the disabled button, it leaves the flow
    // pending.
    confirm->OnClickAgreeButton();
    EXPECT_FALSE(shown.IsCompleted());

    // Cleared, then the word followed by a blank, a digit and "!": only the word stays.
    confirm->inputField->SetText("");
    Run("type Input " + word + " 7!\n");
    EXPECT_EQ(confirm->inputField->text(), word);
    EXPECT_TRUE(confirm->agreeBtn->interactable());

    // The same name as in the first script now reaches the confirmation's button, since the finder
    // prefers that popup.
    Run("tap AgreeButton\n");
    fixture.pump().Frames(2);
    ASSERT_TRUE(shown.IsCompleted());
    // True comes from agreeing in the confirmation; closing or cancelling the flow gives false.
    EXPECT_TRUE(shown.Result());
    EXPECT_TRUE(AccountDeletionHelper::CancelablePopups()->empty());
    EXPECT_EQ(account_test::Root(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(AccountPopupsTest, ClosingTheConfirmationReturnsToTheConsentAndClosePopupCancelsTopFirst) {
    auto shown = StartShow();
    auto* consent = account_test::Consent();
    ASSERT_NE(consent, nullptr);
    consent->dataNoticeToggle->SetIsOn(true);
    consent->subscribeNoticeToggle->SetIsOn(true);
    consent->OnClickAgreeButton();
    auto* confirm = account_test::Confirm();
    ASSERT_NE(confirm, nullptr);
    // No frame is pumped before the next checks, so the confirmation must be gone and the consent
    // findable as soon as the press returns.
    confirm->closeBtn->Press();
    EXPECT_EQ(account_test::Confirm(), nullptr);
    // The same object comes back, not a new copy, which is why its toggles are still on and agree
    // is enabled without another tap.
    ASSERT_EQ(account_test::Consent(), consent);
    EXPECT_TRUE(consent->dataNoticeToggle->isOn() && consent->subscribeNoticeToggle->isOn());
    EXPECT_TRUE(AgreeEnabled(*consent));

    consent->OnClickAgreeButton();
    ASSERT_NE(account_test::Confirm(), nullptr);
    // Each call cancels one level: this one takes the confirmation and leaves the flow pending,
    // and the next ends it with false.
    AccountDeletionHelper::ClosePopup();
    EXPECT_EQ(account_test::Confirm(), nullptr) << "only the top popup closes";
    EXPECT_NE(account_test::Consent(), nullptr);
    EXPECT_FALSE(shown.IsCompleted());
    AccountDeletionHelper::ClosePopup();
    fixture.pump().Frames(2);
    ASSERT_TRUE(shown.IsCompleted());
    EXPECT_FALSE(shown.Result());
    EXPECT_EQ(account_test::Root(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
    AccountDeletionHelper::ClosePopup();  // nothing left: nothing happens
    EXPECT_TRUE(AccountDeletionHelper::CancelablePopups()->empty());
}

TEST_F(AccountPopupsTest, TheOrientationPicksTheConsentTemplateAndTheReferenceResolution) {
    struct Case {
        engine::ScreenOrientation orientation;
        const char* consent;
        engine::Vector2 reference;
    };
    // Two orientations share each template, and the reference resolution swaps its sides with
    // them: 1136 by 640 for landscape, 640 by 1136 for portrait.
    const Case cases[] = {
        {engine::ScreenOrientation::LandscapeLeft, "landscape", {1136, 640}},
        {engine::ScreenOrientation::LandscapeRight, "landscape", {1136, 640}},
        {engine::ScreenOrientation::Portrait, "portrait", {640, 1136}},
        {engine::ScreenOrientation::PortraitUpsideDown, "portrait", {640, 1136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consent);
        // Set before the flow starts, because the template and the scaler's resolution are checked
        // on the popup as it first appears.
        engine::Display::SetOrientation(c.orientation);
        auto shown = StartShow();
        auto* root = account_test::Root();
        ASSERT_NE(root, nullptr);
        auto* scaler = root->gameObject()->GetComponent<engine::CanvasScaler>();
        EXPECT_EQ(scaler->referenceResolution().x, c.reference.x);
        EXPECT_EQ(scaler->referenceResolution().y, c.reference.y);
        ASSERT_NE(root->consentPopup.Get(), nullptr);
        // The object's name tells which template was used, so it is searched for the orientation
        // word.
        EXPECT_NE(root->consentPopup->gameObject()->GetName().find(c.consent), std::string::npos)
            << root->consentPopup->gameObject()->GetName();
        root->consentPopup->dataNoticeToggle->SetIsOn(true);
        root->consentPopup->subscribeNoticeToggle->SetIsOn(true);
        root->consentPopup->OnClickAgreeButton();
        ASSERT_NE(root->confirmPopup.Get(), nullptr);
        EXPECT_NE(root->confirmPopup->gameObject()->GetName().find("AccountDeletionConfirm"), std::string::npos);
        // Two calls, one for the confirmation and one for the consent, so the next case starts
        // with no flow open.
        AccountDeletionHelper::ClosePopup();
        AccountDeletionHelper::ClosePopup();
        fixture.pump().Frames(2);
        EXPECT_TRUE(shown.IsCompleted());
    }
    // Cleared first, so the message found below can come only from the conversion that follows.
    fixture.console().Clear();
    // AutoRotation names no fixed direction: it falls back to portrait and logs the enum's number,
    // 5.
    EXPECT_EQ(Backend::PopupUtility::ConvertOrientationToNoDirectionName(engine::ScreenOrientation::AutoRotation),
              "portrait");
    EXPECT_TRUE(fixture.console().Contains(
        "AccountDeletionBehaviour.ConvertOrientationToNoDirectionName invalid orientation: 5"));
}

TEST_F(AccountPopupsTest, FailureOkRemovesRootAndLockCompletionOkLeavesThem) {
    auto failed = AccountDeletionHelper::ShowFailPopup({false, "DeleteId fail. Network / timeout"});
    fixture.pump().Frames(2);
    auto* fail = engine::FindObjectOfType<Backend::AccountDeletionFailPopup>();
    ASSERT_NE(fail, nullptr);
    EXPECT_TRUE(ScreenLock::IsLock());
    fail->okBtn->Press();
    fixture.pump().Frames(2);
    ASSERT_TRUE(failed.IsCompleted());
    // Success here means the popup was shown and answered with OK; it says nothing of the
    // deletion, which this popup reports as failed.
    EXPECT_EQ(failed.Result(), TivraConstants::Success);
    EXPECT_EQ(account_test::Root(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());

    auto complete = AccountDeletionHelper::ShowCompleteAndQuitPopup();
    fixture.pump().Frames(2);
    auto* done = engine::FindObjectOfType<Backend::AccountDeletionCompletePopup>();
    ASSERT_NE(done, nullptr);
    AccountDeletionHelper::ClosePopup();  // cancelling is tapping OK
    fixture.pump().Frames(2);
    ASSERT_TRUE(complete.IsCompleted());
    EXPECT_EQ(complete.Result(), TivraConstants::Success);
    EXPECT_NE(account_test::Root(), nullptr) << "the root stays for the quit";
    // Unlike after the failure popup, the lock stays on, so input remains blocked until the
    // application quits.
    EXPECT_TRUE(ScreenLock::IsLock());
}

TEST_F(AccountPopupsTest, TheFailurePopupShowsItsOwnTextForEveryReason) {
    // Holds the text seen for the first reason; the two later reasons are compared with it.
    std::string first;
    for (const char* reason : {"Not Logined", "Login Failed", "DeleteId fail. Network / timeout"}) {
        auto failed = AccountDeletionHelper::ShowFailPopup({false, reason});
        fixture.pump().Frames(2);
        auto* fail = engine::FindObjectOfType<Backend::AccountDeletionFailPopup>();
        ASSERT_NE(fail, nullptr);
        auto* message = Screens::Kit::ScreenKit::FindDescendant(fail->gameObject(), "Message");
        ASSERT_NE(message, nullptr);
        const std::string text = message->GetComponent<engine::Text>()->text();
        if (first.empty()) first = text;
        EXPECT_EQ(text, first);
        // The reason passed in must not reach the player's message.
        EXPECT_EQ(text.find(reason), std::string::npos);
        // Closed before the next reason, so that the search by type finds the new popup and not
        // this one.
        fail->okBtn->Press();
        fixture.pump().Frames(2);
        EXPECT_TRUE(failed.IsCompleted());
    }
}

TEST_F(AccountPopupsTest, TheEventSystemTemplateComesOnlyWhenNoSceneHasOne) {
    // The count of one below proves something only if no event system was there beforehand.
    EXPECT_FALSE(engine::EventSystemHost::AnyInLoadedScenes());
    auto shown = StartShow();
    EXPECT_EQ(engine::FindObjectsOfType<engine::EventSystemHost>(true).size(), 1u);
    AccountDeletionHelper::ClosePopup();
    fixture.pump().Frames(2);
    // The event system made for the first flow outlives its popup, so the second finds it and adds
    // none.
    auto again = StartShow();
    EXPECT_EQ(engine::FindObjectsOfType<engine::EventSystemHost>(true).size(), 1u) << "the scene has one now";
    AccountDeletionHelper::ClosePopup();
    fixture.pump().Frames(2);
}

TEST_F(AccountPopupsTest, SessionExpiredOkDestroysUnlocksCompletesThenQuits) {
    auto shown = Backend::SessionExpiredHelper::Show();
    fixture.pump().Frames(2);
    auto* quit = engine::FindObjectOfType<Backend::SessionExpiredQuitPopup>();
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(ScreenLock::IsLock());
    // A scene change leaves it up.
    fixture.ShowPage(settings_test::kBackdropPage);
    fixture.pump().Frames(2);
    ASSERT_EQ(engine::FindObjectOfType<Backend::SessionExpiredQuitPopup>(), quit);
    // What the quit finds when it is decided: the popup gone and the screen given back.
    int quitAsked = 0;
    bool cleanAtQuit = false;
    // The callback runs while the quit is being decided, so it records the state at that moment;
    // checks made afterwards could not show the order. Returning false refuses the quit.
    const auto token = engine::Application::AddWantsToQuit([&] {
        ++quitAsked;
        cleanAtQuit = !ScreenLock::IsLock() && engine::FindObjectOfType<Backend::SessionExpiredRootPopup>() == nullptr;
        return false;  // the test process stays
    });
    quit->okBtn->Press();
    fixture.pump().Frames(2);
    // The callback captures this test's locals by reference, so it is removed before they go out
    // of scope.
    engine::Application::RemoveWantsToQuit(token);
    ASSERT_TRUE(shown.IsCompleted());
    EXPECT_EQ(shown.Result(), TivraConstants::Success);
    // One press asks once, although two frames were pumped after it.
    EXPECT_EQ(quitAsked, 1);
    EXPECT_TRUE(cleanAtQuit);
    EXPECT_EQ(engine::FindObjectOfType<Backend::SessionExpiredRootPopup>(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(AccountPopupsTest, AMissingTemplateEndsEachFlowWithoutLeavingTheLock) {
    // Points the registry at a folder without templates, so all three flows below fail to create
    // their root.
    engine::TemplateRegistry::SetResourceFolder("NoTemplatesHere");
    auto expired = Backend::SessionExpiredHelper::Show();
    auto shown = AccountDeletionHelper::Show();
    auto failed = AccountDeletionHelper::ShowFailPopup({false, "x"});
    fixture.pump().Frames(2);
    // Restored before the first ASSERT, since an early return would leave the wrong folder set for
    // later tests.
    engine::TemplateRegistry::SetResourceFolder("Templates");
    // The flows must complete even with nothing to show, or a caller awaiting them would wait
    // forever.
    ASSERT_TRUE(expired.IsCompleted() && shown.IsCompleted() && failed.IsCompleted());
    EXPECT_EQ(expired.Result(), TivraConstants::Fail);
    EXPECT_FALSE(shown.Result());
    EXPECT_EQ(failed.Result(), TivraConstants::Fail);
    EXPECT_TRUE(fixture.console().Contains("SessionExpiredRootPopup.Instantiate resource is null"));
    EXPECT_TRUE(fixture.console().Contains("AccountDeletionRootPopup.Instantiate resource is null"));
    EXPECT_FALSE(ScreenLock::IsLock());
}

}  // namespace
