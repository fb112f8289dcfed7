#pragma once
// The one writer of the saved game: the end-of-turn save and the undo snapshot of the game's
// state into the current mode's data (GameData::saveData), then into the saved record.
#include <cstdint>

#include "puzzle/rules/GameState.h"

namespace Puzzle {

class SavedGameWriter {
  public:
    // The board, the offered blocks (and the bombs in bomb mode), the score, the counters and
    // the highest usable number. All or nothing: a refused snapshot leaves the data as it was.
    static std::int32_t WriteTurn(const GameState& state);
    // The undo snapshot: prevBoard/prevBlockBomb copied from the saved ones, the offered
    // blocks, the score to go back to.
    static std::int32_t WriteUndoSnapshot(const GameState& state);
};

}  // namespace Puzzle
