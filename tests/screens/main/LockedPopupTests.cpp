// The two mode-unlock popups and the board-size popup on their packaged templates.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupManager.h"
#include "platform/data/JsonFileSystem.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/BoardModel.h"
#include "screens/main/LockedPopupHandlers.h"
#include "store/Wallet.h"
#include "tests/screens/main/MainMenuFixture.h"

namespace main_test {

namespace {

using testing_support::TestPopup;

// Each payment with the number of inventory logs made before it.
class RecordingWallet : public Store::IWalletPort {
  public:
    std::vector<std::string> gains;
    std::int64_t GetItemCount(const std::string& id) override { return inner_.GetItemCount(id); }
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
        gains.push_back(fmt::format("{} {} {} after {} logs", id, count, where, Inventory()));
        return inner_.Gain(id, count, where);
    }
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override {
        return inner_.Use(id, count, where);
    }
    static int Inventory() {
        int n = 0;
        for (const auto& record : Analytics::CofferoLogger::Journal())
            if (record.call.rfind("InventoryLog", 0) == 0) ++n;
        return n;
    }

  private:
    Store::MemoryWallet inner_;
};

struct LockCase {
    const char* popup;
    bool bomb;
    const char* walletPlace;
    const char* inventory;
    const char* economy;
    int logsBeforePayment;
};

const LockCase kLocks[] = {
    {"Block3LockedPopup", false, "3blockmode", "event_block3locked", "UNLOCK_3_BLOCKS_MODE", 1},
    {"BombRotateLockedPopup", true, "bombrotationmode", "event_bombrotatelocked", "UNLOCK_ROTATE_LOCK", 0},
};

class LockWorld {
  public:
    explicit LockWorld(const LockCase& c, std::int64_t coins) : c_(c) {
        wallet = std::make_shared<RecordingWallet>();
        Store::Wallet::SetPort(wallet);
        menu.play.SetCoins(coins);
        wallet->gains.clear();
        MainMenu::UsePackaged(c.popup);
    }
    ~LockWorld() { Store::Wallet::SetPort(nullptr); }

    Screens::LockedPopupHandler* Open() {
        if (!menu.fixture.OpenPopup(c_.popup)) return nullptr;
        return dynamic_cast<Screens::LockedPopupHandler*>(Navlor::PopupManager::CurrentPopup());
    }
    bool Unlocked() const {
        return c_.bomb ? menu.play.Record()->isUnLockBomb : menu.play.Record()->isUnLock3Block;
    }
    std::string Coin(Screens::LockedPopupHandler* h) const {
        return h->txtCoin ? h->txtCoin->text() : "<none>";
    }

    MainMenu menu{180, 320};
    std::shared_ptr<RecordingWallet> wallet;

  private:
    LockCase c_;
};

}  // namespace

class LockedPopup : public ::testing::TestWithParam<LockCase> {};

// Exactly the cost unlocks: the coins go to 0 in the popup's own order of log and payment,
// through its wallet and inventory places and economy source, and the flag is saved.
TEST_P(LockedPopup, ExactlyTheCostUnlocksAndLeavesNoCoins) {
    const LockCase& c = GetParam();
    LockWorld world(c, 2000);
    auto* h = world.Open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Cost, 2000) << "the template sets the price";
    EXPECT_EQ(h->txtCost->text(), "2,000") << "grouped like the balance";
    EXPECT_EQ(world.Coin(h), "2,000");
    // The click sounds with the tap; then the popup slides away.
    ASSERT_TRUE(world.menu.fixture.input().Tap("UnlockButton"));
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
    ASSERT_TRUE(world.menu.fixture.Settle());
    EXPECT_EQ(world.menu.play.Coins(), 0);
    EXPECT_EQ(world.wallet->gains, std::vector<std::string>{fmt::format("coin -2000 {} after {} logs",
                                                                        c.walletPlace, c.logsBeforePayment)});
    EXPECT_EQ(world.menu.play.Inventory(),
              std::vector<std::string>{fmt::format("InventoryLog(Use, {}, coin, 2000)", c.inventory)});
    EXPECT_EQ(world.menu.play.economy, std::vector<std::string>{fmt::format("{} coin -2000", c.economy)});
    EXPECT_TRUE(world.Unlocked());
    const std::string saved = TivraPlatform::JsonFileSystem::LoadContext("SaveData");
    const auto json = nlohmann::json::parse(saved, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << saved;
    EXPECT_EQ(json.value(c.bomb ? "isUnLockBomb" : "isUnLock3Block", false), true) << saved;
    EXPECT_TRUE(world.menu.fixture.OpenPopups().empty());
}

// One coin short: nothing paid or saved, the store opens over the popup and its close
// refreshes the coin text; the player pays on the next press.
TEST_P(LockedPopup, OneCoinShortOpensTheStoreAndItsCloseRefreshesTheCoins) {
    const LockCase& c = GetParam();
    LockWorld world(c, 1999);
    auto* h = world.Open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(world.Coin(h), "1,999");
    ASSERT_TRUE(world.menu.fixture.Tap("UnlockButton"));
    ASSERT_TRUE(world.menu.Settle());
    EXPECT_EQ(world.menu.fixture.OpenPopups(), (std::vector<std::string>{c.popup, "StorePopup"}));
    EXPECT_TRUE(world.wallet->gains.empty());
    EXPECT_TRUE(world.menu.play.Inventory().empty());
    EXPECT_FALSE(world.Unlocked());
    world.menu.play.SetCoins(5000);  // bought in the store
    Navlor::PopupManager::CloseByName("StorePopup", std::any(), true);
    ASSERT_TRUE(world.menu.Settle());
    EXPECT_EQ(world.menu.fixture.OpenPopups(), std::vector<std::string>{c.popup});
    EXPECT_EQ(world.Coin(h), "5,000");
    EXPECT_FALSE(world.Unlocked());
}

// Close and the back key leave the mode locked and pay nothing.
TEST_P(LockedPopup, CloseAndTheBackKeyLeaveTheModeLocked) {
    const LockCase& c = GetParam();
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "back key" : "close");
        LockWorld world(c, 3000);
        ASSERT_NE(world.Open(), nullptr);
        if (back)
            world.menu.fixture.Back();
        else
            ASSERT_TRUE(world.menu.fixture.Tap("CloseButton"));
        EXPECT_TRUE(world.menu.fixture.OpenPopups().empty());
        EXPECT_FALSE(world.Unlocked());
        EXPECT_EQ(world.menu.play.Coins(), 3000);
        EXPECT_TRUE(world.wallet->gains.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LockedPopup, ::testing::ValuesIn(kLocks),
                         [](const auto& info) { return std::string(info.param.popup); });

// Both templates name the price: a popup without one would unlock for nothing.
TEST(LockedPopupTemplates, BothCostTwoThousandCoins) {
    for (const char* name : {"Block3LockedPopup", "BombRotateLockedPopup"}) {
        std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
        std::stringstream text;
        text << file.rdbuf();
        const auto json = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << name;
        int cost = -1;
        for (const auto& component : json.at("components"))
            if (component.value("type", "").find("LockedPopupHandler") != std::string::npos)
                cost = component.at("properties").value("Cost", 0);
        EXPECT_EQ(cost, 2000) << name;
    }
}

// The coin text: thousands grouped, zero as "0" (an empty text would read as a missing value).
TEST(LockedPopupCoins, TheCoinTextGroupsThousandsAndWritesZeroAsZero) {
    struct Row {
        std::int64_t coins;
        const char* text;
    };
    for (const Row& row :
         {Row{0, "0"}, Row{7, "7"}, Row{999, "999"}, Row{1000, "1,000"}, Row{1234567, "1,234,567"}}) {
        LockWorld world(kLocks[0], row.coins);
        auto* h = world.Open();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(world.Coin(h), row.text) << row.coins;
    }
}

// Each size button closes the popup with its size and the play page starts a new classic
// game on that board; the back key does nothing.
TEST(BoardSizePopup, ASizeButtonStartsANewGameOnThatBoardAndBackDoesNothing) {
    for (int size : {3, 4, 5}) {
        SCOPED_TRACE(size);
        MainMenu menu(180, 320);
        menu.play.MarkAllSeen();
        MainMenu::UsePackaged("BoardSizePopup");
        ASSERT_TRUE(menu.play.Enter(Puzzle::GAME_MODE::NORMAL));
        menu.play.page()->OnClickSize();
        ASSERT_TRUE(menu.Settle());
        ASSERT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"BoardSizePopup"});
        menu.fixture.Back();
        EXPECT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"BoardSizePopup"});
        ASSERT_TRUE(menu.fixture.Tap(fmt::format("Size{}Button", size)));
        ASSERT_TRUE(menu.Settle());
        EXPECT_TRUE(menu.fixture.OpenPopups().empty());
        EXPECT_EQ(menu.play.zentra()->board->Model().BoardSize().x, size);
        EXPECT_EQ(menu.play.zentra()->CurrentScore(), 0);
    }
}

}  // namespace main_test
