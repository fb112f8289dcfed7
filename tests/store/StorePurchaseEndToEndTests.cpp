// End to end on the desktop test store: a coin pack bought through the store popup and the
// director's purchase flow, the test store's dialog answered on driven frames, adds its coins
// once, survives a restart, and the store's transaction is confirmed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "sdk/iap/StandInStore.h"
#include "sdk/iap/TestStoreDialog.h"
#include "store/Coffero.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "store/connection/IAPHelper.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"
#include "tests/screens/store/StoreWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Purchasing::StandInStore;

class StorePurchaseEndToEndTest : public ::testing::Test {
  protected:
    StorePurchaseEndToEndTest() : f(360, 640), world(f) {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        prefs = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        Store::StoreCryptoUtility::SetKeyProvider([] {
            return Store::StoreCryptoUtility::KeyMaterial{"", "device-1"};
        });
        std::error_code ec;
        std::filesystem::remove(StandInStore::StateFile(), ec);
        Start();
    }
    ~StorePurchaseEndToEndTest() override {
        std::error_code ec;
        std::filesystem::remove(StandInStore::StateFile(), ec);
    }
    // A run's start: the store's wallet loaded from the preferences, the store connected.
    void Start() {
        StandInStore::ResetForTests();
        StandInStore::Settings().purchaseOutcome = "dialog";
        Store::IAPHelper::ResetForTests();
        Store::Coffero::ResetForTests();
        Store::Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
        auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
        Store::Wallet::ClearCurrent();
        Store::Wallet::SetPort(wallet);
        wallet->Load();
        engine::Task<Store::InitializationOutput> init = Store::Coffero::Initialize();
        ASSERT_TRUE(f.pump().Until([&] { return init.IsCompleted(); }, 300));
        ASSERT_TRUE(init.Result().ok);
        f.pump().Frames(3);
    }
    static engine::GameObject* Dialog() {
        return engine::GameObject::Find(Purchasing::TestStoreDialog::RootName);
    }

    testing_support::ScreenFixture f;
    store_test::StoreWorld world;
    engine::MemoryPrefsStore* prefs = nullptr;
};

TEST_F(StorePurchaseEndToEndTest, ACoinPackBoughtThroughTheStorePopupIsPaidOnceAndKept) {
    ASSERT_EQ(Store::Wallet::GetItemCount("coin"), 0);
    ASSERT_TRUE(world.Open("StorePopup"));
    ASSERT_TRUE(f.Tap("coin1000"));
    ASSERT_TRUE(f.pump().Until([] { return Dialog() != nullptr; }, 120));
    f.pump().SetControlScope([] { return Dialog(); });
    ASSERT_TRUE(f.input().Tap(Purchasing::TestStoreDialog::BuyPath));
    f.pump().SetControlScope(nullptr);
    ASSERT_TRUE(f.pump().Until([] { return Store::Wallet::GetItemCount("coin") == 1000; }, 300));
    f.pump().Frames(10);
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 1000) << "once";
    EXPECT_TRUE(StandInStore::PendingTransactions().empty()) << "confirmed";
    EXPECT_EQ(prefs->UnsavedWrites(), 0) << "saved";

    // A run that ends without an orderly quit: the coins are there, nothing is delivered again.
    prefs->DiscardUnsaved();
    world.CloseEverything();
    Start();
    f.pump().Frames(10);
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 1000);
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
}

}  // namespace
