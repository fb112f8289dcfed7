// A bot plays the play page with the mouse: tray blocks dragged onto the board through a
// whole classic game, the items bought and used through their buttons, quit and restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"
#include "screens/BootScenes.h"
#include "tests/screens/play/PlayPageFixture.h"
#include "tests/support/InputDriver.h"

namespace play_test {

namespace {

using testing_support::TestPopup;

// A node's place on the screen, through the camera its canvas is drawn with.
engine::Vector2 Flat(const engine::Transform* t) {
    return testing_support::InputDriver::ScreenPositionOf(t);
}

class Bot {
  public:
    explicit Bot(PlayPage& play) : play_(play), input_(play.fixture.input()) { input_.UseMouse(true); }

    // One turn with the mouse: a drop in the offered block's own orientation, its first
    // tile steered onto the first cell. False when no such drop is left.
    bool Turn() {
        Puzzle::View::Zentra* zentra = play_.zentra();
        Puzzle::View::BlockManager* tray = zentra->blockManager.Get();
        for (const auto& placement : zentra->LegalPlacements()) {
            const auto& offers = tray->GetOfferedBlocks();
            if (placement.block < 0 || placement.block >= static_cast<std::int32_t>(offers.size())) continue;
            const Puzzle::OfferedBlock& offer = offers[static_cast<std::size_t>(placement.block)];
            if (placement.rotation != offer.rotation) continue;
            Puzzle::View::Block* block = tray->BlockById(offer.Id);
            if (block == nullptr) continue;
            const std::int32_t moves = zentra->CurrentMoveCount();
            engine::Vector2 target = Flat(zentra->board->GetTileByIndex(placement.cells.at(0))->transform());
            Drag(*block, target);
            play_.Settle(600, 1.0 / 3.0);
            if (zentra->CurrentMoveCount() != moves || zentra->IsGameEnded()) return true;
        }
        // Only turned drops fit: the block is dropped through the controller, as a turn of
        // the block before the drag would place it.
        auto placements = zentra->LegalPlacements();
        if (placements.empty()) return false;
        ++controllerDrops;
        zentra->PlaceOfferedBlock(placements[0].block, placements[0].cells);
        play_.Settle(600, 1.0 / 3.0);
        return true;
    }

    int controllerDrops = 0;

    void Tap(engine::Vector2 point) {
        input_.TapAt(point);
        play_.Settle();
    }

    void TapControl(const std::string& path) {
        engine::Vector2 point;
        ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(play_.Find(path), point)) << path;
        Tap(point);
    }

  private:
    void Drag(Puzzle::View::Block& block, engine::Vector2 target) {
        engine::Vector2 finger = Flat(block.transform());
        input_.Down(finger);
        play_.fixture.pump().Frame();
        for (int i = 1; i <= 6; ++i) {
            engine::Vector2 tile = Flat(block.Tiles().at(0)->transform());
            finger = {finger.x + (target.x - tile.x) * i / 6.0f, finger.y + (target.y - tile.y) * i / 6.0f};
            input_.Move(finger);
            play_.fixture.pump().Frame();
            if (!block.isActiveAndEnabled()) break;
        }
        // Taken by the board on the way: the finger only lifts.
        if (block.isActiveAndEnabled() && !block.Tiles().empty()) {
            engine::Vector2 tile = Flat(block.Tiles().at(0)->transform());
            finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
            input_.Move(finger);
            play_.fixture.pump().Frame();
        }
        input_.Up(finger);
        play_.fixture.pump().Frame();
    }

    PlayPage& play_;
    testing_support::InputDriver& input_;
};

// The labels show what the controller and the wallet hold, and nothing holds the lock.
void ExpectLabelsFollowTheGame(PlayPage& play) {
    Puzzle::View::Zentra* zentra = play.zentra();
    EXPECT_EQ(play.TextOf("TopBar/Score"), std::to_string(zentra->CurrentScore()));
    EXPECT_EQ(play.TextOf("TopBar/CoinCounter/Count"), std::to_string(play.Coins()));
    EXPECT_EQ(play.TextOf("WastebasketCostN"), std::to_string(zentra->GetWastebasketCost()));
    EXPECT_EQ(play.TextOf("UndoCostN"), std::to_string(zentra->GetUndoCost()));
    EXPECT_EQ(play.TextOf("HammerCostN"), std::to_string(zentra->GetHammerCost()));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

// The whole classic game on the page already entered: the size popup's smallest board, so
// the game stays short, then mouse drops until the game ends, the labels checked after
// every turn. Returns the turns and how many of them went through the controller.
struct GameRun {
    int turns = 0;
    int controllerDrops = 0;
};

GameRun PlayAWholeClassicGame(PlayPage& play) {
    TestPopup::SetDefault("BoardSizePopup", std::int32_t{2});
    play.page()->OnClickSize();
    play.Settle();
    EXPECT_EQ(play.zentra()->board->Model().BoardSize().x, 2);
    if (play.zentra()->board->Model().BoardSize().x != 2) return {};
    Bot bot(play);
    int turns = 0;
    while (!play.zentra()->IsGameEnded() && turns < 400) {
        if (!bot.Turn()) break;
        ++turns;
        if (play.zentra()->IsGameEnded()) break;
        ExpectLabelsFollowTheGame(play);
        if (::testing::Test::HasFailure()) break;
    }
    play.Settle();
    EXPECT_GT(turns, 3);
    const auto popups = play.Popups();
    EXPECT_NE(std::find(popups.begin(), popups.end(), "ClearPopup"), popups.end()) << "the game ended";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    return {turns, bot.controllerDrops};
}

void EndGamePopupsAnswer() {
    TestPopup::SetDefault("OutOfMovesPopup", std::any());
    TestPopup::SetDefault("ClearPopup", std::string("RETRY"));
}

TEST(PlaySceneBotTest, ABotDragsTrayBlocksOntoTheBoardThroughAWholeClassicGame) {
    PlayPage play(180, 320);
    play.MarkAllSeen();
    EndGamePopupsAnswer();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    const GameRun run = PlayAWholeClassicGame(play);
    // Drops that need a turned block go through the controller; how many depends on the
    // random deal, which this test does not fix (from a third to two thirds were seen).
    EXPECT_LT(run.controllerDrops, run.turns) << "some drops are mouse drags";
}

// The same game after the game's own boot scenes, as registered at start-up, have brought
// up "Play" and the first page is the play page.
TEST(PlaySceneBotTest, AfterTheRealBootScenesTheBotPlaysAWholeClassicGame) {
    PlayPage play(180, 320);
    play.MarkAllSeen();
    EndGamePopupsAnswer();
    ASSERT_TRUE(play.fixture.Boot(PlaySceneHandler::Name, 600, std::any(GAME_MODE::NORMAL)));
    ASSERT_TRUE(play.Settle());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), Screens::BootScenes::kPlayScene);
    EXPECT_EQ(play.fixture.CurrentPage(), PlaySceneHandler::Name);
    ASSERT_NE(play.zentra(), nullptr);
    // The boot's own draws change the deal from run to run; about half of its drops need a
    // turned block.
    const GameRun run = PlayAWholeClassicGame(play);
    EXPECT_LT(run.controllerDrops, run.turns) << "some drops are mouse drags";
}

TEST(PlaySceneBotTest, TheItemsArePaidAndUsedThroughTheirButtonsAndARestartContinuesTheBoard) {
    PlayPage play(180, 320);
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.SetCoins(500);
    play.page()->OnUpdateCoin(false, false, false);
    Bot bot(play);
    Puzzle::View::Zentra* zentra = play.zentra();

    // The wastebasket throws the current block away for its cost.
    std::int32_t cost = zentra->GetWastebasketCost();
    bot.TapControl("NormalModeUI/Bar/TrashButton");
    play.fixture.pump().Seconds(1.0, 0.1);
    play.Settle();
    EXPECT_EQ(play.Coins(), 500 - cost);
    ExpectLabelsFollowTheGame(play);

    auto cells = [&zentra] {
        std::vector<Puzzle::Tile::TYPE> out;
        const auto& model = zentra->board->Model();
        for (int cell = 0; cell < model.CellCount(); ++cell)
            out.push_back(model.IsHiddenTile(cell) ? Puzzle::Tile::TYPE::EMPTY : model.Type(cell));
        return out;
    };
    ASSERT_TRUE(bot.Turn());
    const auto beforeTurn = cells();
    ASSERT_TRUE(bot.Turn());
    ASSERT_NE(cells(), beforeTurn);
    // Undo takes the last turn back.
    const std::int64_t beforeUndo = play.Coins();
    cost = zentra->GetUndoCost();
    bot.TapControl("NormalModeUI/Bar/UndoButton");
    EXPECT_EQ(play.Coins(), beforeUndo - cost);
    EXPECT_EQ(cells(), beforeTurn);
    ExpectLabelsFollowTheGame(play);

    // The hammer: the button, then a tap on a filled cell.
    Puzzle::View::BoardTile* filled = nullptr;
    for (auto& tile : zentra->board->tiles)
        if (tile && tile->Type() != Puzzle::Tile::TYPE::EMPTY && tile->gameObject()->activeInHierarchy())
            filled = tile.Get();
    ASSERT_NE(filled, nullptr);
    const std::int64_t beforeHammer = play.Coins();
    cost = zentra->GetHammerCost();
    bot.TapControl("NormalModeUI/Bar/HammerButton");
    ASSERT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::HAMMER);
    bot.Tap(Flat(filled->transform()));
    play.fixture.pump().Seconds(1.0, 0.1);
    play.Settle();
    EXPECT_EQ(filled->Type(), Puzzle::Tile::TYPE::EMPTY);
    EXPECT_EQ(play.Coins(), beforeHammer - cost);
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);
    ExpectLabelsFollowTheGame(play);

    // Quit and come back: the saved board continues.
    ASSERT_TRUE(bot.Turn());
    const auto board = cells();
    const std::int32_t score = zentra->CurrentScore();
    ASSERT_TRUE(play.Leave());
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    zentra = play.zentra();
    EXPECT_EQ(cells(), board);
    EXPECT_EQ(zentra->CurrentScore(), score);
    ExpectLabelsFollowTheGame(play);
}

}  // namespace

}  // namespace play_test
