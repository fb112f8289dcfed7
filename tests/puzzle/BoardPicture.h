#pragma once
// Boards drawn as text for the puzzle tests: one string per row from the top row down,
// one character per cell: '#' outside the hexagon, '.' free, '1' to '7' a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "puzzle/rules/BoardModel.h"

namespace puzzle_test {

inline Puzzle::BoardModel BoardFrom(const std::vector<std::string>& rowsTopDown,
                                    Puzzle::GAME_MODE mode = Puzzle::GAME_MODE::NORMAL) {
    using Puzzle::Tile;
    Puzzle::BoardModel board;
    board.SetGameMode(mode);
    int h = static_cast<int>(rowsTopDown.size());
    board.GenerateEmptyTiles(Point((h + 1) / 2, (h + 1) / 2));
    for (int r = 0; r < h; ++r) {
        int y = h - 1 - r;
        const std::string& row = rowsTopDown[static_cast<std::size_t>(r)];
        EXPECT_EQ(static_cast<int>(row.size()), board.Size().x) << "row " << y;
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            int cell = x + y * board.Size().x;
            char c = row[static_cast<std::size_t>(x)];
            EXPECT_EQ(c == '#', board.IsHiddenTile(cell)) << "cell " << x << "," << y;
            if (c >= '1' && c <= '7') board.SetTile(cell, static_cast<Tile::TYPE>(c - '0'));
        }
    }
    return board;
}

// The board drawn back, for readable failures.
inline std::vector<std::string> Picture(const Puzzle::BoardModel& board) {
    std::vector<std::string> rows;
    for (int y = board.Size().y - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < board.Size().x; ++x) {
            int v = Puzzle::ToInt(board.Type(x + y * board.Size().x));
            row += v < 0 ? '#' : v == 0 ? '.' : static_cast<char>('0' + v);
        }
        rows.push_back(row);
    }
    return rows;
}

inline int CellAt(const Puzzle::BoardModel& board, int x, int y) {
    return x + y * board.Size().x;
}

// Scripted draws end with the test.
class RandomScript : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Random::ClearScript();
        engine::Random::Seed(12345);
    }
    void TearDown() override { engine::Random::ClearScript(); }
};

}  // namespace puzzle_test
