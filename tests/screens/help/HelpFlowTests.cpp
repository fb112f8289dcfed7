// The help popups where the game opens them: the play page's items and board cells, and the
// daily mission popup's seven help button, driven with the mouse and closed by their buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"
#include "screens/help/HelpPopupsModule.h"
#include "tests/screens/help/HelpPopupWorld.h"
#include "tests/screens/missions/MissionPopupTestSupport.h"
#include "tests/screens/play/PlayPageFixture.h"
#include "tests/support/InputDriver.h"

namespace help_flow_test {

namespace {

using Puzzle::Tile;
using Puzzle::View::BoardTile;
using Strings = std::vector<std::string>;

constexpr std::int32_t kSuccess = 999999999;
const char* const kHelpPopups[] = {"WastebasketHelpPopup", "UndoHelpPopup", "HammerHelpPopup",
                                   "BombHelpPopup", "SevenHelpPopup"};

// The packaged template registered again, over a test stand-in of the same name (the
// registry outlives a test).
void ShipPackaged(const std::string& name) {
    std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    engine::TemplateRegistry::RegisterTemplate(name, text.str());
}

// The play page with the game's own help popups over its test stand-ins.
class PlayWithHelp : public play_test::PlayPage {
  public:
    PlayWithHelp() : PlayPage(360, 640) {
        Screens::HelpModule::Install();
        for (const char* name : kHelpPopups) ShipPackaged(name);
        fixture.UseMouse(true);
    }
    void Drop() {
        auto placements = zentra()->LegalPlacements();
        ASSERT_FALSE(placements.empty());
        ASSERT_EQ(zentra()->PlaceOfferedBlock(placements[0].block, placements[0].cells), kSuccess);
        Settle();
    }
    BoardTile* AnEmptyTile() {
        for (auto& tile : zentra()->board->tiles)
            if (tile && tile->Type() == Tile::TYPE::EMPTY && tile->gameObject()->activeInHierarchy())
                return tile.Get();
        return nullptr;
    }
    // A mouse click where the object is on screen.
    bool Click(const engine::GameObject* go) {
        engine::Vector2 point;
        if (go == nullptr || !testing_support::InputDriver::ScreenPointOf(go, point)) return false;
        fixture.input().TapAt(point);
        return Settle();
    }
    Strings Open() const { return fixture.OpenPopups(); }
};

TEST(HelpFlowTest, TheFirstPressOfAnItemOpensItsHelpAndTheSecondUsesIt) {
    struct Case {
        const char* button;
        const char* popup;
        bool Puzzle::SaveData::*seen;
        const char* used;  // the economy line's start; null for the hammer's mode
    };
    const std::vector<Case> cases = {
        {"UndoButton", "UndoHelpPopup", &Puzzle::SaveData::isSawUndoHelpPopup, "USE_UNDO"},
        {"TrashButton", "WastebasketHelpPopup", &Puzzle::SaveData::isSawWastebasketHelpPopup,
         "USE_WASTE_BASKET"},
        {"HammerButton", "HammerHelpPopup", &Puzzle::SaveData::isSawHammerHelpPopup, nullptr},
    };
    PlayWithHelp play;
    play.MarkAllSeen();
    for (const Case& c : cases) (*play.Record()).*c.seen = false;
    ASSERT_TRUE(play.Enter(play_test::GAME_MODE::NORMAL));
    play.SetCoins(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        play.Drop();  // something to take back and to smash
        ASSERT_TRUE(play.fixture.Tap(c.button));
        ASSERT_TRUE(play.Settle());
        EXPECT_EQ(play.Open(), Strings{c.popup});
        EXPECT_TRUE((*play.Record()).*c.seen);
        EXPECT_TRUE(play.economy.empty());
        ASSERT_TRUE(play.fixture.Tap("CloseButton"));
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.Open().empty());

        ASSERT_TRUE(play.fixture.Tap(c.button));
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.Open().empty());
        if (c.used != nullptr) {
            ASSERT_EQ(play.economy.size(), 1u);
            EXPECT_EQ(play.economy.back().rfind(c.used, 0), 0u) << play.economy.back();
            play.economy.clear();
        } else {
            EXPECT_EQ(play.zentra()->item_mode, Puzzle::ITEM_MODE::HAMMER);
        }
    }
}

TEST(HelpFlowTest, ABombOrASevenOpensItsHelpUnlessTheHammerIsAimed) {
    PlayWithHelp play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(play_test::GAME_MODE::NORMAL));
    play.SetCoins(5000);
    play.Drop();  // the hammer needs a filled board
    BoardTile* bombed = play.AnEmptyTile();
    ASSERT_NE(bombed, nullptr);
    bombed->SetTile(Tile::TYPE::NO3, false);
    bombed->SetBomb(6, true);
    BoardTile* seven = play.AnEmptyTile();
    ASSERT_NE(seven, nullptr);
    seven->SetTile(Tile::TYPE::S, false);
    play.fixture.pump().Seconds(1.0, 0.1);  // the bomb's appearance

    struct Case {
        const char* name;
        BoardTile* cell;
        const char* popup;
    };
    const std::vector<Case> cases = {
        {"bomb", bombed, "BombHelpPopup"},
        {"seven", seven, "SevenHelpPopup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Button* button =
            c.popup == std::string("BombHelpPopup") ? c.cell->bombButton.Get() : c.cell->sevenButton.Get();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(play.Click(button->gameObject()));
        EXPECT_EQ(play.Open(), Strings{c.popup});
        // Again while it is on top: the click lands on the popup, a press on the cell is ignored.
        ASSERT_TRUE(play.Click(button->gameObject()));
        button->Press();
        ASSERT_TRUE(play.Settle());
        EXPECT_EQ(play.Open(), Strings{c.popup});
        ASSERT_TRUE(play.fixture.Tap("CloseButton"));
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.Open().empty());
    }
    // The hammer aimed: the click smashes the cell and opens nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("hammer on the ") + c.name);
        engine::Button* button =
            c.popup == std::string("BombHelpPopup") ? c.cell->bombButton.Get() : c.cell->sevenButton.Get();
        ASSERT_TRUE(play.fixture.Tap("HammerButton"));
        ASSERT_EQ(play.zentra()->item_mode, Puzzle::ITEM_MODE::HAMMER);
        // The cell's own button pressed alone (no pointer for the page's hammer test).
        button->Press();
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.Open().empty());
        const std::size_t paid = play.economy.size();
        ASSERT_TRUE(play.Click(button->gameObject()));
        EXPECT_TRUE(play.Open().empty());
        EXPECT_EQ(play.economy.size(), paid + 1);
        EXPECT_EQ(c.cell->Type(), Tile::TYPE::EMPTY);
    }
}

class SevenHelpFromMissionsTest : public help_popup_test::HelpPopupWorld {
  protected:
    mission_test::MissionWorld world{fixture};
    void SetUp() override {
        for (const char* name : kHelpPopups) ShipPackaged(name);
        ShipPackaged(Screens::DailyMissionPopupHandler::Name);
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        TivraModule::Debugger::SetEnableLocalLog(true);
    }
};

TEST_F(SevenHelpFromMissionsTest, TheSevenHelpButtonOpensTheSevenHelpOverThePopupAndCloseReturnsToIt) {
    const std::string missions = Screens::DailyMissionPopupHandler::Name;
    world.SetLocal(2024, 3, 16);  // a "Stage3A" day
    world.SetFlags(true, true);
    ASSERT_TRUE(world.Open(mission_test::FromMainMenu()));
    ASSERT_TRUE(fixture.Settle());
    fixture.UseMouse(true);
    for (int round = 0; round < 2; ++round) {  // the mission popup answers again after the close
        SCOPED_TRACE(round);
        ASSERT_TRUE(fixture.Tap("Frame/Panel/Body/Mission2/SevenHelpButton"));
        // The click's popup opens a frame later.
        ASSERT_TRUE(fixture.pump().Until([&] { return fixture.OpenPopups().size() == 2; }, 300));
        ASSERT_TRUE(fixture.Settle());
        EXPECT_EQ(fixture.OpenPopups(), (Strings{missions, "SevenHelpPopup"}));
        EXPECT_NE(Handler<Screens::SevenHelpPopupHandler>("SevenHelpPopup"), nullptr);
        ASSERT_TRUE(fixture.Tap("CloseButton"));
        ASSERT_TRUE(fixture.Settle());
        EXPECT_EQ(fixture.OpenPopups(), Strings{missions});
        ASSERT_NE(Navlor::PopupManager::CurrentPopup(), nullptr);
        EXPECT_EQ(Navlor::PopupManager::CurrentPopup()->GetName(), missions);
        EXPECT_EQ(world.answers, 0);
    }
}

}  // namespace

}  // namespace help_flow_test
