// One turn of the rules on the largest board (61 cells): placement, flood fill, merge
// chains, sevens exploding and the score, over a fixed set of boards. Each iteration copies
// a board and plays one block on it; BM_CopyBoard is the copy alone.
// Build without sanitizers (the default RelWithDebInfo) for meaningful numbers.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/diagnostics/TivraLogger.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/TurnRules.h"

namespace {

using Puzzle::BoardModel;
using Puzzle::OfferedBlock;
using Puzzle::Tile;
using TYPE = Tile::TYPE;
using DIR = Puzzle::ConstData::DIR;

struct Case {
    BoardModel board;
    std::vector<int> targets;
    OfferedBlock block;
};

// Neighbours of `cell` holding `type`.
int SameAround(const BoardModel& board, int cell, TYPE type) {
    int count = 0;
    for (int d = 0; d < 6; ++d) {
        int n = board.GetNeighbours(cell, static_cast<DIR>(d));
        if (n != BoardModel::NoCell && board.Type(n) == type) ++count;
    }
    return count;
}

// Boards about half full; the block goes where its number finds the most equal neighbours,
// so most turns merge, many chain, and the ones with sevens explode.
std::vector<Case> MakeCases() {
    std::mt19937 rng(20240611u);
    std::discrete_distribution<int> number({0, 22, 20, 17, 14, 11, 9, 7});
    std::vector<Case> cases;
    for (int i = 0; i < 64; ++i) {
        Case c;
        c.board.GenerateEmptyTiles(Point(5, 5));
        for (int cell = 0; cell < c.board.CellCount(); ++cell)
            if (c.board.CanPlaceBlock(cell) && rng() % 100 < 55)
                c.board.SetTile(cell, static_cast<TYPE>(number(rng)));
        int best = BoardModel::NoCell, bestCount = -1;
        TYPE bestType = TYPE::NO1;
        for (int cell = 0; cell < c.board.CellCount(); ++cell) {
            if (!c.board.CanPlaceBlock(cell)) continue;
            for (int t = 1; t <= 7; ++t) {
                int n = SameAround(c.board, cell, static_cast<TYPE>(t));
                if (n > bestCount) {
                    best = cell;
                    bestCount = n;
                    bestType = static_cast<TYPE>(t);
                }
            }
        }
        c.targets = {best};
        c.block.tiles = {bestType};
        if (i % 2 == 1) {  // a two-tile block: the second tile on a free neighbour
            for (int d = 0; d < 6; ++d) {
                int n = c.board.GetNeighbours(best, static_cast<DIR>(d));
                if (n != BoardModel::NoCell && c.board.CanPlaceBlock(n)) {
                    c.targets.push_back(n);
                    c.block.tiles.push_back(
                        bestType == TYPE::S ? TYPE::NO1 : static_cast<TYPE>(Puzzle::ToInt(bestType) + 1));
                    break;
                }
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

const std::vector<Case>& Cases() {
    // As in the game, the guards run on the recorded main thread and read its frame clock.
    static const bool mainThread = (TivraModule::TivraLogger::OnRuntimeMethodLoad(), true);
    static const std::vector<Case> cases = MakeCases();
    (void)mainThread;
    return cases;
}

void BM_Turn(benchmark::State& state) {
    const std::vector<Case>& cases = Cases();
    std::size_t i = 0;
    std::int64_t merges = 0, explosions = 0;
    for (auto _ : state) {
        const Case& c = cases[i++ % cases.size()];
        BoardModel board = c.board;
        Puzzle::TurnResult result;
        Puzzle::TurnRules::PlayTurn(board, c.targets, c.block, nullptr, result);
        merges += static_cast<std::int64_t>(result.merges.size());
        for (const auto& m : result.merges) explosions += m.outcome.exploded ? 1 : 0;
        benchmark::DoNotOptimize(result.turnScore);
    }
    state.counters["merges_per_turn"] =
        benchmark::Counter(static_cast<double>(merges) / static_cast<double>(state.iterations()));
    state.counters["explosions_per_turn"] =
        benchmark::Counter(static_cast<double>(explosions) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Turn);

void BM_CopyBoard(benchmark::State& state) {
    const std::vector<Case>& cases = Cases();
    std::size_t i = 0;
    for (auto _ : state) {
        BoardModel board = cases[i++ % cases.size()].board;
        benchmark::DoNotOptimize(board.Cells().data());
    }
}
BENCHMARK(BM_CopyBoard);

}  // namespace
