// The store where the main menu opens it, with the real menu, store and mode-unlock popups and
// the mouse: a purchase off the play page tells no page through the bus, and a lock popup
// short of coins sends the player to the store and unlocks after the purchase.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/messages/MessageManager.h"
#include "screens/main/LockedPopupHandlers.h"
#include "screens/store/StoreModule.h"
#include "store/Coffero.h"
#include "store/CofferoScriptable.h"
#include "tests/screens/main/MainMenuFixture.h"

namespace {

using testing_support::TestPopup;

// Every bus message, in order.
class RecordingBus final : public Flow::IMessagePort {
  public:
    std::vector<Flow::MessageKey> sent;
    void Send(Flow::MessageKey key, const std::any&) override { sent.push_back(key); }
};

class StoreMainMenu : public ::testing::Test {
  protected:
    StoreMainMenu() : menu(360, 640), fixture(menu.fixture) {
        Screens::StorePopups::StoreModule::Install();
        for (const char* name : {"StorePopup", "Block3LockedPopup", "BombRotateLockedPopup"})
            main_test::MainMenu::UsePackaged(name);
        TestPopup::SetDefault("DailyRewardPopup", std::any());
        Store::Coffero::SetPurchasePort([this](const std::string& product) {
            purchases.push_back(product);
            Store::PurchaseOutput output;
            output.ok = true;
            return engine::Task<Store::PurchaseOutput>::FromResult(output);
        });
        bus = std::make_shared<RecordingBus>();
        Flow::MessageManager::SetPort(bus);
        fixture.UseMouse(true);
    }

    bool IsOpen(const std::string& popup) const {
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (handler != nullptr && handler->GetName() == popup) return true;
        return false;
    }
    std::string Top() const {
        auto* top = Navlor::PopupManager::CurrentPopup();
        return top != nullptr ? top->GetName() : std::string();
    }
    bool WaitFor(const std::string& popup) {
        fixture.pump().Until([&] { return Top() == popup && !Navlor::PopupManager::IsChanging(); }, 300);
        fixture.Settle();
        return Top() == popup;
    }

    main_test::MainMenu menu;
    testing_support::ScreenFixture& fixture;
    std::shared_ptr<RecordingBus> bus;
    std::vector<std::string> purchases;
};

// Off the play page a coin pack is paid and ads stop, but no page is told through the bus.
TEST_F(StoreMainMenu, ACoinPackBoughtFromTheMenuSendsNoBusMessage) {
    ASSERT_TRUE(menu.Enter());
    menu.play.SetCoins(120);
    ASSERT_EQ(menu.play.ads->Manager().Run(257), TivraModule::TivraConstants::Success);
    ASSERT_TRUE(fixture.Tap("StoreButton"));
    ASSERT_TRUE(WaitFor("StorePopup"));
    bus->sent.clear();
    ASSERT_TRUE(fixture.Tap("coin1000"));
    fixture.pump().Frames(10);
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_TRUE(purchases[0].ends_with(".coin1000")) << purchases[0];
    EXPECT_EQ(menu.play.Coins(), 1120);
    EXPECT_FALSE(menu.play.ads->Manager().Running()) << "a payer's ads stop";
    EXPECT_TRUE(bus->sent.empty()) << bus->sent.size() << " messages, the first "
                                   << (bus->sent.empty() ? -1 : static_cast<int>(bus->sent[0]));
    fixture.Back();
    ASSERT_TRUE(menu.Settle());
    EXPECT_FALSE(IsOpen("StorePopup"));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_EQ(fixture.CurrentPage(), Screens::MainSceneHandler::Name);
    // The menu takes taps again.
    ASSERT_TRUE(fixture.Tap("StoreButton"));
    EXPECT_TRUE(WaitFor("StorePopup"));
}

struct LockCase {
    const char* button;
    const char* popup;
    bool bomb;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.popup;
}

class StoreFromALockPopup : public StoreMainMenu, public ::testing::WithParamInterface<LockCase> {};

// 1,999 coins: the unlock opens the store over the lock popup; a 1,000 pack bought there and
// the store closed, the lock popup shows the new balance and the next press unlocks.
TEST_P(StoreFromALockPopup, ShortOfCoinsTheStoreSellsAPackAndTheUnlockThenSucceeds) {
    const LockCase& c = GetParam();
    ASSERT_TRUE(menu.Enter());
    menu.play.SetCoins(1999);
    ASSERT_TRUE(fixture.Tap(c.button));
    ASSERT_TRUE(WaitFor(c.popup));
    auto* lock = dynamic_cast<Screens::LockedPopupHandler*>(Navlor::PopupManager::CurrentPopup());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->txtCoin->text(), "1,999");

    ASSERT_TRUE(fixture.Tap("UnlockButton"));
    ASSERT_TRUE(WaitFor("StorePopup"));
    EXPECT_EQ(fixture.OpenPopups(), (std::vector<std::string>{c.popup, "StorePopup"}));
    EXPECT_EQ(menu.play.Coins(), 1999) << "nothing paid";
    ASSERT_TRUE(fixture.Tap("coin1000"));
    fixture.pump().Frames(10);
    EXPECT_EQ(menu.play.Coins(), 2999);
    ASSERT_TRUE(fixture.Tap("CloseButton"));
    ASSERT_TRUE(WaitFor(c.popup));
    EXPECT_EQ(lock->txtCoin->text(), "2,999") << "the store's close refreshes the coins";

    ASSERT_TRUE(fixture.Tap("UnlockButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.play.Coins(), 999);
    EXPECT_TRUE(c.bomb ? menu.play.Record()->isUnLockBomb : menu.play.Record()->isUnLock3Block);
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_FALSE(menu.Shown(c.bomb ? "BombLock" : "Block3Lock")) << "the menu's lock badge is gone";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

INSTANTIATE_TEST_SUITE_P(Table, StoreFromALockPopup,
                         ::testing::Values(LockCase{"Block3Button", "Block3LockedPopup", false},
                                           LockCase{"BombButton", "BombRotateLockedPopup", true}),
                         [](const auto& info) { return std::string(info.param.popup); });

}  // namespace
