// The level solver's driver: launch arguments, level lists, runs over a scripted game handler,
// result logging, the records, the solver-log URL, and the unattended run against the local
// back-end's endpoint.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "tests/tools/AlertRecorder.h"
#include "server/SolverLog.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/SheetTestSupport.h"
#include "tools/solver/EnvironmentArguments.h"
#include "tools/solver/SolverManager.h"
#include "tools/solver/SolverRecords.h"

namespace {

namespace fs = std::filesystem;
using namespace Tools::Solver;
using sheet_testing::SheetTest;
using TivraModule::GoogleSpreadSheet::GoogleSheetManager;

using tools_test::AlertRecorder;

// The game's side, scripted: it records what it is asked; with autoFinish each started play
// ends on the next frame (cleared when `clears` says so).
class ScriptedHandler : public ISolverHandler {
  public:
    std::vector<std::string> calls;
    std::int32_t lastLevel = 10;
    bool autoFinish = false;
    std::function<bool(std::int32_t)> clears = [](std::int32_t) { return false; };
    std::int32_t current = 0;

    std::int32_t GetLastLevelIndex() override { return lastLevel; }
    void StartLevel(std::int32_t levelIndex) override {
        current = levelIndex;
        calls.push_back("level " + std::to_string(levelIndex));
    }
    void StartSolver() override {
        calls.push_back("solve");
        if (!autoFinish) return;
        std::int32_t level = current;
        auto clear = clears;
        TivraModule::TaskManager::DoNextFrame(
            [level, clear] {
                auto result = std::make_shared<Match3SolverResult>();
                result->levelIndex = level;
                result->CustomEndResult = clear(level) ? Match3GameEndReason::WIN : Match3GameEndReason::MOVE;
                result->initialMoveCount = 20;
                result->usedMoveCount = 7;
                SolverManager::Instance().OnLevelFinished(clear(level), result);
            },
            1);
    }
    void StopSolver() override { calls.push_back("stop"); }
    std::string GetGoogleSheetId() override { return "solver-sheet"; }

    std::vector<std::string> Levels() const {
        std::vector<std::string> levels;
        for (const auto& call : calls)
            if (call.rfind("level ", 0) == 0) levels.push_back(call.substr(6));
        return levels;
    }
};

std::shared_ptr<const IBaseSheetData> Simple(std::int32_t level, const char* end = "WIN") {
    auto result = std::make_shared<SolverResult>();
    result->levelIndex = level;
    result->endResult = end;
    return result;
}

class SolverTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        Manager().ResetForTests();
        EnvironmentArgumentHelper::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(alerts);
        handler = std::make_shared<ScriptedHandler>();
        TivraModule::TaskRunner::Instance();
        SolverWebRequest::SetHostForTests(server.Origin());
        table.Write("tivraplatform.configuration.json", R"({"bundle": "com.korvane.hexmerge"})");
        engine::Resources::SetRoot(table.root());
        TivraPlatform::PlatformContext::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
    }
    void TearDown() override {
        Manager().ResetForTests();
        EnvironmentArgumentHelper::ResetForTests();
        SolverWebRequest::SetHostForTests(std::nullopt);
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        TivraModule::TaskRunner::ResetForTests();
        engine::Application::ResetForTests();
        engine::Random::ClearScript();
        TivraPlatform::PlatformContext::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        SheetTest::TearDown();
    }
    static SolverManager& Manager() { return SolverManager::Instance(); }
    void Settle(int frames = 5) {
        for (int i = 0; i < frames; ++i) {
            pump.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Until nothing is in flight towards the back-end.
    void Drain() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((SolverWebRequest::Outstanding() > 0 ||
                TivraModule::GoogleSpreadSheet::GoogleSheetManager::InFlight() > 0) &&
               std::chrono::steady_clock::now() < until)
            Settle(1);
        Settle(3);
    }

    std::shared_ptr<AlertRecorder> alerts = std::make_shared<AlertRecorder>();
    std::shared_ptr<ScriptedHandler> handler;
    testing_support::TempFolder table{"solver-assets"};
};

TEST_F(SolverTest, WholeCommandLinesParseIntoLowerCasedNamesInFirstSeenOrder) {
    EnvironmentArgumentHelper::ParseArguments({"/usr/bin/tivra-game", "--headless", "--frames", "10",
                                               "RunGroup=ci", "Levels=1", "a=b=c", "LEVELS=2-3"});
    std::vector<std::pair<std::string, std::string>> expected = {
        {"/usr/bin/tivra-game", ""}, {"--headless", ""}, {"--frames", ""}, {"10", ""},
        {"rungroup", "ci"},          {"levels", "2-3"},  {"a", "b"}};
    EXPECT_EQ(EnvironmentArgumentHelper::environmentArguments().entries(), expected);
}

TEST_F(SolverTest, TheSolverHandlerIsValidWithRunGroupAndLevelsAndHandlersActivateInOrder) {
    auto solver = std::make_shared<VaneSolverEnvironmentArgumentHandler>(nullptr, handler, 1.0f);
    ArgumentMap both;
    both.Set("rungroup", "Nightly");
    both.Set("levels", "1-3");
    ArgumentMap alone;
    alone.Set("rungroup", "Nightly");
    EXPECT_TRUE(solver->IsValidArgument(both));
    EXPECT_FALSE(solver->IsValidArgument(alone));

    struct Recording : IEnvironmentArgumentHandler {
        std::vector<std::string>* log;
        std::string name;
        bool valid;
        bool IsValidArgument(const ArgumentMap&) override { return valid; }
        void Activate(const ArgumentMap&) override { log->push_back(name); }
    };
    std::vector<std::string> log;
    for (auto [name, valid] :
         {std::pair{"first", true}, std::pair{"skipped", false}, std::pair{"third", true}}) {
        auto recording = std::make_shared<Recording>();
        recording->log = &log;
        recording->name = name;
        recording->valid = valid;
        EnvironmentArgumentHelper::AddHandler(recording);
    }
    EXPECT_TRUE(EnvironmentArgumentHelper::HasValidHandler());
    EnvironmentArgumentHelper::ActivateHandler();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
}

TEST_F(SolverTest, LevelListsFollowTheirSyntax) {
    struct Case {
        const char* text;
        std::int32_t last;
        std::optional<std::vector<std::int32_t>> levels;
    } cases[] = {
        {"3,1-2,3", 10, std::vector<std::int32_t>{3, 1, 2, 3}},
        {"-3", 10, std::vector<std::int32_t>{1, 2, 3}},
        {"2-", 4, std::vector<std::int32_t>{2, 3, 4}},
        {" 4 , +5, x, -6,", 10, std::vector<std::int32_t>{4, 5, 1, 2, 3, 4, 5, 6}},
        {"5-4", 10, std::vector<std::int32_t>{}},
        {"5-3", 10, std::nullopt},
        {"1-3-9", 10, std::vector<std::int32_t>{1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(SolverManager::ParseLevels(c.text, c.last), c.levels) << c.text;
}

TEST_F(SolverTest, WithoutAHandlerTheAlertShowsAndNothingElseChanges) {
    SolverSetting setting;
    setting.levels = "1";
    EXPECT_FALSE(Manager().StartSolver(setting));
    EXPECT_EQ(alerts->alerts, std::vector<std::string>{"Error|Require ISolverHandler|OK"});
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_EQ(Manager().GetLastLevelIndex(), -1);
}

TEST_F(SolverTest, PlaysEachLevelItsCountOrUntilAClearAndStartsTheNextOneFrameLater) {
    Manager().SetSolverHandler(handler);
    SolverSetting setting;
    setting.levels = "5,7";
    setting.playCount = 2;
    testing_support::CapturingConsole console;
    ASSERT_TRUE(Manager().StartSolver(setting));
    EXPECT_TRUE(console.Contains(SolverManager::NoSheetLine));
    EXPECT_EQ(Manager().logger(), nullptr);
    for (int play = 0; play < 4; ++play) {
        Manager().OnLevelFinished(false, Simple(0));
        EXPECT_EQ(handler->Levels().size(), static_cast<std::size_t>(play + 1))
            << "the next start waits a frame";
        Settle(1);
    }
    EXPECT_EQ(handler->Levels(), (std::vector<std::string>{"5", "5", "7", "7"}));
    EXPECT_EQ(handler->calls.back(), "stop");
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_TRUE(console.Contains("<color=lime>OnLevelFinished: False</color>"));
    Manager().OnLevelFinished(true, Simple(0));
    Settle(2);
    EXPECT_EQ(handler->Levels().size(), 4u) << "ignored while not active";

    handler->calls.clear();
    setting.levels = "1,2";
    setting.playCount = 3;
    setting.advanceAfterWinning = true;
    ASSERT_TRUE(Manager().StartSolver(setting));
    Manager().OnLevelFinished(true, Simple(1));
    EXPECT_TRUE(console.Contains("<color=lime>OnLevelFinished: True</color>"));
    Settle(1);
    EXPECT_EQ(handler->Levels(), (std::vector<std::string>{"1", "2"})) << "a clear moves on";
}

TEST_F(SolverTest, RandomModePlaysDistinctLevelsInTheScriptedOrder) {
    Manager().SetSolverHandler(handler);
    engine::Random::ScriptInts({50, 10, 90, 20, 80, 30, 70, 40, 60, 5});
    SolverSetting setting;
    setting.levels = "1-10";
    setting.randomMode = true;
    setting.randomModeCount = 2;
    ASSERT_TRUE(Manager().StartSolver(setting));
    EXPECT_EQ(Manager().levels(), (std::vector<std::int32_t>{10, 2}));
}

TEST_F(SolverTest, ResultsGoToTheSheetOneRowEachOrInBlocksOrToTheLogHandler) {
    Manager().SetSolverHandler(handler);
    SolverSetting setting;
    setting.sheetName = "Rows";
    setting.levels = "1-3";
    Manager().SheetHeader = Simple(0, "header");
    ASSERT_TRUE(Manager().StartSolver(setting));
    for (int i = 1; i <= 3; ++i) {
        Manager().OnLevelFinished(false, Simple(i));
        Settle(1);
    }
    Drain();
    GoogleSheetManager sheet("solver-sheet");
    EXPECT_EQ(Run(sheet.GetColumn("Rows", 1, 1, 4)),
              (TivraModule::GoogleSpreadSheet::Row{"0", "1", "2", "3"}));

    // Two levels of three plays: one block of six.
    server.ClearRequests();
    Manager().SendLogLevelCount = 2;
    setting.sheetName = "Blocks";
    setting.levels = "1-2";
    setting.playCount = 3;
    ASSERT_TRUE(Manager().StartSolver(setting));
    for (int i = 0; i < 6; ++i) {
        Manager().OnLevelFinished(false, Simple(10 + i));
        Settle(1);
    }
    Drain();
    std::vector<std::string> orders;
    for (const auto& form : Forms()) orders.push_back(form[0].second);
    EXPECT_EQ(std::count(orders.begin(), orders.end(), "setRange"), 1);

    EXPECT_EQ(Run(sheet.GetColumn("Blocks", 2, 1, 6)),
              (TivraModule::GoogleSpreadSheet::Row{"10", "11", "12", "13", "14", "15"}));

    // An early stop writes what the buffer holds.
    setting.sheetName = "Early";
    ASSERT_TRUE(Manager().StartSolver(setting));
    Manager().OnLevelFinished(false, Simple(20));
    EXPECT_EQ(Manager().LogDataList().size(), 1u);
    Manager().StopSolver();
    EXPECT_TRUE(Manager().LogDataList().empty());
    Drain();
    EXPECT_EQ(Run(sheet.GetRow("Early", 2, 1, 1)), (TivraModule::GoogleSpreadSheet::Row{"20"}));

    struct Taker : ISolverLogHandler {
        int taken = 0;
        void OnEndGame(std::shared_ptr<const IBaseSheetData>) override { ++taken; }
    };
    auto taker = std::make_shared<Taker>();
    Manager().SetSolverLogHandler(taker);
    server.ClearRequests();
    setting.sheetName = "";
    ASSERT_TRUE(Manager().StartSolver(setting));
    Manager().OnLevelFinished(false, Simple(30));
    EXPECT_EQ(taker->taken, 1);
    Drain();
    EXPECT_TRUE(Forms().empty());
}

TEST_F(SolverTest, RecordsRenderTheirRows) {
    Match3SolverResult result;
    result.RepoId = "repo";
    result.levelIndex = 12;
    result.CustomEndResult = Match3GameEndReason::MOVE;
    result.initialMoveCount = 20;
    result.usedMoveCount = 20;
    result.ShuffleCount = 1;
    result.MoveCoordinates = std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 4}, {5, 6}};
    result.CascadeCount = 2;
    result.MaxCascadeCount = 1;
    result.StarCount = 0;
    result.DynamicDifficulty = -1;
    const std::string version = engine::ApplicationInfo::version();
    EXPECT_EQ(result.GetValue(), (std::vector<std::string>{"repo", version, "12", "1", "MOVE", "20", "20",
                                                           "1", "", "", "3:4,5:6", "2", "1", "0", "-1"}));
    result.LeftMissions = std::vector<std::pair<std::string, std::int32_t>>{{"red", 2}, {"ice", -1}};
    EXPECT_EQ(result.GetValue()[8], "red:2,ice:-1");
    result.CustomEndResult = static_cast<Match3GameEndReason>(9);
    EXPECT_EQ(result.EndResult(), "9");

    // Rendered after the play was counted: a first play shows 2.
    Manager().SetSolverHandler(handler);
    SolverSetting setting;
    setting.levels = "1";
    setting.playCount = 3;
    ASSERT_TRUE(Manager().StartSolver(setting));
    Manager().JustFinishLevel(false, Simple(1));
    EXPECT_EQ(result.GetValue()[3], "2");

    EXPECT_EQ(Match3SolverHeader().GetValue().size(), 15u);
    EXPECT_EQ(Match3SolverHeader().GetValue()[3], "TryNumber");
    SolverResult simple;
    simple.levelIndex = 4;
    simple.endResult = "WIN";
    simple.initialMoveCount = 30;
    simple.usedMoveCount = 12;
    simple.RetryCount = 2;
    EXPECT_EQ(simple.GetValue(), (std::vector<std::string>{"4", "WIN", "2", "30", "12"}));
}

TEST_F(SolverTest, TheSolverLogUrlNamesEveryParameterInOrderEscaped) {
    using namespace std::chrono;
    struct Case {
        Ticks duration;
        const char* text;
    } cases[] = {{duration_cast<Ticks>(milliseconds(65500)), "00:01:05.5000000"},
                 {duration_cast<Ticks>(hours(2)), "02:00:00"},
                 {duration_cast<Ticks>(hours(26) + minutes(3) + seconds(4)), "1.02:03:04"},
                 {Ticks(-1), "-00:00:00.0000001"},
                 {Ticks(0), "00:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(SolverWebRequest::FormatDuration(c.duration), c.text);

    DefaultSolverWebRequestParameter parameter;
    parameter.runGroup = "night & day";
    parameter.levelIndex = 3;
    parameter.executionTime = duration_cast<Ticks>(milliseconds(65500));
    parameter.endResult = "WIN";
    parameter.initialMoveCount = 20;
    parameter.usedMoveCount = 7;
    parameter.values = std::vector<std::string>{"a", "b=c", "d#e"};
    const std::string version = engine::ApplicationInfo::version();
    EXPECT_EQ(SolverWebRequest::BuildUrl(parameter),
              server.Origin() + "/log.xlg?AppId=hexmerge&AppVersion=" + version +
                  "&RunGroup=night%20%26%20day&LevelIndex=3&ExecutionTime=00%3A01%3A05.5000000&EndResult=WIN"
                  "&InitialMoveCount=20&UsedMoveCount=7&v1=a&v2=b%3Dc&v3=d%23e");
    SolverWebRequest::SendLog(parameter);
    parameter.endResult = "TOTAL";
    parameter.values.reset();
    EXPECT_EQ(SolverWebRequest::BuildUrl(parameter).find("&v1"), std::string::npos);
    Drain();
    auto rows = TivraBackend::SolverLogRows(server.backend(), "night & day");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["values"], nlohmann::json::array({"a", "b=c", "d#e"}));
    EXPECT_EQ(rows[0]["ExecutionTime"], "00:01:05.5000000");
    EXPECT_EQ(rows[0]["AppId"], "hexmerge");
}

class UnattendedTest : public SolverTest {
  protected:
    void SetUp() override {
        SolverTest::SetUp();
        previous = fs::current_path();
        fs::current_path(work.root());
    }
    void TearDown() override {
        fs::current_path(previous);
        SolverTest::TearDown();
    }
    std::shared_ptr<VaneSolverEnvironmentArgumentHandler> Launch(std::vector<std::string> words) {
        words.insert(words.begin(), "tivra-game");
        EnvironmentArgumentHelper::ParseArguments(words);
        auto solver = std::make_shared<VaneSolverEnvironmentArgumentHandler>(
            std::make_shared<Match3SolverHeader>(), handler, 1.0f);
        EnvironmentArgumentHelper::AddHandler(solver);
        EnvironmentArgumentHelper::ActivateHandler();
        return solver;
    }
    // The frame loop turns a request into the quit itself.
    static bool Quit() { return engine::Application::QuitRequested() || engine::Application::HasQuit(); }
    bool RunUntilQuit() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Quit() && std::chrono::steady_clock::now() < until) Settle(1);
        return Quit();
    }
    std::vector<std::string> LogLines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing_support::TempFolder work{"solver-work"};
    fs::path previous;
};

TEST_F(UnattendedTest, ARunWritesItsLogReportsEveryPlayAndTotalThenQuitsWithZero) {
    handler->autoFinish = true;
    auto solver = Launch({"--headless", "RunGroup=Nightly", "Levels=2-3", "PlayCount=2"});
    ASSERT_TRUE(RunUntilQuit());
    EXPECT_EQ(engine::Application::exitCode(), 0);
    EXPECT_EQ(handler->Levels(), (std::vector<std::string>{"2", "2", "3", "3"}));
    EXPECT_EQ(SolverWebRequest::Outstanding(), 0) << "every report went out before the quit";

    auto lines = LogLines(solver->tempFileName());
    ASSERT_EQ(lines.size(), 1u + 5u + 4u + 1u);
    EXPECT_EQ(lines[0].rfind("StartApplication: ", 0), 0u);
    EXPECT_EQ(lines[1], "Parameter: tivra-game: ");
    EXPECT_EQ(lines[3], "Parameter: rungroup: Nightly");
    EXPECT_EQ(lines[5], "Parameter: playcount: 2");
    for (int i = 6; i < 10; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].rfind("OnEndGame: ", 0), 0u);
    EXPECT_EQ(lines[10].rfind("OnEndSolver: ", 0), 0u);
    EXPECT_EQ(solver->tempFileName().parent_path(), work.root() / "Nightly");
    EXPECT_EQ(solver->tempFileName().stem().string().size(), 36u);

    auto rows = TivraBackend::SolverLogRows(server.backend(), "Nightly");
    ASSERT_EQ(rows.size(), 5u);
    // The GETs run side by side: their rows may arrive in any order.
    std::multiset<std::string> tries;
    int totals = 0;
    for (const auto& row : rows) {
        if (row["EndResult"] == "TOTAL") {
            ++totals;
            EXPECT_EQ(row["values"], nlohmann::json::array());
            EXPECT_EQ(row["LevelIndex"], "0");
            continue;
        }
        EXPECT_EQ(row["EndResult"], "MOVE");
        ASSERT_EQ(row["values"].size(), 15u);
        if (row["LevelIndex"] == "2") tries.insert(row["values"][3].get<std::string>());
    }
    EXPECT_EQ(totals, 1);
    EXPECT_EQ(tries, (std::multiset<std::string>{"2", "3"})) << "rendered after the play was counted";
    GoogleSheetManager sheet("solver-sheet");
    EXPECT_TRUE(Run(sheet.HasSheet("Nightly"))) << "the tab is still made, with its header";
}

TEST_F(UnattendedTest, ARunGroupNamingAnotherFolderStaysInsideTheWorkingDirectory) {
    handler->autoFinish = true;
    auto solver = Launch({"RunGroup=../x", "Levels=1"});
    ASSERT_TRUE(RunUntilQuit());
    EXPECT_EQ(solver->tempFileName().parent_path(), work.root() / "___x");
    EXPECT_FALSE(fs::exists(work.root().parent_path() / "x"));
    EXPECT_EQ(TivraBackend::SolverLogRows(server.backend(), "../x").size(), 2u)
        << "the name sent is kept as given";
}

TEST_F(UnattendedTest, AnUnreadablePlayCountQuitsWithAFailure) {
    for (const char* words : {"PlayCount=abc", "MoveMultiplier=1,5"}) {
        SCOPED_TRACE(words);
        engine::Application::ResetForTests();
        EnvironmentArgumentHelper::ResetForTests();
        Launch({"RunGroup=bad", "Levels=1", words});
        EXPECT_TRUE(Quit());
        EXPECT_EQ(engine::Application::exitCode(), 1);
        EXPECT_TRUE(handler->calls.empty());
    }
}

TEST_F(UnattendedTest, AStalledEndpointStillLetsTheRunEnd) {
    TivraBackend::Fault stall;
    stall.method = "GET";
    stall.path = TivraBackend::SolverLogPath;
    stall.kind = TivraBackend::FaultKind::Stall;
    stall.times = TivraBackend::Fault::Always;
    server.AddFault(stall);
    PointAt(server.Url(sheet_testing::WebAppPath()), 1);
    handler->autoFinish = true;
    auto began = std::chrono::steady_clock::now();
    Launch({"RunGroup=Stalled", "Levels=1"});
    ASSERT_TRUE(RunUntilQuit());
    EXPECT_EQ(engine::Application::exitCode(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
    server.backend().ReleaseStalled();
}

}  // namespace
