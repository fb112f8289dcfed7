#pragma once
// The state of each of the three modes and the current one. Every rule reads and writes the
// current mode through `saveData`; `SaveBlock` writes it into the saved record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/storage/JsonMapping.h"
#include "puzzle/data/SaveData.h"
#include "puzzle/data/SaveText.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

class GameData {
  public:
    struct BlockData {
        std::int32_t bestScore = 0;
        std::int32_t currentScore = 0;
        std::int32_t prevScore = 0;
        std::int32_t currentUseWastebasketCount = 0;
        std::int32_t currentUseUndoCount = 0;
        std::int32_t currentUseHammerCount = 0;
        std::int32_t maxUseNumber = 0;
        std::int32_t tutorialCount = 0;
        std::int32_t playCount = 0;
        std::int32_t explosion7Count = 0;
        std::int32_t lowerScoreCount = 0;
        std::int32_t upwardMediumScoreCount = 0;
        std::int32_t downwardMediumScoreCount = 0;
        std::int32_t higherScoreCount = 0;
        std::int32_t currentDifficulty = -1;
        std::int32_t maxUseNumberForUndo = 0;
        std::int32_t scoreForUndo = 0;
        std::int32_t rotationCount = 0;
        std::int32_t totalRemoveBombCount = 0;
        IntArray currentBlock;
        IntArray savedBoard;
        IntArray currentBlockRot;
        IntArray currentBlockId;
        IntArray currentBlockBomb;
        IntArray makeCount = std::vector<std::int32_t>(6, 0);
        IntArray prevBoard;
        IntArray prevBlock;
        IntArray prevBlockRot;
        IntArray prevBlockId;
        IntArray prevBlockBomb;
        IntArray undoNextBlock;

#define PUZZLE_BLOCK_DATA_MEMBERS(what)                                                                   \
    TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(                                                                \
        what, bestScore, currentScore, prevScore, currentUseWastebasketCount, currentUseUndoCount,        \
        currentUseHammerCount, maxUseNumber, tutorialCount, playCount, explosion7Count, lowerScoreCount,  \
        upwardMediumScoreCount, downwardMediumScoreCount, higherScoreCount, currentDifficulty,            \
        maxUseNumberForUndo, scoreForUndo, rotationCount, totalRemoveBombCount, currentBlock, savedBoard, \
        currentBlockRot, currentBlockId, currentBlockBomb, makeCount, prevBoard, prevBlock, prevBlockRot, \
        prevBlockId, prevBlockBomb, undoNextBlock))
        friend void to_json(nlohmann::ordered_json& tivraJson, const BlockData& tivraValue) {
            tivraJson = nlohmann::ordered_json::object();
            PUZZLE_BLOCK_DATA_MEMBERS(TIVRA_JSON_WRITE_MEMBER)
        }
        friend void from_json(const nlohmann::ordered_json& tivraJson, BlockData& tivraValue) {
            TivraModule::JsonMapping::RequireObject(tivraJson);
            PUZZLE_BLOCK_DATA_MEMBERS(TIVRA_JSON_READ_MEMBER)
        }
        friend void WriteSaveText(SaveTextWriter& tivraJson, const BlockData& tivraValue) {
            tivraJson.BeginObject();
            PUZZLE_BLOCK_DATA_MEMBERS(PUZZLE_SAVE_TEXT_MEMBER)
            tivraJson.EndObject();
        }
#undef PUZZLE_BLOCK_DATA_MEMBERS
    };
    using BlockPtr = std::shared_ptr<BlockData>;

    // The current mode's block data: always one of the three mode objects once loaded.
    static BlockPtr saveData;
    static BlockPtr blockNormalMode;
    static BlockPtr block3Mode;
    static BlockPtr blockBombMode;
    static GAME_MODE gameMode;

    static void SetGameMode(GAME_MODE mode);
    static void SaveBlock();
    static void LoadAllBlockMode();
    static void LoadBlockNormalMode();
    static void LoadBlock3Mode();
    static void LoadBlockBombRotation();

    static GAME_MODE GameMode() {
        return gameMode;
    }
    static const BlockPtr& BlockNormalMode() {
        return blockNormalMode;
    }
    static const BlockPtr& Block3Mode() {
        return block3Mode;
    }
    static const BlockPtr& BlockBombMode() {
        return blockBombMode;
    }

    // The saved record through the data root; null when the root has no holder.
    static std::shared_ptr<SaveData> Record();
    // A mode's block data as its compact JSON text, and back (throws on an unreadable text).
    static std::string ToJsonText(const BlockData& data);
    static BlockData FromJsonText(const std::string& text);

    // Three fresh modes, no current block data, NORMAL.
    static void ResetForTests();
};

}  // namespace Puzzle
