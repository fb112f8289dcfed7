// The wallet facade's in-memory default: gains and take-aways, refusals that change
// nothing, saturation instead of overflow, the item-changed event, and the paying-user flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "store/Coffero.h"
#include "store/Wallet.h"
#include "tests/support/CapturingConsole.h"

namespace {

using Store::Wallet;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class WalletTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Wallet::ResetForTests();
        Wallet::OnItemChanged().Add([this](const std::string& id, std::int64_t count) {
            changes.push_back(id + "=" + std::to_string(count));
        });
    }
    void TearDown() override {
        Wallet::ResetForTests();
        Store::Coffero::ResetForTests();
    }
    std::vector<std::string> changes;
    testing_support::CapturingConsole console;
};

TEST_F(WalletTest, GainAndUseMoveTheBalanceAndRaiseTheEvent) {
    EXPECT_EQ(Wallet::GetItemCount(Wallet::Coin), 0);
    EXPECT_EQ(Wallet::GetItemCount(Wallet::Coin2x), 0);
    EXPECT_TRUE(Wallet::Gain("coin", 150, "clear"));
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
    changes.clear();
    struct Case {
        const char* what;
        bool (*call)();
        bool logged;
    };
    const std::vector<Case> cases = {
        {"take more than the balance", [] { return Wallet::Gain("coin", -51, "wastebasket"); }, true},
        {"take the most negative count", [] { return Wallet::Gain("coin", kMin, "wastebasket"); }, true},
        {"use more than the balance", [] { return Wallet::Use("coin", 51, "undo"); }, false},
        {"use a negative count", [] { return Wallet::Use("coin", -5, "undo"); }, true},
        {"empty item id", [] { return Wallet::Gain("", 5, "clear"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t warnings = console.Count(engine::LogType::Warning);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Wallet::GetItemCount("coin"), 50);
        EXPECT_EQ(console.Count(engine::LogType::Warning) > warnings, c.logged);
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(WalletTest, LargeGainsSaturateInsteadOfOverflowing) {
    ASSERT_TRUE(Wallet::Gain("coin", kMax - 10, "clear"));
    EXPECT_TRUE(Wallet::Gain("coin", 11, "clear"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), kMax);
    EXPECT_TRUE(Wallet::Gain("coin", kMax, "clear"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), kMax);
    EXPECT_TRUE(Wallet::Use("coin", kMax, "store"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
}

TEST_F(WalletTest, ResetGivesAnEmptyWalletWithoutListeners) {
    ASSERT_TRUE(Wallet::Gain("coin", 5, "clear"));
    Wallet::ResetForTests();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    EXPECT_TRUE(Wallet::Gain("coin", 5, "clear"));
    EXPECT_EQ(changes.size(), 1u);  // only the gain before the reset
}

TEST_F(WalletTest, PayingUserIsFalseUntilScripted) {
    EXPECT_FALSE(Store::Coffero::IsRich());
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

}  // namespace
