// The store's wallet operations: reasons and their analytics, refusals, bounds of a balance,
// infinite entries, refunds, the one-time migration of the older balance, and the facade
// without a current wallet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "store/Wallet.h"
#include "tests/store/StoreTestSupport.h"

namespace {

using Store::Wallet;
using Store::WalletInstance;

// Drives the static Wallet facade against the wallet that Install puts in place, and checks
// balances, change events, logged analytics, console messages and saves. The fixture turns change
// events into strings in `changes`, while the recorder, console and preference store come from the
// base class. SetUp clears the recorder last, so a test sees only the events it causes. Tests
// start from 120 coins, 5 gems and an infinite "unlimited" entry, and empty the collected output
// again before a step whose output they compare exactly.
class WalletInstanceTest : public store_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        wallet = Install();
        Wallet::itemChangedCallback().Add([this](const std::string& id, std::int64_t change) {
            changes.push_back(id + " " + std::to_string(change));
        });
        recorder->events.clear();
    }
    // Builds a one-reward item directly, without a catalogue entry, so a test can choose the count
    // freely. A count of -1 makes the reward infinite.
    static Store::ShopItem Reward(const char* itemId, std::int32_t count) {
        Store::ShopItem item;
        item.id = std::string("reward_") + itemId;
        item.rewards = {{itemId, count}};
        return item;
    }
    // Kept for LoadFromJson, which is called on the instance. After a test calls Install again,
    // this pointer still holds the first wallet, not the new one.
    std::shared_ptr<WalletInstance> wallet;
    // Entries hold the id and the signed change, such as "coin -10". The amount is the one asked
    // for, which can exceed what the balance really lost.
    std::vector<std::string> changes;
};

// The first `words` values of each line.
std::vector<std::string> Prefixes(const std::vector<std::string>& lines, std::size_t words) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::size_t end = 0;
        for (std::size_t w = 0; w < words && end != std::string::npos; ++w) {
            // Each pass moves to the next space, starting one past the last so the same space is
            // not found again. For "coin 10 0 initial undo 0.0012" and five words, `end` goes 4,
            // 7, 9, 17, 22, which cuts off the price. A line with too few spaces gives npos and is
            // kept whole.
            end = line.find(' ', w == 0 ? 0 : end + 1);
        }
        out.push_back(line.substr(0, end));
    }
    return out;
}

TEST_F(WalletInstanceTest, EachReasonLogsItsAnalyticsAndFeedsTheCoinCounters) {
    // buy, earn, use or nothing, for the gain by id, the shop item gain and the use.
    struct Case {
        const char* where;
        const char* byId;
        const char* byShopItem;
        const char* use;
    };
    // A null means that no event is expected, not that the balance stays put. "restore" is silent
    // for gains but logs a use, "restore_expired" does the reverse, and "recovery" is the one
    // reason whose two kinds of gain log different events.
    const std::vector<Case> cases = {
        {"iap", "Coffero_Buy", "Coffero_Buy", "Coffero_Use"},
        {"recovery", "Coffero_Earn", "Coffero_Buy", "Coffero_Use"},
        {"restore", nullptr, nullptr, "Coffero_Use"},
        {"restore_expired", "Coffero_Earn", "Coffero_Earn", nullptr},
        {"yulen", "Coffero_Earn", "Coffero_Earn", "Coffero_Use"},
    };
    const Store::ShopItem pack = *Store::CofferoInstance::Instance().GetShopItemByID("coinpack");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        recorder->events.clear();
        console_->Clear();
        const float gained = CoinCounter("AEO_GETC");
        const float used = CoinCounter("AEO_USEC");
        // Balance and counters carry over from row to row, so they are compared with their values
        // at the start of the row. Each row adds 100 + 1000 - 10 = 1090 coins: the first starts at
        // 120, the second at 1210.
        const std::int64_t before = Wallet::GetItemCount("coin");

        Wallet::Gain("coin", 100, c.where);
        std::vector<std::string> logged;
        // All three event names are read, so an extra event of the wrong kind fails the comparison
        // as well as a missing one.
        for (const char* name : {"Coffero_Buy", "Coffero_Earn", "Coffero_Use"})
            for (const std::string& line : Prefixes(Events(name), 5))
                logged.push_back(std::string(name) + " " + line);
        std::vector<std::string> expected;
        const std::string where = c.where;
        if (c.byId)
            expected.push_back(std::string(c.byId) + " coin 100 " + std::to_string(before + 100) +
                               " initial " + where);
        EXPECT_EQ(logged, expected) << "gain by id";

        recorder->events.clear();
        // The balance is expected at before + 1100 even where the gain by id logged nothing,
        // because that gain still added its 100.
        Wallet::Gain(pack, c.where);
        logged.clear();
        for (const char* name : {"Coffero_Buy", "Coffero_Earn", "Coffero_Use"})
            for (const std::string& line : Prefixes(Events(name), 5))
                logged.push_back(std::string(name) + " " + line);
        expected.clear();
        if (c.byShopItem)
            expected.push_back(std::string(c.byShopItem) + " coin 1000 " + std::to_string(before + 1100) +
                               " initial " + where);
        EXPECT_EQ(logged, expected) << "gain of a shop item";

        recorder->events.clear();
        EXPECT_TRUE(Wallet::Use("coin", 10, c.where));
        logged.clear();
        for (const char* name : {"Coffero_Buy", "Coffero_Earn", "Coffero_Use"})
            for (const std::string& line : Prefixes(Events(name), 5))
                logged.push_back(std::string(name) + " " + line);
        expected.clear();
        if (c.use)
            expected.push_back(std::string(c.use) + " coin 10 " + std::to_string(before + 1090) +
                               " initial " + where);
        EXPECT_EQ(logged, expected) << "use";
        // Comparing the two booleans checks both directions: the error must appear for "iap" and
        // be absent for the other reasons. This depends on the console being cleared at the start
        // of each row. The use itself succeeds in either case.
        EXPECT_EQ(console_->Contains(engine::LogType::Error, "WalletInstance.Use where is iap!!"),
                  where == "iap");

        // Unit price 0.00125 is 0.0012 after rounding half to even at four decimals.
        const int gains = (c.byId ? 100 : 0) + (c.byShopItem ? 1000 : 0);
        // With both gains logged the counter rises by 1100 * 0.0012 = 1.32; the unrounded price
        // would give 1.375, far outside the tolerance. A gain without an event adds nothing.
        EXPECT_NEAR(CoinCounter("AEO_GETC") - gained, 0.0012f * static_cast<float>(gains), 1e-3f);
        EXPECT_NEAR(CoinCounter("AEO_USEC") - used, c.use ? 0.012f : 0.0f, 1e-5f);
    }
    // Only the coin feeds the counters.
    const float gained = CoinCounter("AEO_GETC");
    recorder->events.clear();
    Wallet::Gain("gem", 4, "place");
    EXPECT_FLOAT_EQ(CoinCounter("AEO_GETC"), gained);
    EXPECT_EQ(Events("Coffero_Earn").size(), 1u);
}

// 0.00135 lies halfway between 0.0013 and 0.0014, and the even last digit is 4. Together with
// 0.00125, which goes down to 0.0012, this rules out both cutting off and rounding halves up.
TEST_F(WalletInstanceTest, TheUnitPriceIsRoundedHalfToEvenAtFourDecimals) {
    auto catalogue = Store::CofferoScriptable::FromJson(R"({"inventoryItems": [
        {"id": "coin", "consumable": true, "unitPrice": 0.00135}]})");
    // The loader has to be replaced before Install, so that the new wallet works with this
    // catalogue's price.
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    Install();
    recorder->events.clear();
    Wallet::Gain("coin", 1, "place");
    ASSERT_EQ(Events("Coffero_Earn").size(), 1u);
    EXPECT_NE(Events("Coffero_Earn")[0].find("place 0.0014"), std::string::npos) << Events("Coffero_Earn")[0];
}

TEST_F(WalletInstanceTest, UseRefusesMissingAndEmptyItemsAndPassesInfiniteOnes) {
    console_->Clear();
    EXPECT_FALSE(Wallet::Use("ghost", 1, "place"));
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Error, "Wallet Error : Use of non-existing item [ghost]"));

    ASSERT_TRUE(Wallet::Use("gem", 5, "place"));
    changes.clear();
    // Cleared after the use that empties the gems, so the checks below cover just the refused use
    // and the infinite one. Neither may raise a change or log an event, although the infinite one
    // answers true.
    recorder->events.clear();
    EXPECT_FALSE(Wallet::Use("gem", 1, "place")) << "a zero balance";
    EXPECT_TRUE(Wallet::Use("unlimited", 1000, "place"));
    EXPECT_EQ(Wallet::GetItemCount("unlimited"), 2147483647);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(recorder->events.empty());

    // 10 from a balance of 3: emptied, and reported as a use of 10.
    ASSERT_TRUE(Wallet::Use("coin", 117, "place"));
    changes.clear();
    recorder->events.clear();
    // 120 - 117 leaves 3. Change and event carry the requested 10, while the balance in the event
    // is the real one, 0.
    EXPECT_TRUE(Wallet::Use("coin", 10, "undo"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    EXPECT_EQ(changes, (std::vector<std::string>{"coin -10"}));
    EXPECT_EQ(Prefixes(Events("Coffero_Use"), 5), (std::vector<std::string>{"coin 10 0 initial undo"}));

    // Counts that are not counts to take.
    EXPECT_FALSE(Wallet::Use("gem", -3, "place"));
    EXPECT_FALSE(Wallet::Use("gem", std::int64_t{1} << 31, "place"));
}

TEST_F(WalletInstanceTest, AFiniteBalanceStaysWithinZeroAndTheLastFiniteCount) {
    struct Case {
        const char* what;
        std::int64_t start;
        std::int64_t gain;
        std::int64_t after;
        bool answered;
    };
    // 2147483647 marks an infinite entry, so the highest finite count is one less, and a gain must
    // stop there or it would turn the entry infinite. 2147483000 + 10000 is cut to 2147483646, and
    // 120 - 500 is raised to 0. Counts that do not fit 32 bits are refused with the balance
    // untouched; cut down to 32 bits, -(1 << 32) would pass as 0.
    const std::vector<Case> cases = {
        {"plain gain", 120, 30, 150, true},
        {"gain that would pass the maximum", 2147483000, 10000, 2147483646, true},
        {"gain onto the maximum", 2147483646, 1, 2147483646, true},
        {"negative gain below zero", 120, -500, 0, true},
        {"count outside 32 bits", 120, std::int64_t{1} << 31, 120, false},
        {"negative count outside 32 bits", 120, -(std::int64_t{1} << 32), 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the balance anew for each row, so the rows do not depend on each other.
        ASSERT_TRUE(wallet->LoadFromJson("[\"coin\"," + std::to_string(c.start) + "]", true));
        console_->Clear();
        EXPECT_EQ(Wallet::Gain("coin", c.gain, "place"), c.answered);
        EXPECT_EQ(Wallet::GetItemCount("coin"), c.after);
        EXPECT_FALSE(Store::IsInfiniteCount(static_cast<std::int32_t>(Wallet::GetItemCount("coin"))));
        if (!c.answered) {
            EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "outside 32 bits"));
        }
    }
}

TEST_F(WalletInstanceTest, InfiniteEntriesKeepTheirBalanceUntilAnInfiniteRewardSetsOne) {
    // An infinite reward on a finite entry.
    Wallet::Gain(Reward("coin", -1), "place");
    EXPECT_EQ(Wallet::GetItemCount("coin"), -1);
    changes.clear();
    recorder->events.clear();
    Wallet::Gain("coin", 5, "place");
    EXPECT_EQ(Wallet::GetItemCount("coin"), -1);
    // Unlike a use of an infinite entry, which is silent, a gain by id is still announced and
    // logged though the balance does not move.
    EXPECT_EQ(changes, (std::vector<std::string>{"coin 5"})) << "still raised";
    EXPECT_EQ(Events("Coffero_Earn").size(), 1u) << "still logged";
    // The saved form is a flat list in which ids and counts alternate, with -1 and 2147483647 both
    // written as they are.
    EXPECT_EQ(*Wallet::ToJson(), "[\"coin\",-1,\"gem\",5,\"unlimited\",2147483647]");

    // A finite reward leaves an infinite entry alone.
    Wallet::Gain(Reward("unlimited", 7), "place");
    EXPECT_EQ(Wallet::GetItemCount("unlimited"), 2147483647);
}

TEST_F(WalletInstanceTest, AnUnknownIdBecomesANonConsumableEntryThatTheNextLoadSkips) {
    EXPECT_FALSE(Wallet::hasNonConsumable());
    Wallet::Gain("ghost", 4, "place");
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Inventory Item Not Found : ghost"));
    EXPECT_EQ(Wallet::GetItemCount("ghost"), 4);
    EXPECT_FALSE(Wallet::Get("ghost")->consumable);
    EXPECT_TRUE(Wallet::hasNonConsumable());
    // The save puts the unknown entry into the store, so the wallet installed next meets it while
    // loading and drops it with a warning.
    ASSERT_TRUE(Wallet::Save(false));

    console_->Clear();
    Install();
    EXPECT_EQ(Wallet::GetItemCount("ghost"), 0);
    EXPECT_FALSE(Wallet::Get("ghost").has_value());
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "Wallet.Load ItemID Not Found : ghost"));
    EXPECT_FALSE(Wallet::hasNonConsumable());
}

// Merely holding a non-consumable is not enough for hasNonConsumable: "vip" at -1 leaves it false,
// "adfree" at 1 makes it true.
TEST_F(WalletInstanceTest, AnInfiniteNonConsumableHeldNegativeIsNotCountedAsPaid) {
    Wallet::Gain(*Store::CofferoInstance::Instance().GetShopItemByID("forever"), "iap");
    EXPECT_EQ(Wallet::GetItemCount("vip"), -1);
    EXPECT_FALSE(Wallet::hasNonConsumable());
    Wallet::Gain("adfree", 1, "iap");
    EXPECT_TRUE(Wallet::hasNonConsumable());
}

TEST_F(WalletInstanceTest, RefundsTakeRewardsBackAndRestoreTheCatalogueCountOfAnInfiniteOne) {
    const Store::ShopItem pack = *Store::CofferoInstance::Instance().GetShopItemByID("gems");
    Wallet::Gain(pack, "iap");
    ASSERT_EQ(Wallet::GetItemCount("gem"), 8);
    changes.clear();
    recorder->events.clear();
    EXPECT_TRUE(Wallet::Refund(pack));
    EXPECT_EQ(Wallet::GetItemCount("gem"), 5);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120);
    // The pack holds 3 gems and 10 coins, and the changes come in the order of its rewards.
    EXPECT_EQ(changes, (std::vector<std::string>{"gem -3", "coin -10"}));
    EXPECT_TRUE(recorder->events.empty()) << "a refund logs no analytics";
    // Nothing ties a refund to an earlier purchase, so repeating it keeps taking: the gems go from
    // 5 to 2, then stop at 0 instead of -1.
    Wallet::Refund(pack);
    Wallet::Refund(pack);
    EXPECT_EQ(Wallet::GetItemCount("gem"), 0) << "not below 0";

    Wallet::Gain(Reward("coin", -1), "place");
    Wallet::Refund(Reward("coin", -1));
    // The finite count from before the infinite reward is not remembered; the entry goes back to
    // the catalogue's 120.
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120) << "the catalogue's count";
    Wallet::Gain(*Store::CofferoInstance::Instance().GetShopItemByID("forever"), "iap");
    Wallet::Refund(*Store::CofferoInstance::Instance().GetShopItemByID("forever"));
    EXPECT_EQ(Wallet::GetItemCount("vip"), -1) << "as the catalogue holds it, negative included";

    changes.clear();
    Wallet::Refund(Reward("adfree", 1));
    EXPECT_TRUE(changes.empty()) << "an item not held is skipped";
}

TEST_F(WalletInstanceTest, TheOlderBalanceMovesOnceAndForGood) {
    engine::PlayerPrefs::SetInt(Wallet::WalletBalanceKey, 250);
    // The coins must be emptied first, because the migration leaves a held balance alone.
    ASSERT_TRUE(Wallet::Use("coin", 120, "place"));
    changes.clear();
    const int saves = store_->SaveCount();
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 250);
    EXPECT_TRUE(changes.empty()) << "the migration raises no event";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(WalletInstance::MigratedKey), 1);
    // Written apart, a stop between the two writes could lose the old balance or grant it twice.
    EXPECT_EQ(store_->SaveCount(), saves + 1);
    EXPECT_EQ(store_->UnsavedWrites(), 0) << "the balance and the mark in one commit";

    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 250);
    // This brings the balance back to 0, the state in which the first migration granted 250, so
    // now only the mark prevents a second grant.
    ASSERT_TRUE(Wallet::Use("coin", 250, "place"));
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0) << "no second grant once spent";

    // Also in the next run.
    ASSERT_TRUE(Wallet::Save(false));
    Install();
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
}

TEST_F(WalletInstanceTest, TheMigrationNeedsAnEntryAndLeavesAHeldBalance) {
    engine::PlayerPrefs::SetInt(Wallet::WalletBalanceKey, 250);
    console_->Clear();
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("ruby")) << "the facade answers Success";
    EXPECT_TRUE(console_->Contains(
        engine::LogType::Error,
        "MigrationFromBalanceToInventory : you must prepare Inventory Item at Context _ Id : ruby"));
    // Without the mark, a later call with a prepared id can still migrate the balance.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(WalletInstance::MigratedKey));
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120) << "a held balance was moved already";
    EXPECT_TRUE(console_->Contains(
        "MigrationFromBalanceToInventory : inventoryItemId Already exist _ now count is : 120"));
}

TEST_F(WalletInstanceTest, WithoutACurrentWalletTheFacadeAnswersSafely) {
    Wallet::ClearCurrent();
    console_->Clear();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    // Gain answers true with no wallet to change, so its result alone does not prove that anything
    // was added. Use and Save answer false.
    EXPECT_TRUE(Wallet::Gain("coin", 5, "place"));
    EXPECT_FALSE(Wallet::Use("coin", 5, "place"));
    EXPECT_FALSE(Wallet::Save(false));
    EXPECT_FALSE(Wallet::IsValid());
    EXPECT_GE(console_->Messages(engine::LogType::Error).size(), 4u);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Wallet.current is null"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(WalletInstanceTest, ReplacingTheCurrentWalletSavesThePreviousOneWhenLoaded) {
    Wallet::Gain("coin", 80, "place");
    const int saves = store_->SaveCount();
    auto next = std::make_shared<WalletInstance>(Store::CofferoInstance::Instance());
    Wallet::SetPort(next);
    EXPECT_EQ(store_->SaveCount(), saves + 1);
    // Loading comes after SetPort because that call saves the outgoing wallet; only then does the
    // store hold 120 + 80 = 200.
    next->Load();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 200);

    // An unloaded wallet is not saved.
    auto unloaded = std::make_shared<WalletInstance>(Store::CofferoInstance::Instance());
    Wallet::SetPort(unloaded);
    // Counted after `unloaded` took over, since that step replaces the loaded `next` and may save
    // it.
    const int after = store_->SaveCount();
    Wallet::SetPort(std::make_shared<WalletInstance>(Store::CofferoInstance::Instance()));
    EXPECT_EQ(store_->SaveCount(), after);
}

TEST_F(WalletInstanceTest, AnUnloadedWalletStillAnswersAfterItsConsoleError) {
    auto unloaded = Install(false);
    console_->Clear();
    // With nothing loaded, the answer is the catalogue's count.
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Accessing Unloaded Wallet"));
    EXPECT_FALSE(Wallet::Save(false));
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Can't Save non initialized Wallet"));
    EXPECT_FALSE(Wallet::IsValid());
}

}  // namespace
