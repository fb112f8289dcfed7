/*
 * Copies the running game's state into the current mode's block data, then has GameData::SaveBlock
 * store it. Both methods take a snapshot from the board first and change the data only if that
 * succeeds. WriteUndoSnapshot reads the board, bombs and score that the last WriteTurn stored, so
 * it has to run before the next WriteTurn overwrites them.
 */
#include "puzzle/data/SavedGameWriter.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "puzzle/data/GameData.h"

namespace Puzzle {

namespace {

using TivraModule::TivraConstants;

// Throws before anything is written when no mode is current; both callers use it inside their
// guard.
GameData::BlockData& CurrentData() {
    GameData::BlockData* data = GameData::saveData.get();
    if (data == nullptr) throw TivraModule::NullReferenceException("no saved game of the current mode");
    return *data;
}

}  // namespace

std::int32_t SavedGameWriter::WriteTurn(const GameState& state) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        GameData::BlockData& data = CurrentData();
        BoardModel::BoardSnapshot snapshot;
        if (state.board.BoardSave(state.supply.GetBlocks(), snapshot) != TivraConstants::Success)
            return TivraConstants::Fail;
        data.savedBoard = snapshot.board;
        // In a mode without bombs the stored bomb array is left untouched.
        if (BoardModel::SnapshotSizesOf(state.board.GameMode()).bombs > 0)
            data.currentBlockBomb = snapshot.bombs;
        data.currentBlock = snapshot.blocks;
        data.currentBlockRot = snapshot.rotations;
        data.currentBlockId = snapshot.ids;
        data.currentScore = state.score;
        data.rotationCount = state.rotationCount;
        data.currentDifficulty = ToInt(state.difficulty);
        data.currentUseWastebasketCount = state.useOfWastebasket;
        data.currentUseUndoCount = state.useOfUndo;
        data.currentUseHammerCount = state.useOfHammer;
        data.maxUseNumber = ToInt(state.supply.GetCanUseMaxType());
        GameData::SaveBlock();
        return TivraConstants::Success;
    };
}

std::int32_t SavedGameWriter::WriteUndoSnapshot(const GameState& state) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        GameData::BlockData& data = CurrentData();
        BoardModel::BoardSnapshot snapshot;
        if (state.board.SavePrevBoard(state.supply.GetBlocks(), snapshot) != TivraConstants::Success)
            return TivraConstants::Fail;
        // The board as saved at the end of the previous turn; nothing on the first turn.
        data.prevBoard = data.savedBoard;
        // Taken from the stored data, not from the snapshot, so the bombs belong to the same turn
        // as `prevBoard`.
        if (BoardModel::SnapshotSizesOf(state.board.GameMode()).bombs > 0)
            data.prevBlockBomb = data.currentBlockBomb;
        data.prevBlock = snapshot.blocks;
        data.prevBlockRot = snapshot.rotations;
        data.prevBlockId = snapshot.ids;
        // The stored score, not `state.score`: with 120 stored and 150 in the state, undo goes
        // back to 120.
        data.scoreForUndo = data.currentScore;
        GameData::SaveBlock();
        return TivraConstants::Success;
    };
}

}  // namespace Puzzle
