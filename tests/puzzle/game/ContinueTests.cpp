// Continuing saved games that could not go on as they were stored: an empty block list, a
// full board, blocks with no place to fit, an unknown difficulty. Each continued game is
// playable, or ends once through its mode's normal end with its popups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

// Each value is one way to damage the saved record. FullBoard and NoFittingPlace must end the game
// on continuing; EmptyBlockList and UnknownDifficulty must leave it playable.
enum class Record { EmptyBlockList, FullBoard, NoFittingPlace, UnknownDifficulty };

struct SavedCase {
    const char* name;
    GAME_MODE mode;
    Record record;
    // Stays false for cases built from three values; only the classic full board is also run with
    // a video ready.
    bool videoReady = false;
};

class ContinueTest : public GameTable, public ::testing::WithParamInterface<SavedCase> {};

int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

TEST_P(ContinueTest, TheContinuedGameIsPlayableOrEndsOnce) {
    const SavedCase& s = GetParam();
    Build(s.mode);
    ads->videoReady = s.videoReady;
    zentra->NewGame(false);
    Settle();
    // MAIN rather than RETRY, so no next game replaces the ended one before the checks at the
    // bottom. QUIT turns down the continue offer, so that case still reaches its end.
    ScriptedPopup::Script("ClearPopup", std::string("MAIN"));
    ScriptedPopup::Script("OutOfMovesPopup", std::any());
    ScriptedPopup::Script("ResumePopup", std::string("QUIT"));

    bool classic = s.mode == GAME_MODE::NORMAL;
    int empty = classic ? Cell(2, 2) : Cell(3, 3);
    // A playable position first, then the record as the test damages it.
    Continue({{{empty, T::NO3}}, {{T::NO1}}});
    // Held by reference, so the edits below change the record itself; a copy would leave
    // ContinueGame with the playable position.
    auto& saved = GameTable::Saved();
    bool ends = false;
    switch (s.record) {
        case Record::EmptyBlockList:
            // The three block lists are emptied together so they keep matching lengths.
            saved.currentBlock = std::vector<std::int32_t>{};
            saved.currentBlockId = std::vector<std::int32_t>{};
            saved.currentBlockRot = std::vector<std::int32_t>{};
            saved.maxUseNumber = 0;
            break;
        case Record::FullBoard: {
            // Sized from the stored board, so the record keeps its length; cells that FillExcept
            // does not return stay 0.
            std::vector<std::int32_t> values(saved.savedBoard->size(), 0);
            for (const auto& [cell, type] : FillExcept({}, {T::NO4, T::NO5}))
                values.at(static_cast<std::size_t>(cell)) = Puzzle::ToInt(type);
            saved.savedBoard = values;
            ends = true;
            break;
        }
        case Record::NoFittingPlace: {
            // Free cells far apart and only a two-tile block on offer.
            int second = classic ? Cell(0, 2) : Cell(1, 1);
            std::vector<std::int32_t> values(saved.savedBoard->size(), 0);
            for (const auto& [cell, type] : FillExcept({empty, second}, {T::NO4, T::NO5}))
                values.at(static_cast<std::size_t>(cell)) = Puzzle::ToInt(type);
            saved.savedBoard = values;
            // Slots after the first two stay 0, which makes the offer exactly two tiles.
            std::vector<std::int32_t> numbers(saved.currentBlock->size(), 0);
            numbers.at(0) = Puzzle::ToInt(T::NO1);
            numbers.at(1) = Puzzle::ToInt(T::NO2);
            saved.currentBlock = numbers;
            ends = true;
            break;
        }
        case Record::UnknownDifficulty:
            saved.currentDifficulty = 9;
            break;
    }
    // Setup has already run a new game and a continue, so logs and popup openings are dropped here
    // to count only what the call below causes.
    console.Clear();
    ScriptedPopup::Openings().clear();
    zentra->ContinueGame();
    Settle();

    auto opened = ScriptedPopup::OpenedNames();
    if (s.record == Record::UnknownDifficulty) {
        EXPECT_TRUE(console.Contains("unknown saved difficulty 9")) << "the odd value is logged";
    }
    // Playable records return from this branch; the end-of-game checks after it are for the other
    // two.
    if (!ends) {
        EXPECT_FALSE(zentra->IsGameEnded());
        ASSERT_FALSE(Offers().empty()) << "a block is on offer";
        auto placements = zentra->LegalPlacements();
        ASSERT_FALSE(placements.empty()) << "the continued game can be played";
        EXPECT_EQ(Drop(placements.front().block, placements.front().cells), Zentra::Success);
        EXPECT_FALSE(Offers().empty()) << "and goes on after the first move";
        return;
    }
    // The full board without a video, and in the other modes, is held only to the common checks
    // below.
    if (classic && s.videoReady && s.record == Record::FullBoard) {
        EXPECT_EQ(Count(opened, "ResumePopup"), 1) << "the classic continue offer";
    } else if (s.record == Record::NoFittingPlace) {
        EXPECT_EQ(Count(opened, "OutOfMovesPopup"), 1);
    }
    EXPECT_TRUE(zentra->IsGameEnded());
    EXPECT_EQ(Count(opened, "ClearPopup"), 1) << "the game ends once";
    EXPECT_EQ(completeLevelLogs, 1);
}

// Four records in each of three modes plus the video case make 13 cases.
std::vector<SavedCase> Records() {
    std::vector<SavedCase> out;
    for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
        out.push_back({"emptyBlockList", mode, Record::EmptyBlockList});
        out.push_back({"fullBoard", mode, Record::FullBoard});
        out.push_back({"noFittingPlace", mode, Record::NoFittingPlace});
        out.push_back({"difficulty9", mode, Record::UnknownDifficulty});
    }
    out.push_back({"fullBoardWithVideo", GAME_MODE::NORMAL, Record::FullBoard, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Records, ContinueTest, ::testing::ValuesIn(Records()),
                         [](const ::testing::TestParamInfo<SavedCase>& info) {
                             // Test names must be unique within the suite, so the video case,
                             // which shares mode and record with another, carries its own name.
                             return std::string(ModeName(info.param.mode)) + "_" + info.param.name;
                         });

}  // namespace
}  // namespace game_test
