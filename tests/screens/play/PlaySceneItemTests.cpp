// The play page's items: the first press, the coin shortfall, payment, the hammer's tap test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "puzzle/board/Board.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/view/BoardTile.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace play_test {

namespace {

using testing_support::TestPopup;

// What PlaceOfferedBlock must return for Drop to accept the placement.
constexpr std::int32_t kSuccess = 999999999;

// Drops the first legal placement and settles.
void Drop(PlayPage& play) {
    auto placements = play.zentra()->LegalPlacements();
    // A fatal assertion leaves only this helper, not the test that called it. The test then
    // continues with an unchanged board and fails at its own checks.
    ASSERT_FALSE(placements.empty());
    ASSERT_EQ(play.zentra()->PlaceOfferedBlock(placements[0].block, placements[0].cells), kSuccess);
    play.Settle();
}

// Returns the first tile that exists, is not EMPTY and is active in the hierarchy, or null when
// the board has none. Callers assert on the result before using it.
Puzzle::View::BoardTile* AFilledTile(PlayPage& play) {
    for (auto& tile : play.zentra()->board->tiles)
        if (tile && tile->Type() != Puzzle::Tile::TYPE::EMPTY && tile->gameObject()->activeInHierarchy())
            return tile.Get();
    return nullptr;
}

// Reads the first hammer background only; at() throws instead of reading past the end if the page
// has none.
engine::Color Tint(PlayPage& play) {
    return play.page()->hammerBgIcon.at(0)->color();
}

void ExpectColor(engine::Color c, int r, int g, int b) {
    EXPECT_NEAR(c.r * 255, r, 0.5);
    EXPECT_NEAR(c.g * 255, g, 0.5);
    EXPECT_NEAR(c.b * 255, b, 0.5);
}

TEST(PlaySceneItemTest, TheFirstPressOfAnUnseenItemOnlyQueuesItsHelpAndHidesItsMarks) {
    struct Case {
        const char* popup;
        // Pointers to the save field and to the click handler let one loop body run the same
        // checks for all three items.
        bool Puzzle::SaveData::*seen;
        const char* mark;
        void (PlaySceneHandler::*press)();
    };
    const std::vector<Case> cases = {
        {"WastebasketHelpPopup", &Puzzle::SaveData::isSawWastebasketHelpPopup, "WastebasketHelpN",
         &PlaySceneHandler::OnClickTrash},
        {"UndoHelpPopup", &Puzzle::SaveData::isSawUndoHelpPopup, "UndoHelpN", &PlaySceneHandler::OnClickUndo},
        {"HammerHelpPopup", &Puzzle::SaveData::isSawHammerHelpPopup, "HammerHelpN",
         &PlaySceneHandler::OnClickHammer},
    };
    PlayPage play;
    play.MarkAllSeen();
    // Undoes MarkAllSeen for these three flags alone, so that each press below is the first one
    // for its item while other help stays out of the way.
    for (const Case& c : cases) (*play.Record()).*c.seen = false;
    for (const Case& c : cases) TestPopup::SetDefault(c.popup, std::any());
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    Drop(play);  // undo and the hammer could be used
    // Enough coins to rule out the store, so an unchanged balance shows that the first press never
    // tried to pay.
    play.SetCoins(500);
    // Grows by one name per row and is compared with the full popup list, so each press must open
    // exactly its own help. After the undo press the list is WastebasketHelpPopup, UndoHelpPopup.
    std::vector<std::string> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        EXPECT_TRUE(play.Shown(c.mark));
        (play.page()->*c.press)();
        play.Settle();
        opened.push_back(c.popup);
        EXPECT_EQ(play.Popups(), opened);
        EXPECT_TRUE((*play.Record()).*c.seen);
        EXPECT_FALSE(play.Shown(c.mark));
        EXPECT_EQ(play.Coins(), 500);
        EXPECT_TRUE(play.economy.empty());
        // For the hammer row this also proves that the first press does not switch the mode on.
        EXPECT_EQ(play.zentra()->item_mode, Puzzle::ITEM_MODE::NONE);
    }
}

TEST(PlaySceneItemTest, ItemsArePaidInTheirOrderOrSendThePlayerToTheStore) {
    PlayPage play;
    play.MarkAllSeen();
    TestPopup::SetDefault("StorePopup", std::any());
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    Puzzle::View::Zentra* zentra = play.zentra();

    // Nothing to take back and nothing to smash: silence.
    play.page()->OnClickUndo();
    play.page()->OnClickHammer();
    play.Settle();
    EXPECT_TRUE(play.Popups().empty());
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);

    // Too few coins: the store, nothing paid.
    Drop(play);
    // Makes sure undo has something to take back, so its store popup below comes from the price
    // and not from the silent case above.
    ASSERT_TRUE(zentra->IsAvailableUndo());
    // SetCoins has not been called yet, so this part relies on the fixture's starting balance
    // being below the cost of each item.
    for (auto press : {&PlaySceneHandler::OnClickTrash, &PlaySceneHandler::OnClickUndo,
                       &PlaySceneHandler::OnClickHammer}) {
        (play.page()->*press)();
        play.Settle();
    }
    EXPECT_EQ(play.Popups(), std::vector<std::string>({"StorePopup", "StorePopup", "StorePopup"}));
    EXPECT_TRUE(play.economy.empty());
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);

    play.SetCoins(500);
    // Costs are read before each press, because using an item can raise its price, as the hammer
    // shows at the end of this test.
    const std::int32_t undoCost = zentra->GetUndoCost();
    play.page()->OnClickUndo();
    play.Settle();
    EXPECT_FALSE(zentra->IsAvailableUndo());
    const std::int32_t trashCost = zentra->GetWastebasketCost();
    play.page()->OnClickTrash();
    play.Settle();
    EXPECT_EQ(play.Coins(), 500 - undoCost - trashCost);
    // The economy log carries the change in balance, so a cost appears with a minus sign, while
    // the inventory log below carries the same amount without one. The order must follow the
    // presses: undo first, then the wastebasket.
    EXPECT_EQ(play.economy,
              std::vector<std::string>({"USE_UNDO coin " + std::to_string(-undoCost),
                                        "USE_WASTE_BASKET coin " + std::to_string(-trashCost)}));
    EXPECT_EQ(
        play.Inventory(),
        std::vector<std::string>({"InventoryLog(Use, playscene, coin, " + std::to_string(undoCost) + ")",
                                  "InventoryLog(Use, playscene, coin, " + std::to_string(trashCost) + ")"}));
    EXPECT_EQ(play.TextOf("TopBar/CoinCounter/Count"), std::to_string(play.Coins()));

    // The hammer: the button toggles the mode and its tint; a tile tap pays and smashes.
    Drop(play);
    // The undo above took the earlier block back, so the fresh drop supplies something to smash.
    // 43, 48, 63 is the tint with the mode off; 0, 191, 175 is the tint with it on.
    ExpectColor(Tint(play), 43, 48, 63);
    play.page()->OnClickHammer();
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::HAMMER);
    ExpectColor(Tint(play), 0, 191, 175);
    play.page()->OnClickHammer();
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);
    ExpectColor(Tint(play), 43, 48, 63);
    // Third press: on, off, and on again, so that the tap below finds the mode active.
    play.page()->OnClickHammer();
    Puzzle::View::BoardTile* tile = AFilledTile(play);
    ASSERT_NE(tile, nullptr);
    // Taken before the tap, since the last check needs the old price to compare with the new one.
    const std::int32_t hammerCost = zentra->GetHammerCost();
    const std::int64_t before = play.Coins();
    // The tap test works on the objects under the finger. For a tile that is its "ActualTile"
    // child, not the tile object itself.
    engine::GameObject* actual = tile->transform()->Find("ActualTile")->gameObject();
    play.page()->HammerTapTest({actual});
    play.Settle();
    EXPECT_EQ(play.Coins(), before - hammerCost);
    EXPECT_EQ(play.economy.back(), "USE_HAMMER coin " + std::to_string(-hammerCost));
    EXPECT_EQ(tile->Type(), Puzzle::Tile::TYPE::EMPTY);
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);
    ExpectColor(Tint(play), 43, 48, 63);
    // One use doubles the price, so a second smash would cost twice what was just paid.
    EXPECT_EQ(zentra->GetHammerCost(), hammerCost * 2);
}

// Each row feeds a list of hit objects straight to HammerTapTest and checks payment, tile and
// mode. Only the first row may pay.
TEST(PlaySceneItemTest, TheHammerTapTestOverHitLists) {
    PlayPage play;
    play.MarkAllSeen();
    TestPopup::SetDefault("StorePopup", std::any());
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    Drop(play);
    Drop(play);
    // Has the right name but does not belong to a board tile, so the name alone must not be enough
    // to pay.
    engine::GameObject* stray = engine::GameObject::Create("ActualTile");
    engine::GameObject* other = engine::GameObject::Create("Other");
    engine::GameObject* hammerBg = play.Find("NormalModeUI/Bar/HammerButton/HammerBg");
    ASSERT_NE(hammerBg, nullptr);
    struct Case {
        const char* name;
        int hits;  // 0 tile, 1 stray "ActualTile", 2 "HammerBg" then the tile, 3 nothing known
        std::int64_t coins;
        bool paid, modeKept;
    };
    for (const Case& c :
         {Case{"a tile", 0, 1000, true, false}, Case{"no board tile", 1, 1000, false, false},
          Case{"too few coins", 0, 10, false, false}, Case{"hammer button first", 2, 1000, false, true},
          Case{"nothing known", 3, 1000, false, false}}) {
        SCOPED_TRACE(c.name);
        play.SetCoins(c.coins);
        play.Settle();
        // Looked up again in each row, because the tile smashed in the first row no longer counts
        // as filled.
        Puzzle::View::BoardTile* tile = AFilledTile(play);
        ASSERT_NE(tile, nullptr);
        // The mode on (the coins checked against the cost only at the tap).
        play.SetCoins(1000);
        play.page()->OnClickHammer();
        ASSERT_EQ(play.zentra()->item_mode, Puzzle::ITEM_MODE::HAMMER);
        // In the "too few coins" row the balance falls from 1000 to 10 after the mode is on, so
        // the shortfall can only be noticed at the tap.
        play.SetCoins(c.coins);
        engine::GameObject* actual = tile->transform()->Find("ActualTile")->gameObject();
        std::vector<engine::GameObject*> hits;
        // The unknown object comes first and has to be skipped for the tile behind it to be found.
        if (c.hits == 0) hits = {other, actual};
        // A real tile follows the stray, yet nothing is paid: the first object named "ActualTile"
        // decides the tap and the search does not go on.
        if (c.hits == 1) hits = {stray, actual};
        // The button's own background in front of the tile leaves the tile alone and keeps the
        // mode on.
        if (c.hits == 2) hits = {hammerBg, actual};
        if (c.hits == 3) hits = {other};
        // The economy log runs on through all rows, so each row compares its size with the size
        // just before the tap.
        const std::size_t logged = play.economy.size();
        play.page()->HammerTapTest(hits);
        play.Settle();
        EXPECT_EQ(play.economy.size(), logged + (c.paid ? 1 : 0));
        EXPECT_EQ(tile->Type() == Puzzle::Tile::TYPE::EMPTY, c.paid);
        EXPECT_EQ(play.zentra()->item_mode == Puzzle::ITEM_MODE::HAMMER, c.modeKept);
        // Without this reset the next row's press would switch the mode off instead of on, and its
        // ASSERT_EQ would stop the test.
        if (c.modeKept) play.page()->ResetHammer(std::any());
    }
    // The test created these two objects outside the page, so it has to destroy them itself.
    engine::DestroyImmediate(stray);
    engine::DestroyImmediate(other);
}

TEST(PlaySceneItemTest, TheThreeBlockWastebasketButtonOnlyTogglesItsMessage) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::BLOCK3));
    // Enough coins to pay, so the unchanged balance shows that in this mode the button has no
    // price rather than that the player was short.
    play.SetCoins(500);
    Puzzle::View::Wastebasket* basket = play.zentra()->wastebasket();
    ASSERT_NE(basket, nullptr);
    EXPECT_FALSE(basket->IsShowMessage());
    // No frame runs between a press and its check: the message must switch on and off within the
    // click itself.
    play.page()->OnClickTrash();
    EXPECT_TRUE(basket->IsShowMessage());
    play.page()->OnClickTrash();
    EXPECT_FALSE(basket->IsShowMessage());
    EXPECT_EQ(play.Coins(), 500);
    EXPECT_TRUE(play.economy.empty());
}

}  // namespace

}  // namespace play_test
