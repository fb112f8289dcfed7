// The catalogue: lookups in asset order, display prices kept between runs, the action text,
// infinity and sellability, and the children of a parent product.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "tests/store/StoreTestSupport.h"

namespace {

using Store::CofferoInstance;
using Store::ShopItem;

// Lets the tests work on the catalogue through cntx, a reference to the instance itself and not a
// copy, so what SetShopItems changes is seen by the lookups after it.
class CatalogueTest : public store_testing::StoreTest {
  protected:
    CofferoInstance& cntx = CofferoInstance::Instance();
};

TEST_F(CatalogueTest, LookupsTakeTheFirstMatchAndReportAnEmptyIdButStillRun) {
    // The test catalogue has two shop items with the id coinpack, first p.coinpack and later
    // p.second. The earlier one is returned.
    EXPECT_EQ(cntx.GetShopItemByID("coinpack")->GetProductID(), "p.coinpack");
    EXPECT_EQ(cntx.GetInventoryItemByID("gem")->count, 5);
    EXPECT_FALSE(cntx.GetShopItemByID("Coinpack").has_value()) << "ids compare exactly";
    EXPECT_FALSE(cntx.GetInventoryItemByID("nothing").has_value());

    struct Case {
        const char* operation;
        // The lookups return different types. Lambdas without captures reduce each to a plain
        // function that says whether something was found, so one loop can serve them all.
        bool (*lookup)(CofferoInstance&);
    };
    const std::vector<Case> cases = {
        {"GetShopItemByID", [](CofferoInstance& c) { return c.GetShopItemByID("").has_value(); }},
        {"GetShopItemByProductID",
         [](CofferoInstance& c) { return c.GetShopItemByProductID("").has_value(); }},
        {"GetShopItemByPriceID", [](CofferoInstance& c) { return c.GetShopItemByPriceID("").has_value(); }},
        {"GetInventoryItemByID", [](CofferoInstance& c) { return c.GetInventoryItemByID("").has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Cleared on each turn, so that a line from an earlier lookup cannot satisfy the check for
        // this one.
        console_->Clear();
        EXPECT_FALSE(c.lookup(cntx));
        EXPECT_TRUE(console_->Contains(engine::LogType::Error, std::string("CofferoInstance.") + c.operation +
                                                                   " id instance is null or empty"));
    }

    // Looking up by price id and by product id must give the same item or both give nothing, as
    // for "missing".
    for (const char* id : {"p.coinpack", "p.second", "p.adfree", "p.sub.year", "missing"}) {
        SCOPED_TRACE(id);
        auto byPrice = cntx.GetShopItemByPriceID(id);
        auto byProduct = cntx.GetShopItemByProductID(id);
        ASSERT_EQ(byPrice.has_value(), byProduct.has_value());
        if (byPrice) {
            // The id alone would not tell the two coinpack items apart; their prices, 0.99 and
            // 1.99, do.
            EXPECT_EQ(byPrice->id + byPrice->GetPrice(), byProduct->id + byProduct->GetPrice());
        }
    }
    EXPECT_EQ(cntx.GetShopItemByProductID("p.second")->GetPrice(), "1.99") << "found by its own key";
}

TEST_F(CatalogueTest, WithoutACatalogueEveryLookupFailsWithAnErrorLine) {
    // Drops the loaded catalogue. The console is cleared afterwards, so the count of two below
    // stands for one error line per lookup.
    Store::CofferoScriptable::ResetForTests();
    console_->Clear();
    EXPECT_FALSE(cntx.GetShopItemByID("coinpack").has_value());
    EXPECT_FALSE(cntx.GetInventoryItemByID("coin").has_value());
    EXPECT_EQ(console_->Count(engine::LogType::Error), 2u);
}

TEST_F(CatalogueTest, TheDisplayPriceIsTheCataloguePriceUntilTheStoresIsKnownAlsoInTheNextRun) {
    // The item is a copy of the catalogue's record. Its display price is the catalogue price with
    // "$ " in front.
    ShopItem pack = *cntx.GetShopItemByID("coinpack");
    EXPECT_EQ(pack.GetPriceString(), "$ 0.99");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Tivra_SISP_coinpack")) << "nothing written by a read";

    const int saves = store_->SaveCount();
    EXPECT_EQ(pack.SetServerPrice("1.200 ₩"), TivraModule::TivraConstants::Success);
    EXPECT_EQ(pack.GetPriceString(), "1.200 ₩");
    EXPECT_EQ(engine::PlayerPrefs::GetString("Tivra_SISP_coinpack"), "1.200 ₩");
    EXPECT_EQ(store_->SaveCount(), saves) << "the store context flushes once for all prices";
    // The price is written to the preferences but not yet saved, so a caller of SetServerPrice has
    // to see to the saving itself, as the explicit Save below does.
    EXPECT_GT(store_->UnsavedWrites(), 0);

    // The next run: a fresh record reads the saved price before any store connects.
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    ShopItem nextRun = *cntx.GetShopItemByID("coinpack");
    EXPECT_EQ(nextRun.GetPriceString(), "1.200 ₩");
    // Prices are stored under a key that ends in the item's id, so a saved price for coinpack
    // leaves adfree at its catalogue price.
    EXPECT_EQ(cntx.GetShopItemByID("adfree")->GetPriceString(), "$ 2.99");
}

TEST_F(CatalogueTest, TheActionTextSplitsIntoButtonTargetAndMethod) {
    struct Case {
        const char* productId;
        Store::ItemType type;
        const char* button;
        const char* target;
        const char* method;
        int malformed;
    };
    const std::vector<Case> cases = {
        {"Watch@AdButton.ShowVideo", Store::ItemType::Action2Item, "Watch", "AdButton", "ShowVideo", 0},
        {"Watch@Ad.Button.ShowVideo", Store::ItemType::Action2Item, "Watch", "", "", 2},
        {"AdButton.ShowVideo", Store::ItemType::Action2Item, "", "", "ShowVideo", 2},
        {"p.coinpack", Store::ItemType::Cash2Item, "buy", "buy", "buy", 0},
        {"a@b.c", Store::ItemType::Cash2Item, "buy", "buy", "buy", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        ShopItem item;
        item.id = "act";
        item.type = c.type;
        item.productId = c.productId;
        console_->Clear();
        EXPECT_EQ(item.GetBuyButtonName(), c.button);
        EXPECT_EQ(item.GetActionTarget(), c.target);
        EXPECT_EQ(item.GetActionMethod(), c.method);
        // The three getters check the text independently and each failing one logs its own line,
        // which makes two lines for the malformed texts.
        EXPECT_EQ(console_->Count(engine::LogType::Error), static_cast<std::size_t>(c.malformed));
        // The price type follows the item type and does not depend on whether the text is well
        // formed.
        EXPECT_EQ(item.GetPriceType(),
                  c.type == Store::ItemType::Cash2Item ? Store::PriceType::Cash : Store::PriceType::Action);
    }
    ShopItem item;
    item.id = "act";
    item.type = Store::ItemType::Action2Item;
    item.productId = "nothing";
    console_->Clear();
    // Called just for the error line it logs; the returned name is not needed.
    item.GetBuyButtonName();
    EXPECT_EQ(console_->Messages(engine::LogType::Error).at(0),
              "Action ShopItem \"act\" PriceID is mal formrmed \n Valid Format : "
              "[ButtonName]@[TargetObjectName].[MessageToSend]");
}

TEST_F(CatalogueTest, InfinityIsTheMaximumOrANegativeCount) {
    struct Case {
        std::int32_t count;
        bool infinite;
    };
    // The limits on both sides: the maximum is infinite and one below it is not, while 0 is finite
    // and -1 is not. The smallest value is written as a difference because 2147483648 does not fit
    // a 32-bit int.
    for (const Case& c : std::vector<Case>{{2147483647, true},
                                           {-1, true},
                                           {-2147483647 - 1, true},
                                           {2147483646, false},
                                           {0, false},
                                           {1, false}}) {
        SCOPED_TRACE(c.count);
        Store::InventoryItem item;
        item.count = c.count;
        EXPECT_EQ(item.IsInfinite(), c.infinite);
        ShopItem shop;
        // A shop item has no count of its own here, so the answer has to come from its reward.
        shop.rewards = {{"coin", c.count}};
        EXPECT_EQ(shop.IsInfinite(), c.infinite);
    }
    ShopItem none;
    none.id = "empty";
    // Without rewards the item counts as finite, and the gap is reported as an error line.
    EXPECT_FALSE(none.IsInfinite());
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "ShopItem \"empty\" rewards is not set"));

    // A catalogue count of -1 enters the wallet as the maximum.
    EXPECT_EQ(Store::InventoryItem("unlimited").count, 2147483647);
    EXPECT_EQ(cntx.GetInventoryItemByID("unlimited")->count, -1) << "the catalogue keeps its own";
    // An unknown id still gives a usable item with that id and count 0, and the failure shows only
    // in the console.
    Store::InventoryItem unknown("ghost");
    EXPECT_EQ(unknown.id, "ghost");
    EXPECT_EQ(unknown.count, 0);
    EXPECT_FALSE(unknown.consumable);
    EXPECT_FALSE(unknown.hidden);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Inventory Item Not Found : ghost"));
}

TEST_F(CatalogueTest, SellableFollowsTheWalletsEntryOfTheFirstReward) {
    auto wallet = Install();
    struct Case {
        const char* what;
        const char* shopItem;
        const char* itemId;
        std::int64_t gain;
        bool sellable;
    };
    // The cases share one wallet, so their order matters: adfree is sellable as long as it is not
    // held, and after the gain in the next case it no longer is.
    const std::vector<Case> cases = {
        {"disabled", "sold_out", nullptr, 0, false},
        {"not held yet", "adfree", nullptr, 0, true},
        {"non-consumable held at 1", "adfree", "adfree", 1, false},
        {"infinite entry", "forever", "vip", 1, false},
        {"consumable at 5", "gems", nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.itemId != nullptr) {
            // vip is gained through the shop item forever, whose reward decides the count. The
            // gain of 1 in the table is not used for this case.
            if (std::string(c.itemId) == "vip")
                Store::Wallet::Gain(*cntx.GetShopItemByID("forever"), "test");
            else
                Store::Wallet::Gain(c.itemId, c.gain, "test");
        }
        EXPECT_EQ(cntx.GetShopItemByID(c.shopItem)->IsSellable(), c.sellable);
    }
    // No case gains a gem, so 5 is what the wallet holds from the start, the same number as in the
    // catalogue.
    EXPECT_EQ(Store::Wallet::GetItemCount("gem"), 5);
    EXPECT_EQ(cntx.GetShopItemByID("gems")->rewards.front().GetItem()->count, 5);
}

TEST_F(CatalogueTest, ChildProductsAreTheItemsNamingTheParentsShopItemId) {
    // The argument is a product id, while the children name the parent by its shop item id, so the
    // parent has to be found first. The children come in a fixed order, month before year.
    EXPECT_EQ(cntx.GetChildProductIDs("p.sub"), (std::vector<std::string>{"p.sub.month", "p.sub.year"}));
    auto none = cntx.GetChildProductIDs("p.coinpack");
    // A known parent without children gives an empty list, whereas an unknown or empty id gives no
    // list at all and an error line. Callers can tell the two apart.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    console_->Clear();
    EXPECT_FALSE(cntx.GetChildProductIDs("p.unknown").has_value());
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "p.unknown"));
    console_->Clear();
    EXPECT_FALSE(cntx.GetChildProductIDs("").has_value());
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Error,
                           "CofferoInstance.GetChildProductIDs parentProductId instance is null or emtpy"));
}

TEST_F(CatalogueTest, ReplacingAnArrayHoldsForTheRestOfTheRun) {
    // A copy, so erasing from it leaves the catalogue alone until SetShopItems puts the shorter
    // list in place.
    std::vector<ShopItem> items = cntx.shopItems();
    ASSERT_EQ(items.size(), 9u);
    items.erase(items.begin());
    cntx.SetShopItems(items);
    // With the first coinpack gone, the lookup reaches the second item of that id.
    EXPECT_EQ(cntx.GetShopItemByID("coinpack")->GetProductID(), "p.second");
    EXPECT_EQ(cntx.inventoryItems().size(), 5u) << "the other array stays";
}

TEST_F(CatalogueTest, ThePackagedCatalogueHoldsTheGamesItems) {
    // Switches from the test catalogue to the packaged one. Resource root and loader are both set
    // before the first lookup, so the items below come from the assets folder.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Store::CofferoScriptable::SetLoader(Store::CofferoScriptable::PackagedLoader());
    auto coin = cntx.GetInventoryItemByID("coin");
    ASSERT_TRUE(coin.has_value());
    EXPECT_TRUE(coin->consumable);
    EXPECT_GT(coin->unitPrice, 0.0f) << "the coin value counters need a price";
    // Each of these ids names an inventory item and a shop item, and both sides must agree that it
    // is bought once and not used up.
    for (const char* id : {"adfree", "coin2x"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(cntx.GetInventoryItemByID(id).has_value());
        EXPECT_FALSE(cntx.GetInventoryItemByID(id)->consumable);
        EXPECT_EQ(cntx.GetShopItemByID(id)->productType, Store::ProductType::NonConsumable);
    }
    for (const ShopItem& item : cntx.shopItems()) {
        SCOPED_TRACE(item.id);
        EXPECT_EQ(item.type, Store::ItemType::Cash2Item);
        EXPECT_FALSE(item.name.empty());
        EXPECT_FALSE(item.icon.empty());
        EXPECT_FALSE(item.rewards.empty());
        // Holds as long as no store price is saved for the item, since a saved one would be shown
        // in place of the catalogue price.
        EXPECT_EQ(item.GetPriceString(), "$ " + item.GetPrice());
        // A reward that names no inventory item would enter the wallet as an unknown item with
        // count 0, so each id must be found.
        for (const auto& reward : item.rewards)
            EXPECT_TRUE(cntx.GetInventoryItemByID(reward.itemId).has_value());
    }
}

}  // namespace
