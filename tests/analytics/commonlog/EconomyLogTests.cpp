// The store-economy rows: a purchase and what it grants under one transaction, places in
// lower case, aliases, held counts, and the failures that send less.
#include <gtest/gtest.h>

#include "analytics/CofferoLogger.h"
#include "analytics/commonlog/CofferoStage.h"
#include "store/CofferoInstance.h"
#include "tests/analytics/commonlog/CommonLogFixture.h"

namespace commonlog_test {
namespace {

using Analytics::CofferoLogger;
using Analytics::CofferoStatus;
using Analytics::CofferoTransactionLogger;

class EconomyLogTest : public CommonLogTest {
  protected:
    void SetUp() override {
        CommonLogTest::SetUp();
        Store::ShopItem pack;
        pack.id = "starter_pack";
        pack.price = "1.99";
        pack.rewards = {{"coin", 500}, {"hammer", 1}};
        Store::ShopItem broken = pack;
        broken.id = "broken_pack";
        // The comma makes this price unreadable as a number while the copied rewards stay valid,
        // so the buy row can fail on its own.
        broken.price = "1,99";
        Store::CofferoInstance::Instance().SetShopItems({pack, broken});
        // Value of one unit. A row multiplies it by the amount: 500 coins give 500 * 0.01 = 5.00,
        // one hammer gives 0.50.
        CofferoLogger::SetValue("coin", 0.01f);
        CofferoLogger::SetValue("hammer", 0.5f);
        Analytics::CofferoStage::SetStageName("MODE2");
    }
};

TEST_F(EconomyLogTest, APurchaseIsOneTransactionOfBuyAndItsGrants) {
    // Four purchases are already counted, so this one is number 5: the last value of all three
    // rows and the stored count afterwards.
    engine::PlayerPrefs::SetInt(CofferoLogger::PurchasingCountKey, 4);
    // The grant rows report 700 and 2, what the wallet holds at that moment. The 500 coins and the
    // hammer being granted are not added by the log call.
    Store::Wallet::Gain("coin", 700, "test");
    Store::Wallet::Gain("hammer", 2, "test");
    CofferoLogger::SendIapLog("IAP_BEGINNER", "starter_pack");
    const auto rows = Events("Coffero");
    ASSERT_EQ(rows.size(), 3u);
    // The id is new for each transaction, so it is taken from the first row, checked for its
    // shape, and then required in the other two.
    const std::string id = rows[0].values[0];
    EXPECT_TRUE(IsGuid(id));
    // The values are, in order: transaction id, status, place, stage, item, amount, value, held
    // count and purchase count. Many checks below rely on these positions, so a new column in the
    // middle would shift them all.
    EXPECT_EQ(rows[0].values, (Strings{id, "Buy", "iap_beginner", "MODE2", "starter_pack", "1", "1.99", "0", "5"}));
    EXPECT_EQ(rows[1].values, (Strings{id, "Earn_iap", "iap_beginner", "MODE2", "coin", "500", "5.00", "700", "5"}));
    EXPECT_EQ(rows[2].values, (Strings{id, "Earn_iap", "iap_beginner", "MODE2", "hammer", "1", "0.50", "2", "5"}));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(CofferoLogger::PurchasingCountKey), 5);
}

TEST_F(EconomyLogTest, PlacesAliasesAndHeldCounts) {
    CofferoLogger::SetAlias("coin", "gold");
    CofferoLogger::InventoryLog(CofferoStatus::USE, "PLAYSCENE", "coin", 100);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(2), "playscene");
    EXPECT_EQ(Events()[0].values.at(4), "gold");
    // 100 * 0.01 = 1.00. The fixture sets a value for coin only, so a lookup under the alias gold
    // would not find it.
    EXPECT_EQ(Events()[0].values.at(6), "1.00") << "the value still by the real id";
    EXPECT_EQ(Events()[0].values.at(8), "0") << "no purchase count outside purchases";

    recorder_->events.clear();
    CofferoTransactionLogger transaction;
    // Here the caller passes the value and the held count itself, instead of leaving them to the
    // unit values and the wallet.
    transaction.SendLog(CofferoStatus::EARN, "shop", "ruby", 3, 0.0f, -25);
    EXPECT_EQ(Events()[0].values.at(7), "0") << "a negative count is logged as 0";
    EXPECT_EQ(Events()[0].values.at(6), "0.00");

    recorder_->events.clear();
    // One exchange makes two rows under one id, the use first and then the earning. The exchange
    // by ad sends them the other way round and under another id.
    CofferoLogger::ExchangeLog("shop", "coin", 100, "hammer", 1);
    CofferoLogger::ExchangeLogByAd("clear", "coin", 30);
    ASSERT_EQ(Events().size(), 4u);
    EXPECT_EQ(Events()[0].values.at(1), "Use");
    EXPECT_EQ(Events()[1].values.at(1), "Earn");
    EXPECT_EQ(Events()[0].values.at(0), Events()[1].values.at(0));
    EXPECT_EQ(Events()[2].values.at(1), "Earn_ad");
    EXPECT_EQ(Events()[3].values.at(1), "Use");
    EXPECT_NE(Events()[1].values.at(0), Events()[2].values.at(0));
}

TEST_F(EconomyLogTest, WhatAFailedLookupOrPriceStillSends) {
    engine::PlayerPrefs::SetInt(CofferoLogger::PurchasingCountKey, 4);
    // An unknown item ends the call before the purchase count is raised, so the count stays 4 and
    // no row goes out.
    CofferoLogger::SendIapLog("shop", "no_such_pack");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(CofferoLogger::PurchasingCountKey), 4);

    // A known item with an unreadable price loses only its buy row. The two rewards are still
    // logged, and the console line names the place, the item and the price text.
    CofferoLogger::SendIapLog("shop", "broken_pack");
    ASSERT_EQ(Events().size(), 2u) << "no buy row; the grants follow";
    EXPECT_EQ(Events()[0].values.at(1), "Earn_iap");
    EXPECT_EQ(Events()[0].values.at(8), "5") << "the count was raised first";
    EXPECT_TRUE(console_->Contains("Cannot Parse shopItemPriceString: shop, broken_pack, 1,99"));
}

TEST_F(EconomyLogTest, PriceTextsInTheInvariantForm) {
    struct Case {
        const char* text;
        // The text expected at index 6 of the row, the value column.
        const char* v7;  // null: refused
    };
    // A surrounding space, a sign, an exponent and a missing leading zero are accepted, and the
    // result is written with two decimals: 1e1 is 10 and becomes 10.00. A grouping comma,
    // hexadecimal, words and infinity are not.
    for (const Case& c : {Case{" 1.99 ", "1.99"}, Case{"+2", "2.00"}, Case{"-0.5", "-0.50"}, Case{"1e1", "10.00"},
                          Case{".5", "0.50"}, Case{"1,000", nullptr}, Case{"", nullptr}, Case{"0x10", nullptr},
                          Case{"abc", nullptr}, Case{"inf", nullptr}}) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that the count of one or zero rows belongs to this text alone.
        recorder_->events.clear();
        CofferoTransactionLogger transaction;
        transaction.SendBuyLog("shop", "p", c.text);
        if (c.v7 == nullptr) {
            EXPECT_TRUE(Events().empty());
        } else {
            ASSERT_EQ(Events().size(), 1u);
            EXPECT_EQ(Events()[0].values.at(6), c.v7);
        }
    }
}

}  // namespace
}  // namespace commonlog_test
