/*
 * Shows the desktop alert on a simulated screen, finds its parts by node path, and checks which
 * reply a tap or the back key produces. Some tests present the dialog directly and see the
 * three-way Reply; the others go through NativeInterface and DesktopExt, where the reply arrives
 * as a bool. A frame is run after presenting, before the nodes are inspected. Tests that set the
 * static implementation or URL launcher clear it again at their end.
 */
#include <gtest/gtest.h>

#include "engine/core/ApplicationInfo.h"
#include "engine/input/KeyCode.h"
#include "platform/desktop/DesktopAlertDialog.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"

namespace {

using TivraPlatform::DesktopAlertDialog;
using TivraPlatform::IDesktopAlertPresenter;

class DesktopAlertDialogTest : public ::testing::Test {
  protected:
    // The order of these members matters: they are constructed as declared, and input_ takes the
    // pump that belongs to screen_.
    testing_support::ScreenDriver screen_{720, 1280};
    testing_support::InputDriver input_{screen_.pump()};
    DesktopAlertDialog dialog_;
};

TEST_F(DesktopAlertDialogTest, ShowsTheTextsAndAnswersTheTappedButtonOnce) {
    std::vector<IDesktopAlertPresenter::Reply> replies;
    dialog_.Present({"Quit?", "Your progress is saved.", "Yes", "No", {}, {}},
                    [&](IDesktopAlertPresenter::Reply reply) { replies.push_back(reply); });
    screen_.Frame();
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Title"), "Quit?");
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Message"), "Your progress is saved.");
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Positive/Label"), "Yes");
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Negative/Label"), "No");
    EXPECT_TRUE(screen_.IsVisible("DesktopAlert/Panel"));
    EXPECT_FALSE(screen_.CapturePng("desktop_alert.png").empty());

    EXPECT_TRUE(input_.Tap("DesktopAlert/Panel/Negative"));
    screen_.Frame();
    // Comparing the whole vector also catches a second reply. The root node is gone as well, not
    // just the panel.
    EXPECT_EQ(replies, std::vector<IDesktopAlertPresenter::Reply>{IDesktopAlertPresenter::Reply::Negative});
    EXPECT_EQ(screen_.Node("DesktopAlert"), nullptr);
}

TEST_F(DesktopAlertDialogTest, OneButtonAlertAnswersPositiveThroughTheFacade) {
    auto desktop = std::make_shared<TivraPlatform::DesktopExt>(std::make_shared<DesktopAlertDialog>());
    TivraPlatform::NativeInterface::SetImplementation(desktop);
    std::optional<bool> answer;
    TivraPlatform::NativeInterface::ShowAlert("Notice", "Saved.", "OK",
                                              [&](bool positive) { answer = positive; });
    screen_.Frame();
    // The overload without a negative text creates no Negative node at all, rather than an empty
    // button.
    EXPECT_EQ(screen_.Node("DesktopAlert/Panel/Negative"), nullptr);
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(input_.Tap("DesktopAlert/Panel/Positive"));
    EXPECT_EQ(answer, true);
    // The facade is static, so the dialog would otherwise stay installed for later tests.
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}

TEST_F(DesktopAlertDialogTest, ALinkOpensItsPageAndTheBackKeyCancels) {
    std::vector<std::string> opened;
    engine::ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<IDesktopAlertPresenter::Reply> replies;
    dialog_.Present({"Notice",
                     "Agree?",
                     "OK",
                     "",
                     {"Terms of Service", "Privacy Policy"},
                     {"https://www.korvane.example/terms", "https://www.korvane.example/privacy"}},
                    [&](IDesktopAlertPresenter::Reply reply) { replies.push_back(reply); });
    screen_.Frame();
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Links/Link0/Label"), "Terms of Service");
    EXPECT_EQ(screen_.TextOf("DesktopAlert/Panel/Links/Link1/Label"), "Privacy Policy");
    EXPECT_TRUE(input_.Tap("DesktopAlert/Panel/Links/Link1"));
    screen_.Frame();
    // Links and addresses are matched by position: Link1 opens the second address. The alert stays
    // up afterwards and still waits for its reply.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.korvane.example/privacy"});
    EXPECT_TRUE(replies.empty()) << "a link does not answer";

    input_.PressBack();
    screen_.Frame();
    // The back key has its own reply, distinct from Negative, even on an alert that has no
    // negative button.
    EXPECT_EQ(replies, std::vector<IDesktopAlertPresenter::Reply>{IDesktopAlertPresenter::Reply::Cancel});
    EXPECT_EQ(screen_.Node("DesktopAlert"), nullptr);
    // The launcher captures opened by reference, so it must not outlive this test.
    engine::ApplicationInfo::SetUrlLauncher({});
}

TEST_F(DesktopAlertDialogTest, TheBackKeyAnswersFalseThroughTheFacade) {
    auto desktop = std::make_shared<TivraPlatform::DesktopExt>(std::make_shared<DesktopAlertDialog>());
    TivraPlatform::NativeInterface::SetImplementation(desktop);
    std::optional<bool> answer;
    TivraPlatform::NativeInterface::ShowAlertWithLinks("Notice", "Agree?", "OK", {"Terms"},
                                                       {"https://x.example"},
                                                       [&](bool positive) { answer = positive; });
    screen_.Frame();
    input_.PressBack();
    screen_.Frame();
    // A bool has no third value, so the dialog's Cancel arrives as false instead of leaving the
    // caller without an answer.
    EXPECT_EQ(answer, false);
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}

}  // namespace
