// The assembled game run unattended from its launch arguments against the local back-end:
// it plays the levels, reports each play and the total, and quits by itself; the frame cap
// coming first is a failure; the player's preference store is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/SolverLog.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/SheetTestSupport.h"
#include "tools/solver/ZentraSolverHandler.h"

namespace {

namespace fs = std::filesystem;
using sheet_testing::SheetTest;
using TivraModule::GoogleSpreadSheet::GoogleSheetManager;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class SolverGameRunTest : public SheetTest {
  protected:
    // Runs the game in the work folder; the exit status.
    int Game(const std::string& arguments) {
        const std::string origin = server.Url("");
        const std::string command = "cd '" + work.root().string() + "' && XDG_DATA_HOME='" +
                                    (work.root() / "data").string() + "' TIVRA_BACKEND_ORIGIN='" +
                                    origin.substr(0, origin.find_last_not_of('/') + 1) +
                                    "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 50 '" +
                                    TIVRA_GAME_PATH + "' --headless " + arguments + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<fs::path> Files(const fs::path& under, const std::string& name) {
        std::vector<fs::path> found;
        if (!fs::exists(under)) return found;
        for (const auto& entry : fs::recursive_directory_iterator(under))
            if (entry.is_regular_file() && (name.empty() || entry.path().filename() == name))
                found.push_back(entry.path());
        return found;
    }
    testing_support::TempFolder work{"solver-game"};
};

TEST_F(SolverGameRunTest, AnUnattendedRunPlaysReportsAndQuitsByItselfLeavingThePreferencesAlone) {
    // A player's store first, made by a short ordinary run.
    ASSERT_EQ(Game("--frames 5"), 0) << ReadAll(work.root() / "err.txt");
    auto stores = Files(work.root() / "data", "prefs.sqlite");
    ASSERT_EQ(stores.size(), 1u);
    const std::string before = ReadAll(stores[0]);
    const std::size_t earlier = server.Requests().size();

    ASSERT_EQ(Game("--frames 1000000 RunGroup=ci Levels=1-3 PlayCount=2 MoveMultiplier=0.2"), 0)
        << ReadAll(work.root() / "err.txt");
    EXPECT_EQ(ReadAll(stores[0]), before) << "the player's store is untouched, byte for byte";

    auto logs = Files(work.root() / "ci", "");
    ASSERT_EQ(logs.size(), 1u);
    int endGames = 0;
    bool endSolver = false;
    for (const std::string& line : Lines(ReadAll(logs[0]))) {
        if (line.rfind("OnEndGame: ", 0) == 0) ++endGames;
        if (line.rfind("OnEndSolver: ", 0) == 0) endSolver = true;
        EXPECT_EQ(line.find("--frames"), std::string::npos) << "the runtime's options are not parameters";
    }
    EXPECT_EQ(endGames, 6);
    EXPECT_TRUE(endSolver);

    auto rows = TivraBackend::SolverLogRows(server.backend(), "ci");
    ASSERT_EQ(rows.size(), 7u);
    int plays = 0;
    int totals = 0;
    const auto& titles = Tools::Solver::ZentraSolverHeader::Titles();
    for (const auto& row : rows) {
        if (row.value("EndResult", "") == "TOTAL") {
            ++totals;
            continue;
        }
        ++plays;
        ASSERT_TRUE(row.contains("values"));
        const auto& values = row["values"];
        ASSERT_EQ(values.size(), titles.size());
        EXPECT_EQ(values[0], "zentra");
        EXPECT_EQ(values[2], row["LevelIndex"].get<std::string>());
        EXPECT_EQ(values[4], row["EndResult"]);
        EXPECT_EQ(values[4], "WIN") << "twenty turns: the allowance runs out with the game going on";
        EXPECT_EQ(values[5], "20");
        EXPECT_EQ(values[6], row["UsedMoveCount"].get<std::string>());
        const int level = std::stoi(values[2].get<std::string>());
        EXPECT_EQ(values[7], (std::vector<std::string>{"NORMAL", "BLOCK3", "BOMB"})[static_cast<std::size_t>(level - 1)]);
    }
    EXPECT_EQ(plays, 6);
    EXPECT_EQ(totals, 1);

    // Only the solver's own reports and the sheet: no login, analytics or update check.
    std::set<std::string> paths;
    auto all = server.Requests();
    for (std::size_t i = earlier; i < all.size(); ++i) paths.insert(all[i].path);
    for (const auto& path : paths)
        EXPECT_TRUE(path == "/log.xlg" || path.rfind(TivraBackend::SheetWebAppPrefix, 0) == 0) << path;
    EXPECT_TRUE(paths.count("/log.xlg"));
    GoogleSheetManager sheet("local-qa-solver-results");
    auto header = Run(sheet.GetRow("ci", 1, 1, static_cast<std::int32_t>(titles.size())));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, titles);
}

TEST_F(SolverGameRunTest, TheFrameCapComingFirstEndsTheRunWithOneLineAndAFailure) {
    const int status = Game("--frames 50 RunGroup=ci Levels=1-3 PlayCount=2 MoveMultiplier=0.2");
    EXPECT_NE(status, 0);
    // The game's own log shares the stream: the run's last line says why it ended.
    auto lines = Lines(ReadAll(work.root() / "err.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "tivra-game: the solver run reached the --frames cap before it ended");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);
}

}  // namespace
