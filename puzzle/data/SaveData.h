/*
 * Defines the persistent record and its mapping to and from JSON. One member list feeds three
 * functions: to_json and from_json work on a JSON tree, while WriteSaveText sends the same members
 * straight to text. A member's name in the list is its key, and the list's order is the order in
 * the written text. A new field has to be added to the list as well, or it is neither saved nor
 * loaded.
 */
#pragma once
// The saved record of the game: the player's flags, the first format's single game state
// (kept for the one-time migration), and each mode's block data as JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/storage/JsonMapping.h"
#include "puzzle/data/SaveText.h"

namespace Puzzle {

using IntArray = std::optional<std::vector<std::int32_t>>;

// A default-constructed record is the fresh one: counters at 0, flags off except
// `isReceiveNotification`, and no mode texts. An IntArray is optional, so an absent array (null in
// the text) stays distinct from an empty one ([]).
struct SaveData {
    bool isSawWastebasketHelpPopup = false;
    bool isSawSevenHelpPopup = false;
    bool isSawBombHelpPopup = false;
    bool isSawUndoHelpPopup = false;
    bool isSawHammerHelpPopup = false;
    bool isSawTapTutorial = false;
    bool facebookLiked = false;
    bool rated = false;
    bool isReceiveNotification = true;
    bool isFirstSeven = false;
    bool isFirstBomb = false;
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
    IntArray currentBlock;
    IntArray savedBoard;
    // Present from the start, unlike the arrays around it: a fresh record writes [0,0,0,0,0,0]
    // here and null for the others.
    IntArray makeCount = std::vector<std::int32_t>(6, 0);
    IntArray prevBoard;
    IntArray prevBlock;
    bool isUnLock3Block = false;
    bool isUnLockBomb = false;
    bool isDataMigration = false;
    // Absent until a block data is first saved in that mode. The record treats the three texts as
    // plain strings: GameData::SaveBlock fills them and GameData's loading parses them, so damage
    // inside one text does not keep the record or the other modes from being read.
    std::optional<std::string> BlockNormalMode;
    std::optional<std::string> Block3Mode;
    std::optional<std::string> BlockBombMode;
    // Per ticket kind (COIN, GARBAGE, SCORE): NONE -1, TIME 0, COUNT 1.
    std::vector<std::int32_t> ticketPeriodKind = std::vector<std::int32_t>(3, -1);
    // Per ticket kind: end time in ticks for TIME, the count for COUNT; absent otherwise.
    std::vector<std::optional<std::int64_t>> ticketPeriod = std::vector<std::optional<std::int64_t>>(3);

    // 41 members: past the mapping macro's 40, so the members go in two runs, listed once for
    // both directions.
#define PUZZLE_SAVE_DATA_MEMBERS(what)                                                                     \
    TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(                                                                 \
        what, isSawWastebasketHelpPopup, isSawSevenHelpPopup, isSawBombHelpPopup, isSawUndoHelpPopup,      \
        isSawHammerHelpPopup, isSawTapTutorial, facebookLiked, rated, isReceiveNotification, isFirstSeven, \
        isFirstBomb, bestScore, currentScore, prevScore, currentUseWastebasketCount, currentUseUndoCount,  \
        currentUseHammerCount, maxUseNumber, tutorialCount, playCount))                                    \
    TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(                                                                 \
        what, explosion7Count, lowerScoreCount, upwardMediumScoreCount, downwardMediumScoreCount,          \
        higherScoreCount, currentDifficulty, maxUseNumberForUndo, scoreForUndo, currentBlock, savedBoard,  \
        makeCount, prevBoard, prevBlock, isUnLock3Block, isUnLockBomb, isDataMigration, BlockNormalMode,   \
        Block3Mode, BlockBombMode, ticketPeriodKind, ticketPeriod))
    friend void to_json(nlohmann::ordered_json& tivraJson, const SaveData& tivraValue) {
        tivraJson = nlohmann::ordered_json::object();
        PUZZLE_SAVE_DATA_MEMBERS(TIVRA_JSON_WRITE_MEMBER)
    }
    friend void from_json(const nlohmann::ordered_json& tivraJson, SaveData& tivraValue) {
        // Comes before the members because they are looked up by name, which needs an object.
        TivraModule::JsonMapping::RequireObject(tivraJson);
        PUZZLE_SAVE_DATA_MEMBERS(TIVRA_JSON_READ_MEMBER)
    }
    // SaveTextWriter's generic Value finds this friend through its argument types. The parameter
    // names must stay, since PUZZLE_SAVE_TEXT_MEMBER uses them. A fresh record's text starts with
    // {"isSawWastebasketHelpPopup":false, and ends with "ticketPeriod":[null,null,null]}.
    friend void WriteSaveText(SaveTextWriter& tivraJson, const SaveData& tivraValue) {
        tivraJson.BeginObject();
        PUZZLE_SAVE_DATA_MEMBERS(PUZZLE_SAVE_TEXT_MEMBER)
        tivraJson.EndObject();
    }
#undef PUZZLE_SAVE_DATA_MEMBERS
};

}  // namespace Puzzle
