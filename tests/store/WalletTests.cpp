// The wallet facade's in-memory default: gains and take-aways, refusals that change
// nothing, saturation instead of overflow, the item-changed event, and the paying-user flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "store/Coffero.h"
#include "store/Wallet.h"
#include "tests/support/CapturingConsole.h"

namespace {

using Store::Wallet;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The one count whose negation does not fit in 64 bits, used below to try a take-away that can't
// simply be turned into a positive amount.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class WalletTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Records the balance after the change, not the amount moved: a gain of -30 from 150 is
        // noted as "coin=120".
        Wallet::OnItemChanged().Add([this](const std::string& id, std::int64_t count) {
            changes.push_back(id + "=" + std::to_string(count));
        });
    }
    std::vector<std::string> changes;
    testing_support::CapturingConsole console;
};

TEST_F(WalletTest, GainAndUseMoveTheBalanceAndRaiseTheEvent) {
    EXPECT_EQ(Wallet::GetItemCount(Wallet::Coin), 0);
    EXPECT_EQ(Wallet::GetItemCount(Wallet::Coin2x), 0);
    EXPECT_TRUE(Wallet::Gain("coin", 150, "clear"));
    // A negative gain is a take-away: 150 - 30 = 120, then the uses of 100 and 20 bring the coins
    // to 20 and 0.
    EXPECT_TRUE(Wallet::Gain("coin", -30, "wastebasket"));
    EXPECT_TRUE(Wallet::Use("coin", 100, "undo"));
    EXPECT_TRUE(Wallet::Gain("coin2x", 1, "store"));
    EXPECT_TRUE(Wallet::Use("coin", 20, "hammer"));  // exactly the balance
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    EXPECT_EQ(Wallet::GetItemCount("coin2x"), 1);
    const std::vector<std::string> expected = {"coin=150", "coin=120", "coin=20", "coin2x=1", "coin=0"};
    EXPECT_EQ(changes, expected);
}

TEST_F(WalletTest, RefusalsChangeNothingAndRaiseNothing) {
    ASSERT_TRUE(Wallet::Gain("coin", 50, "clear"));
    // Drops the event of the opening gain, so that the list must still be empty after the
    // refusals.
    changes.clear();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the wallet is
        // reached through its static methods.
        bool (*call)();
        // Whether the refusal logs a warning. Using more than the balance is refused silently; the
        // other cases warn.
        bool logged;
    };
    // With 50 coins, 51 is the smallest amount that must be refused. The cases run on one wallet,
    // so a refusal that moved the balance would also disturb the cases after it.
    const std::vector<Case> cases = {
        {"take more than the balance", [] { return Wallet::Gain("coin", -51, "wastebasket"); }, true},
        {"take the most negative count", [] { return Wallet::Gain("coin", kMin, "wastebasket"); }, true},
        {"use more than the balance", [] { return Wallet::Use("coin", 51, "undo"); }, false},
        {"use a negative count", [] { return Wallet::Use("coin", -5, "undo"); }, true},
        {"empty item id", [] { return Wallet::Gain("", 5, "clear"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The console keeps its messages across the loop, so each case compares against the count
        // taken just before its call.
        std::size_t warnings = console.Count(engine::LogType::Warning);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Wallet::GetItemCount("coin"), 50);
        EXPECT_EQ(console.Count(engine::LogType::Warning) > warnings, c.logged);
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(WalletTest, LargeGainsSaturateInsteadOfOverflowing) {
    ASSERT_TRUE(Wallet::Gain("coin", kMax - 10, "clear"));
    // kMax - 10 + 11 would be one past the largest value; the balance stops at kMax and the gain
    // still answers true.
    EXPECT_TRUE(Wallet::Gain("coin", 11, "clear"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), kMax);
    EXPECT_TRUE(Wallet::Gain("coin", kMax, "clear"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), kMax);
    // Taking exactly the full balance works at the limit too and leaves 0.
    EXPECT_TRUE(Wallet::Use("coin", kMax, "store"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
}

TEST_F(WalletTest, TheChangeEventFollowsTheCountEventWithWhatTheCountMoved) {
    std::vector<std::string> order;
    // A second listener on the count event, beside the one from SetUp; it notes only the order of
    // events.
    Wallet::OnItemChanged().Add([&](const std::string&, std::int64_t) { order.push_back("count"); });
    std::vector<std::int64_t> moved;
    Wallet::itemChangedCallback().Add([&](const std::string& id, std::int64_t change) {
        EXPECT_EQ(id, "coin");
        order.push_back("change");
        moved.push_back(change);
    });
    ASSERT_TRUE(Wallet::Gain("coin", kMax - 10, "clear"));
    ASSERT_TRUE(Wallet::Gain("coin", 11, "clear"));  // saturates: moves 10
    ASSERT_TRUE(Wallet::Use("coin", 5, "undo"));
    EXPECT_FALSE(Wallet::Use("coin", kMax, "undo"));  // refused: nothing raised
    // The event carries what really moved: the gain of 11 had room for 10, so it reports 10. A
    // caller that adds these steps up arrives at the balance.
    EXPECT_EQ(moved, (std::vector<std::int64_t>{kMax - 10, 10, -5}));
    // Three accepted calls give three pairs, count first and change second; the refused use adds
    // no fourth.
    EXPECT_EQ(order, (std::vector<std::string>{"count", "change", "count", "change", "count", "change"}));
}

TEST_F(WalletTest, TheOldBalanceIsAddedOnlyWhileTheItemIsEmpty) {
    // The in-memory store starts without the old balance key, which the first check relies on.
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    EXPECT_FALSE(Wallet::MigrationFromBalanceToInventory("coin")) << "no old balance";
    engine::PlayerPrefs::SetInt(Wallet::WalletBalanceKey, 300);
    EXPECT_TRUE(Wallet::MigrationFromBalanceToInventory("coin"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 300);
    // The old balance is still stored, so the item's own count is what blocks a second run;
    // without that check 300 would become 600.
    EXPECT_FALSE(Wallet::MigrationFromBalanceToInventory("coin")) << "the item is no longer empty";
    EXPECT_EQ(Wallet::GetItemCount("coin"), 300);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(Wallet::WalletBalanceKey)) << "the caller deletes it";
    // A negative old balance is not moved even though coin2x is empty.
    engine::PlayerPrefs::SetInt(Wallet::WalletBalanceKey, -4);
    EXPECT_FALSE(Wallet::MigrationFromBalanceToInventory("coin2x")) << "nothing to add";
    EXPECT_EQ(Wallet::GetItemCount("coin2x"), 0);
    engine::PlayerPrefs::Install(nullptr);
}

TEST_F(WalletTest, ResetGivesAnEmptyWalletWithoutListeners) {
    ASSERT_TRUE(Wallet::Gain("coin", 5, "clear"));
    Wallet::ResetForTests();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    EXPECT_TRUE(Wallet::Gain("coin", 5, "clear"));
    // The gain after the reset reached no listener, though it did succeed.
    EXPECT_EQ(changes.size(), 1u);  // only the gain before the reset
}

TEST_F(WalletTest, PayingUserIsFalseUntilScripted) {
    EXPECT_FALSE(Store::Coffero::IsRich());
    // The port is asked for the answer in place of the default, until the reset takes it away.
    Store::Coffero::SetPort([] { return true; });
    EXPECT_TRUE(Store::Coffero::IsRich());
    Store::Coffero::ResetForTests();
    EXPECT_FALSE(Store::Coffero::IsRich());
}

TEST_F(WalletTest, TheStoreCountsAsInitialisedUntilScripted) {
    EXPECT_TRUE(Store::Coffero::IsInitialized());
    Store::Coffero::SetInitialized(false);
    EXPECT_FALSE(Store::Coffero::IsInitialized());
    Store::Coffero::ResetForTests();
    EXPECT_TRUE(Store::Coffero::IsInitialized());
}

// The in-memory wallet keeps nothing between runs: a save never reports success, and says
// what it did not keep.
TEST_F(WalletTest, TheInMemoryWalletsSaveAnswersFalseAndNamesWhatWasNotSaved) {
    EXPECT_FALSE(Wallet::Save());
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "not saved: no items"));
    ASSERT_TRUE(Wallet::Gain("coin", 340, "clear"));
    ASSERT_TRUE(Wallet::Gain("coin2x", 1, "store"));
    // Leaves just the messages of the second save, so that exactly one warning can be expected.
    console.Clear();
    EXPECT_FALSE(Wallet::Save(false));
    // The argument of each call is recorded, including calls that fail. The first call passed none
    // and is recorded as false, the default.
    EXPECT_EQ(Wallet::SaveCalls(), (std::vector<bool>{false, false}));
    auto warnings = console.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("keeps nothing between runs; not saved: coin 340, coin2x 1"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(Wallet::GetItemCount("coin"), 340) << "the counts stay for this run";
}

}  // namespace
