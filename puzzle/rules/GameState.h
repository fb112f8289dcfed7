#pragma once
// The game's state as one plain value: the board model, the block supply, the score and the
// turn's counters. The controller owns it; the board and block views follow it, and the
// saved game is written from it (puzzle/data/SavedGameWriter.h), so a tap runs input, block,
// controller, rules, save and views without the save passing through a view.
#include <cstdint>

#include "puzzle/rules/BlockSupply.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

struct GameState {
    BoardModel board;
    BlockSupply supply;
    std::int32_t score = 0;
    std::int32_t useOfWastebasket = 0;
    std::int32_t useOfUndo = 0;
    std::int32_t useOfHammer = 0;
    DIFFICULTY difficulty = DIFFICULTY::MEDIUM;
    std::int32_t rotationCount = 0;
};

}  // namespace Puzzle
