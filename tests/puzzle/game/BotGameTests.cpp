// Whole games played by a bot that drops a random legal placement, in every mode, checked
// turn by turn and game by game: the lock is given back after every turn, the cell views show
// the model, each game ends exactly once, its score is the sum of its turn scores worked out
// on a copy of the board, and its reward follows the coin table. The tests play a few games per
// mode; scripts/soak.sh plays thousands (TIVRA_SOAK_GAMES) in an optimised sanitizer build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/PriceRules.h"
#include "puzzle/rules/TurnRules.h"
#include "puzzle/rules/TurnScore.h"
#include "store/Wallet.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

struct BotRun {
    GAME_MODE mode;
    int games;  // in the tests; TIVRA_SOAK_GAMES overrides it
    bool videoContinue;
    bool coin2x;
    unsigned seed;
};

int GamesToPlay(const BotRun& run) {
    const char* text = std::getenv("TIVRA_SOAK_GAMES");
    if (text == nullptr || *text == 0) return run.games;
    char* end = nullptr;
    long games = std::strtol(text, &end, 10);
    if (*end != 0 || games < 1 || games > 1000000) {
        ADD_FAILURE() << "TIVRA_SOAK_GAMES is not a count of games: " << text;
        return 0;
    }
    return static_cast<int>(games);
}

// The placements as the rules name them: for each offer, every free cell and every rotation
// the offer may take, the cells MergeRules::BlockTargets gives where its target check passes.
std::vector<Zentra::Placement> RulesPlacements(const Puzzle::BoardModel& model,
                                               const std::vector<Puzzle::OfferedBlock>& offers) {
    std::vector<Zentra::Placement> out;
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const auto& offer = offers[k];
        std::vector<Puzzle::Block::ROTATION> rotations{offer.rotation};
        if (offer.canRotateMultiBlock && offer.TileCount() == 2) {
            rotations.clear();
            for (int r = 0; r < 6; ++r) rotations.push_back(static_cast<Puzzle::Block::ROTATION>(r));
        }
        for (int cell = 0; cell < model.CellCount(); ++cell) {
            if (!model.CanPlaceBlock(cell)) continue;
            for (auto rotation : rotations) {
                auto targets = Puzzle::MergeRules::BlockTargets(model, cell, rotation, offer.TileCount());
                if (!Puzzle::MergeRules::CheckTargetBoardTile(model, targets, rotation)) continue;
                out.push_back({static_cast<std::int32_t>(k), targets, rotation});
                if (offer.TileCount() < 2) break;
            }
        }
    }
    return out;
}

bool SamePlacements(const std::vector<Zentra::Placement>& a, const std::vector<Zentra::Placement>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].block != b[i].block || a[i].cells != b[i].cells || a[i].rotation != b[i].rotation)
            return false;
    }
    return true;
}

// Failed checks so far in the running test.
int FaultsSoFar() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// The run's figures, printed however the test ends (the soak script reads them).
struct SoakFigures {
    const char* mode;
    int games = 0;
    int turns = 0;
    int faultyGames = 0;
    ~SoakFigures() {
        std::printf("soak %s: %d games, %d turns, %d faults\n", mode, games, turns, faultyGames);
        std::fflush(stdout);
    }
};

class BotGameTest : public GameTable, public ::testing::WithParamInterface<BotRun> {
  protected:
    // What the turn should score, played on a copy of the board.
    static std::int32_t ExpectedTurnScore(const Puzzle::BoardModel& board, const Puzzle::OfferedBlock& offer,
                                          const std::vector<int>& cells) {
        Puzzle::BoardModel copy = board;
        Puzzle::TurnResult result;
        Puzzle::TurnRules::PlaceTiles(copy, cells, offer);
        Puzzle::TurnRules::RunMerges(copy, cells, nullptr, result);
        std::int32_t score = result.mergedInfos.empty() ? 0 : result.turnScore;
        return Puzzle::TurnScore::AddScore(score, result.explosionScore);
    }

    void ExpectViewsFollowTheModel(int game) {
        const auto& model = Model();
        for (int cell = 0; cell < model.CellCount(); ++cell) {
            if (model.IsHiddenTile(cell)) continue;
            auto* view = board->GetTileByIndex(cell);
            ASSERT_NE(view, nullptr) << "game " << game << " cell " << cell;
            ASSERT_EQ(view->Type(), model.Type(cell)) << "game " << game << " cell " << cell;
            ASSERT_EQ(view->IsHaveBomb(), model.IsHaveBomb(cell)) << "game " << game << " cell " << cell;
        }
    }
};

TEST_P(BotGameTest, RandomGamesKeepTheirInvariants) {
    const BotRun& run = GetParam();
    const int gamesToPlay = GamesToPlay(run);
    SoakFigures figures{ModeName(run.mode)};
    Build(run.mode);
    engine::Random::Seed(run.seed);
    std::mt19937 bot(run.seed);
    ads->videoReady = run.videoContinue;
    if (run.coin2x) Store::Wallet::Gain(Store::Wallet::Coin2x, 1, "test");
    ScriptedPopup::SetDefault("ClearPopup", std::string("RETRY"));
    ScriptedPopup::SetDefault("OutOfMovesPopup", std::any());
    ScriptedPopup::SetDefault("ResumePopup", std::string("RESUME"));
    ScriptedPopup::SetDefault("RatePopup", std::any(true));
    int newGames = 0;
    Zentra::OnNewGame.Add([&] { ++newGames; });
    zentra->NewGame(false);
    ASSERT_TRUE(Settle());

    std::int32_t expectedScore = 0;
    std::int64_t coinsAtStart = Coins();
    int& turns = figures.turns;
    for (int game = 1; game <= gamesToPlay; ++game) {
        const int faultsBefore = FaultsSoFar();
        figures.games = game;
        // Counted now, so a game stopped by a failed assertion still counts as faulty.
        ++figures.faultyGames;
        RecordingZentra::Journal().clear();
        for (int guard = 0; !zentra->IsGameEnded(); ++guard) {
            ASSERT_LT(guard, 2000) << "game " << game << " never ends";
            auto placements = zentra->LegalPlacements();
            ASSERT_FALSE(placements.empty()) << "game " << game << ": no move, and the game has not ended";
            ASSERT_TRUE(SamePlacements(placements, RulesPlacements(Model(), Offers())))
                << "game " << game << " turn " << guard << ": the placements differ from the rules' own";
            const auto& pick =
                placements[std::uniform_int_distribution<std::size_t>(0, placements.size() - 1)(bot)];
            std::int32_t turnScore =
                ExpectedTurnScore(Model(), Offers().at(static_cast<std::size_t>(pick.block)), pick.cells);
            ASSERT_EQ(zentra->PlaceOfferedBlock(pick.block, pick.cells), Zentra::Success) << "game " << game;
            ASSERT_TRUE(Settle()) << "game " << game << " turn " << guard;
            ++turns;
            expectedScore = Puzzle::TurnScore::AddScore(expectedScore, turnScore);
            ASSERT_FALSE(Navlor::ScreenLock::IsLock()) << "game " << game << " turn " << guard;
            if (zentra->IsGameEnded() || newGames > game) break;
            ExpectViewsFollowTheModel(game);
            ASSERT_EQ(zentra->CurrentScore(), expectedScore) << "game " << game << " turn " << guard;
        }
        // The result popup's RETRY has started the next game by now.
        ASSERT_TRUE(Settle());
        EXPECT_EQ(RecordingZentra::Names("PayReward").size(), 1u) << "game " << game << " ends once";
        ASSERT_EQ(analytics->events.size(), static_cast<std::size_t>(game));
        const auto& custom = analytics->events.back();
        ASSERT_EQ(custom.values.size(), 4u);
        std::int32_t finalScore = std::stoi(custom.values[2]);
        EXPECT_EQ(finalScore, expectedScore)
            << "game " << game << ": the score is the sum of the turn scores";
        std::int32_t reward = Puzzle::PriceRules::GetClearRewardCoin(finalScore);
        EXPECT_EQ(Coins() - coinsAtStart, run.coin2x ? 2 * reward : reward) << "game " << game;
        EXPECT_EQ(newGames, game + 1) << "RETRY after game " << game;
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_EQ(Saved().playCount, game);
        coinsAtStart = Coins();
        expectedScore = 0;
        if (FaultsSoFar() == faultsBefore) --figures.faultyGames;
        if (HasFatalFailure()) return;
    }
    RecordProperty("turns", turns);
}

INSTANTIATE_TEST_SUITE_P(Modes, BotGameTest,
                         ::testing::Values(BotRun{GAME_MODE::NORMAL, 4, true, false, 7u},
                                           BotRun{GAME_MODE::BLOCK3, 4, false, true, 11u},
                                           BotRun{GAME_MODE::BOMB, 4, false, false, 13u}),
                         [](const ::testing::TestParamInfo<BotRun>& info) {
                             return std::string(ModeName(info.param.mode));
                         });

// The rules' draws (deals, bombs) come from the seed alone: a bot game played at the fast
// time scale in big frames ends as the same game played at time scale 1 in 20 frames a
// second, and the next game is dealt the same.
struct Outcome {
    std::vector<std::vector<int>> boards;  // after each turn
    std::vector<std::int32_t> scores;
    std::string savedAtEnd;  // the mode's saved record when the game ended
    std::string nextDeal;    // the saved record once the next game was dealt
};

class OneTable : public GameTable {
  public:
    void TestBody() override {}

    Outcome Play(GAME_MODE mode, unsigned seed, double timeScale, double delta) {
        Build(mode);
        engine::Random::Seed(seed);
        engine::Time::SetTimeScale(timeScale);
        std::mt19937 bot(seed);
        ScriptedPopup::SetDefault("ClearPopup", std::string("RETRY"));
        ScriptedPopup::SetDefault("OutOfMovesPopup", std::any());
        ScriptedPopup::SetDefault("ResumePopup", std::string("RESUME"));
        ScriptedPopup::SetDefault("RatePopup", std::any(true));
        int newGames = 0;
        Zentra::OnNewGame.Add([&] { ++newGames; });
        zentra->NewGame(false);
        Outcome out;
        EXPECT_TRUE(Quiet(delta));
        for (int turn = 0; turn < 2000 && !zentra->IsGameEnded() && newGames == 1; ++turn) {
            auto placements = zentra->LegalPlacements();
            if (placements.empty()) break;
            const auto& pick =
                placements[std::uniform_int_distribution<std::size_t>(0, placements.size() - 1)(bot)];
            EXPECT_EQ(zentra->PlaceOfferedBlock(pick.block, pick.cells), Zentra::Success);
            EXPECT_TRUE(Quiet(delta));
            std::vector<int> cells;
            for (int cell = 0; cell < Model().CellCount(); ++cell)
                cells.push_back(static_cast<int>(Model().Type(cell)));
            out.boards.push_back(cells);
            out.scores.push_back(zentra->CurrentScore());
            if (newGames == 1) out.savedAtEnd = nlohmann::ordered_json(Saved()).dump();
        }
        EXPECT_TRUE(Quiet(delta));
        EXPECT_EQ(newGames, 2) << "the game ended and RETRY dealt the next";
        out.nextDeal = nlohmann::ordered_json(Saved()).dump();
        engine::Time::SetTimeScale(1.0);
        return out;
    }

  private:
    // Frames of `delta` until no turn, merge or popup change has run for two frames.
    bool Quiet(double delta) {
        int quiet = 0;
        for (int i = 0; i < 20000; ++i) {
            Frame(delta);
            bool busy =
                zentra->IsBusy() || Navlor::PopupManager::IsChanging() || ScriptedPopup::PendingCloses() > 0;
            quiet = busy ? 0 : quiet + 1;
            if (quiet >= 2) return true;
        }
        return false;
    }
};

class TimeScaleTest : public ::testing::TestWithParam<GAME_MODE> {};

TEST_P(TimeScaleTest, FastTimeScalePlaysTheSameGame) {
    constexpr unsigned kSeed = 4242;
    Outcome slow, fast;
    {
        OneTable table;
        slow = table.Play(GetParam(), kSeed, 1.0, 1.0 / 20.0);
    }
    engine::TestResets::RunAll();  // the second table starts as a fresh process would
    {
        OneTable table;
        fast = table.Play(GetParam(), kSeed, 100.0, GameTable::kBigFrame);
    }
    ASSERT_FALSE(slow.boards.empty());
    EXPECT_EQ(fast.boards, slow.boards);
    EXPECT_EQ(fast.scores, slow.scores);
    EXPECT_EQ(fast.savedAtEnd, slow.savedAtEnd);
    EXPECT_EQ(fast.nextDeal, slow.nextDeal);
}

INSTANTIATE_TEST_SUITE_P(Modes, TimeScaleTest,
                         ::testing::Values(GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB),
                         [](const ::testing::TestParamInfo<GAME_MODE>& info) {
                             return std::string(ModeName(info.param));
                         });

}  // namespace
}  // namespace game_test
