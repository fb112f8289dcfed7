#include <gtest/gtest.h>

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
    EXPECT_EQ(screen_.Node("DesktopAlert/Panel/Negative"), nullptr);
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(input_.Tap("DesktopAlert/Panel/Positive"));
    EXPECT_EQ(answer, true);
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}

}  // namespace
