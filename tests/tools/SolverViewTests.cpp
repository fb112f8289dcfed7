// The cheat pad's Solver tab over its packaged template: usable fields only while no run is
// active, the default level list, the composed sheet name, the job number, and the settings
// the start button hands to SolverManager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/Slider.h"
#include "foundation/time/DateTime.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "tests/tools/AlertRecorder.h"
#include "tests/tools/DevToolsTestSupport.h"
#include "tools/devtools/CheatPadElements.h"
#include "tools/devtools/SolverView.h"
#include "tools/solver/SolverManager.h"

namespace {

using Tools::Solver::SolverManager;
using Tools::Solver::SolverView;

using tools_test::AlertRecorder;

class RecordingHandler : public Tools::Solver::ISolverHandler {
  public:
    std::vector<std::string> calls;
    std::int32_t GetLastLevelIndex() override { return 42; }
    void StartLevel(std::int32_t levelIndex) override { calls.push_back("level " + std::to_string(levelIndex)); }
    void StartSolver() override { calls.push_back("solve"); }
    void StopSolver() override { calls.push_back("stop"); }
    std::string GetGoogleSheetId() override { return "sheet"; }
};

class SolverViewTest : public devtools_test::DevToolsTest {
  protected:
    SolverViewTest() {
        engine::PlayerPrefs::DeleteAll();
        SolverManager::Instance().ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(alerts);
    }
    ~SolverViewTest() override {
        if (root != nullptr) engine::DestroyImmediate(root);
        SolverManager::Instance().ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        engine::PlayerPrefs::DeleteAll();
    }
    SolverView* Show() {
        root = engine::Instantiate(SolverView::TemplateName, fixture.pageParent()->transform());
        if (root == nullptr) return nullptr;
        fixture.pump().Frames(2);
        return root->GetComponent<SolverView>();
    }
    static void Type(engine::Component* element, const std::string& text) {
        element->gameObject()->GetComponent<engine::InputField>()->SetText(text);
    }

    std::shared_ptr<AlertRecorder> alerts = std::make_shared<AlertRecorder>();
    engine::GameObject* root = nullptr;
};

TEST_F(SolverViewTest, WithoutAHandlerStartAlertsAndStillCountsTheJob) {
    SolverView* view = Show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->elements().size(), 8u) << "every element of the template is collected";
    EXPECT_EQ(view->levels->Text(), "1--1") << "no handler: the last level index is -1";
    EXPECT_EQ(SolverView::JobNumber(), 1);
    const std::string today = TivraModule::DateTime::Now().ToString("yyyyMMdd");
    EXPECT_EQ(view->sheetNameHandler->date->text(), today);
    EXPECT_EQ(view->sheetNameHandler->jobNumber->text(), "1");
    EXPECT_EQ(view->sheetNameHandler->GetSheetName(), today + "#1&@");
    EXPECT_TRUE(view->solveButton->interactable());
    EXPECT_FALSE(view->stopButton->interactable());

    view->solveButton->Press();
    EXPECT_EQ(alerts->alerts, std::vector<std::string>{"Error|Require ISolverHandler|OK"});
    EXPECT_FALSE(SolverManager::Instance().IsActive());
    EXPECT_EQ(SolverView::JobNumber(), 2) << "the job number goes up even though no run started";
    EXPECT_TRUE(view->solveButton->interactable());
}

TEST_F(SolverViewTest, TheFieldsComposeTheNameAndStartARunThatLocksThemUntilStop) {
    auto handler = std::make_shared<RecordingHandler>();
    SolverManager::Instance().SetSolverHandler(handler);
    SolverView* view = Show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->levels->Text(), "1-42");

    const std::string today = TivraModule::DateTime::Now().ToString("yyyyMMdd");
    Type(view->customLabel.Get(), "smoke");
    Type(view->operatorName.Get(), "kim");
    EXPECT_EQ(view->sheetNameHandler->GetSheetName(), today + "#1&smoke@kim");
    // Only a whole number becomes the job number; the name shows the input as typed.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, int>>{{"x7", 1}, {"", 1}, {"7", 7}}) {
        view->sheetNameHandler->jobNumber->SetText(typed);
        EXPECT_EQ(SolverView::JobNumber(), stored) << typed;
        EXPECT_EQ(view->sheetNameHandler->GetSheetName(), today + "#" + typed + "&smoke@kim");
    }
    Type(view->levels.Get(), "5,7");
    Type(view->playCountText.Get(), "two");
    view->allowedMoveMultiplier->SetValue(2.5f);

    view->solveButton->Press();
    auto& manager = SolverManager::Instance();
    ASSERT_TRUE(manager.IsActive());
    EXPECT_EQ(manager.solverSetting().sheetName, today + "#7&smoke@kim");
    EXPECT_EQ(manager.solverSetting().levels, "5,7");
    EXPECT_EQ(manager.solverSetting().playCount, 1) << "an unparsable play count plays once";
    EXPECT_FLOAT_EQ(manager.solverSetting().allowedMoveMultiplier, 2.5f);
    EXPECT_FALSE(manager.solverSetting().randomMode);
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"level 5", "solve"}));
    EXPECT_EQ(SolverView::JobNumber(), 8);
    EXPECT_EQ(engine::PlayerPrefs::GetString("Solver.Levels"), "5,7") << "the fields are saved on start";
    for (const auto& element : view->elements()) EXPECT_FALSE(element->Interactable());
    EXPECT_FALSE(view->solveButton->interactable());
    EXPECT_TRUE(view->stopButton->interactable());

    view->stopButton->Press();
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(handler->calls.back(), "stop");
    for (const auto& element : view->elements()) EXPECT_TRUE(element->Interactable());
    EXPECT_TRUE(view->solveButton->interactable());
    EXPECT_FALSE(view->stopButton->interactable());
}

TEST_F(SolverViewTest, TheTimeScaleSliderSetsTheGameTimeScale) {
    SolverView* view = Show();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->timeScale.Get(), nullptr);
    view->timeScale->SetValue(4);
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 4.0);
}

}  // namespace
