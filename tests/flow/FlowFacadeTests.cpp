// The flow facades: safe answers with nothing installed, every call reaching the installed
// port with its own arguments and in order, and reset back to the defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/facades/FlowFacades.h"

namespace {

using namespace Flow;

// Drives the flow facades through static calls and checks what arrives at the installed ports. The
// ports, the free-continue flag and the two session values in Director are process-wide, so the
// fixture resets them around each test; otherwise one test's port would answer in the next. A test
// installs a recorder or a lambda with SetPort, makes facade calls and compares the collected text
// with a literal list, which checks arguments, order and number of calls at once. The last tests
// cover the return to the defaults and the lifetime of a port that removes itself during its own
// call.
class FlowFacadeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFacadesForTests(); }
    // Some tests install lambdas that capture locals of the test body by reference. Those locals
    // are gone once the body returns, so the ports must be dropped here before another facade call
    // can reach them.
    void TearDown() override { ResetFacadesForTests(); }
};

TEST_F(FlowFacadeTest, WithNothingInstalledEveryCallIsHarmlessAndAnswersSafely) {
    AchievementHandler::ReportScoreAchievement(1000);
    AchievementHandler::ReportMadeSeven10TimeinBombMode();
    ClearInfoLogHelper::OnStartGame("MODE1", 1, 999, true);
    ClearInfoLogHelper::OnEndGame(true, 3, 999, 70);
    EconomyLog::SendEconomyLog(LOG_FROM::CLEAR_REWARD, "coin", 21);
    ActionEventLogger::SendCompleteLevelLog();
    RandomBoxManager::ResetTime();
    MessageManager::Send(MessageKey::ResetHammer);

    // The default answers are not uniform: the mission reward counts as already complete, while
    // the free continue counts as not available.
    EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    EXPECT_FALSE(UIUX::isFreeContinueUser());
    EXPECT_EQ(Director::playCountByOneSession, 0);
    EXPECT_FALSE(Director::isRatePopupSaw);
}

// Each report must reach its own port method with its own argument.
TEST_F(FlowFacadeTest, EveryAchievementReportReachesThePortInOrder) {
    struct Case {
        std::function<void()> call;
        const char* recorded;
    };
    // The score 3000000000 is above the 32-bit maximum of 2147483647, so the first case also shows
    // that the score stays 64-bit all the way to the port.
    const std::vector<Case> cases = {
        {[] { AchievementHandler::ReportScoreAchievement(3000000000LL); },
         "ReportScoreAchievement(3000000000)"},
        {[] { AchievementHandler::ReportRemoved7BombinOndeRoundinBombMode(); },
         "ReportRemoved7BombinOndeRoundinBombMode()"},
        {[] { AchievementHandler::EndedRoundWithExactly777(777); }, "EndedRoundWithExactly777(777)"},
        {[] { AchievementHandler::ReportPlayAchievement(); }, "ReportPlayAchievement()"},
        {[] { AchievementHandler::ReportPlayedBombModeSevenTime(); }, "ReportPlayedBombModeSevenTime()"},
        {[] { AchievementHandler::ReportUnderScoreAchievement(10); }, "ReportUnderScoreAchievement(10)"},
        {[] { AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays(); },
         "ReportScoredOver7000inAllmodesinSevenDays()"},
        {[] { AchievementHandler::ReportBestScore(); }, "ReportBestScore()"},
        {[] { AchievementHandler::ReportWastebasketAchievement(5); }, "ReportWastebasketAchievement(5)"},
        {[] { AchievementHandler::ReportUndoAchievement(10); }, "ReportUndoAchievement(10)"},
        {[] { AchievementHandler::ReportHammerAchievement(20); }, "ReportHammerAchievement(20)"},
        {[] { AchievementHandler::ReportComboAchievement(1); }, "ReportComboAchievement(1)"},
        {[] { AchievementHandler::ReportMakeAchievement(7); }, "ReportMakeAchievement(7)"},
        {[] { AchievementHandler::ReportExplosion7Achievement(); }, "ReportExplosion7Achievement()"},
        {[] { AchievementHandler::ReportMadeSeven10TimeinBombMode(); }, "ReportMadeSeven10TimeinBombMode()"},
    };
    // The test keeps its own reference, so the recorded calls can still be read after the facade
    // has let go of the port.
    auto recorder = std::make_shared<AchievementRecorder>();
    AchievementHandler::SetPort(recorder);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        c.call();
        expected.push_back(c.recorded);
    }
    EXPECT_EQ(recorder->calls, expected);

    AchievementHandler::ResetForTests();
    // With the port gone this call must not be recorded, so the recorder stays at the 15 entries
    // from the table.
    AchievementHandler::ReportBestScore();
    EXPECT_EQ(recorder->calls.size(), expected.size());
}

TEST_F(FlowFacadeTest, LoggersForwardTheirArgumentsInOrder) {
    auto clearLog = std::make_shared<ClearInfoLogRecorder>();
    ClearInfoLogHelper::SetPort(clearLog);
    std::vector<std::string> economy;
    // The text holds both the name and the number of the source, so a mismatch between them would
    // show: USE_WASTE_BASKET with -30 becomes "USE_WASTE_BASKET 2 coin -30".
    EconomyLog::SetPort([&economy](LOG_FROM from, const std::string& item, std::int32_t quantity) {
        economy.push_back(ToString(from) + " " + std::to_string(static_cast<int>(from)) + " " + item + " " +
                          std::to_string(quantity));
    });
    std::vector<std::string> counters;
    ActionEventLogger::SetPort([&counters](const std::string& key) { counters.push_back(key); });
    int resets = 0;
    RandomBoxManager::SetPort([&resets] { ++resets; });

    // Calls to the four facades are interleaved to show that none lands in another's port and that
    // the order within a port is kept.
    ClearInfoLogHelper::OnStartGame("MODE1", 1, 999, true);
    ClearInfoLogHelper::OnPause(4, 999, 120);
    ClearInfoLogHelper::OnContinueGame(5);
    EconomyLog::SendEconomyLog(LOG_FROM::USE_WASTE_BASKET, "coin", -30);
    ClearInfoLogHelper::OnEndGame(true, 9, 999, 3000000000LL);
    EconomyLog::SendEconomyLog(LOG_FROM::CLEAR_REWARD, "coin", 45);
    ActionEventLogger::SendCompleteLevelLog();
    ActionEventLogger::SendContinueCount();
    RandomBoxManager::ResetTime();
    RandomBoxManager::ResetTime();

    const std::vector<std::string> clearExpected = {"OnStartGame(MODE1, 1, 999, true)",
                                                    "OnPause(4, 999, 120)", "OnContinueGame(5)",
                                                    "OnEndGame(true, 9, 999, 3000000000)"};
    EXPECT_EQ(clearLog->calls, clearExpected);
    const std::vector<std::string> economyExpected = {"USE_WASTE_BASKET 2 coin -30",
                                                      "CLEAR_REWARD 3 coin 45"};
    EXPECT_EQ(economy, economyExpected);
    // The callers pass no key: SendCompleteLevelLog supplies AEO_LEVEL and SendContinueCount
    // supplies AEO_CONT.
    EXPECT_EQ(counters, (std::vector<std::string>{"AEO_LEVEL", "AEO_CONT"}));
    EXPECT_EQ(resets, 2);
}

TEST_F(FlowFacadeTest, LogSourcesKeepTheirNumbersAndNames) {
    const std::vector<std::pair<LOG_FROM, std::string>> table = {
        {LOG_FROM::TUTORIAL, "TUTORIAL"},
        {LOG_FROM::DAILY_REWARD, "DAILY_REWARD"},
        {LOG_FROM::USE_WASTE_BASKET, "USE_WASTE_BASKET"},
        {LOG_FROM::CLEAR_REWARD, "CLEAR_REWARD"},
        {LOG_FROM::USE_UNDO, "USE_UNDO"},
        {LOG_FROM::USE_HAMMER, "USE_HAMMER"},
        {LOG_FROM::UNLOCK_3_BLOCKS_MODE, "UNLOCK_3_BLOCKS_MODE"},
        {LOG_FROM::UNLOCK_ROTATE_LOCK, "UNLOCK_ROTATE_LOCK"},
        {LOG_FROM::UX_FREE_ITEM, "UX_FREE_ITEM"},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The position in the table is the expected number, so an enumerator inserted in the
        // middle shifts the later ones and fails here.
        EXPECT_EQ(static_cast<std::size_t>(table[i].first), i);
        EXPECT_EQ(ToString(table[i].first), table[i].second);
    }
    // A value without a name is rendered as its number.
    EXPECT_EQ(ToString(static_cast<LOG_FROM>(42)), "42");
}

TEST_F(FlowFacadeTest, ScriptedAnswersHoldUntilReset) {
    // The port answers false because the default is true; an equal answer could not tell the two
    // apart.
    DailyMissionHandler::SetPort([] { return false; });
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete());

    // With no port installed, the setter changes a plain flag that the getter then returns.
    UIUX::SetFreeContinueUser(true);
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    // The continue popup clears it after showing the free continue.
    UIUX::SetFreeContinueUser(false);
    EXPECT_FALSE(UIUX::isFreeContinueUser());

    struct Flag : IUIUXPort {
        // Starts true while the plain flag was just set to false, so the next true answer has to
        // come from this port.
        bool value = true;
        bool IsFreeContinueUser() override { return value; }
        void SetFreeContinueUser(bool v) override { value = v; }
    };
    auto flag = std::make_shared<Flag>();
    UIUX::SetPort(flag);
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    UIUX::SetFreeContinueUser(false);
    EXPECT_FALSE(flag->value);

    Director::playCountByOneSession += 3;
    Director::isRatePopupSaw = true;

    // One call has to drop both ports and put both Director values back.
    ResetFacadesForTests();
    EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    EXPECT_FALSE(UIUX::isFreeContinueUser());
    EXPECT_EQ(Director::playCountByOneSession, 0);
    EXPECT_FALSE(Director::isRatePopupSaw);
}

// A port that uninstalls itself while answering must not be destroyed under its own call.
TEST_F(FlowFacadeTest, APortMayReplaceItselfWhileCalled) {
    std::string seen = "kept alive";
    // The closure owns a copy of the string and reads it after SetPort has replaced the closure.
    // That read is valid only if the facade holds on to the running port until the call returns.
    DailyMissionHandler::SetPort([seen] {
        DailyMissionHandler::SetPort({});
        return seen == "kept alive";
    });
    EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete());

    struct SelfRemoving : AchievementRecorder {
        std::int32_t ReportBestScore() override {
            AchievementHandler::SetPort(nullptr);
            // The base method appends to this object's own list, so the object must outlive the
            // SetPort(nullptr) before it.
            return AchievementRecorder::ReportBestScore();
        }
    };
    auto port = std::make_shared<SelfRemoving>();
    std::weak_ptr<SelfRemoving> watch = port;
    // Moving the pointer in leaves no owner in the test. With a reference kept here the object
    // would survive in any case and the test would prove nothing.
    AchievementHandler::SetPort(std::move(port));
    AchievementHandler::ReportBestScore();
    // The hold taken for the call must end with it, or the removed port would stay alive.
    EXPECT_TRUE(watch.expired());
    AchievementHandler::ReportBestScore();  // silent again
}

}  // namespace
