// The store stand-ins the game's flows call before the store subsystem lands: purchases and
// restores fail on a later frame, the inbox cannot be read, and an inbox entry grants itself
// into the wallet by its type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "store/Coffero.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/YulenHelper.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using Store::Reason;

// The store classes keep their state in statics that outlive a test, so the fixture clears it on
// both sides of each one. The pump drives the frames on which store tasks end, and the console
// keeps the warnings that the grant checks read.
class StoreStandInTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Drops the catalogue loader along with balances and store state, so a loader set by one test
    // cannot serve the next.
    static void Reset() {
        Store::Coffero::ResetForTests();
        Store::CofferoScriptable::ResetForTests();
        Store::Wallet::ResetForTests();
        Store::YulenHelper::ResetForTests();
    }
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
};

TEST_F(StoreStandInTest, WithoutAStoreEveryCallFailsOnALaterFrameAndTheInboxIsUnreadable) {
    engine::Task<Store::PurchaseOutput> purchase = Store::Coffero::Purchase("com.korvane.hexmerge.starter");
    engine::Task<Store::RestoreOutput> restore = Store::Coffero::Restore();
    // Checked before any frame is pumped: a call that failed at once would already be completed
    // here.
    EXPECT_FALSE(purchase.IsCompleted()) << "a store answers from its own callbacks";
    EXPECT_FALSE(restore.IsCompleted());
    ASSERT_TRUE(pump.Until([&] { return purchase.IsCompleted() && restore.IsCompleted(); }, 5));
    // Both results are converted to their common CoreOutput, so one loop checks the failure fields
    // of a purchase and of a restore.
    for (const Store::CoreOutput& output :
         {Store::CoreOutput(purchase.Result()), Store::CoreOutput(restore.Result())}) {
        EXPECT_FALSE(output.ok);
        EXPECT_NE(output.reason, Reason::AgeRestricted);
        EXPECT_NE(output.reason, Reason::DuplicateTransaction);
    }
    engine::Task<std::optional<Store::YulenHelper::Items>> load = Store::YulenHelper::LoadItems();
    // Even an empty claim has to answer false, not count as trivially done.
    engine::Task<bool> claim = Store::YulenHelper::ReceiveMultipleItems({});
    ASSERT_TRUE(pump.Until([&] { return load.IsCompleted() && claim.IsCompleted(); }, 5));
    EXPECT_FALSE(load.Result().has_value());
    EXPECT_FALSE(claim.Result());
}

TEST_F(StoreStandInTest, AnInboxEntryGrantsByItsType) {
    // The loader ignores the path it is given and builds a new catalogue for each load.
    Store::CofferoScriptable::SetLoader([](const std::string&) {
        auto catalogue = std::make_shared<Store::CofferoScriptable>();
        Store::ShopItem pack;
        pack.id = "coins_pack";
        pack.rewards = {{"coin", 100}, {"hammer", 1}};
        catalogue->shopItems.push_back(pack);
        return catalogue;
    });
    // coins and hammers are the balances expected after one Gain on an emptied wallet; a null
    // warning means that none is checked.
    struct Case {
        const char* type;
        const char* itemId;
        std::int32_t count;
        std::int64_t coins;
        std::int64_t hammers;
        const char* warning;
    };
    // A shop entry multiplies the pack's rewards by its count: 3 packs of 100 coins and 1 hammer
    // give 300 and 3, and a count of 0 gives nothing. An inventory entry adds the item itself.
    // Types are matched with their case, so "Shop" is refused.
    const std::vector<Case> cases = {
        {"shop", "coins_pack", 3, 300, 3, nullptr},
        {"shop", "coins_pack", 0, 0, 0, nullptr},
        {"shop", "no_such_pack", 2, 0, 0, "wrong itemId (shop item) : no_such_pack"},
        {"inventory", "hammer", 4, 0, 4, nullptr},
        {"Shop", "coins_pack", 1, 0, 0, "not support type : Shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.itemId);
        // Balances are compared as totals, so each case must start from an empty wallet.
        Store::Wallet::ResetForTests();
        console.Clear();
        Store::ItemInfo item;
        item.type = c.type;
        item.itemId = c.itemId;
        item.itemCount = c.count;
        // Success is returned for the unknown pack and the unknown type too; only the warning and
        // the unchanged balances tell them apart.
        EXPECT_EQ(item.Gain(), TivraModule::TivraConstants::Success);
        EXPECT_EQ(Store::Wallet::GetItemCount("coin"), c.coins);
        EXPECT_EQ(Store::Wallet::GetItemCount("hammer"), c.hammers);
        if (c.warning != nullptr) {
            EXPECT_TRUE(console.Contains(c.warning)) << c.warning;
        }
        EXPECT_TRUE(Store::Wallet::SaveCalls().empty()) << "the caller saves";
    }
}

}  // namespace
