// The store connection over the purchasing stand-in: result codes, the start with the
// catalogue's products, store names, the polling wait, localized prices, the payer status,
// store pages and search, catalogue switches, refunds and subscription information.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Culture.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "tests/store/ConnectionTestSupport.h"

namespace {

using Purchasing::StandInStore;
using Store::Coffero;
using Store::IAPHelper;
using Store::IapUtils;
using Store::InitStateType;
using Store::Reason;

class StoreConnectionTest : public store_testing::ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // The launcher captures this fixture, so TearDown has to take it out before the fixture is
        // destroyed. Returning true reports every address as opened.
        engine::ApplicationInfo::SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::ApplicationInfo::SetUrlLauncher(nullptr);
        // A test may have fixed the separator; clearing it here keeps one test's number format out
        // of the next.
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        ConnectionTest::TearDown();
    }
    // Addresses in the order they were launched; tests with several cases clear it themselves.
    std::vector<std::string> opened;
};

TEST_F(StoreConnectionTest, ReasonCodesKeepTheirNumbersAndReadBackFromTheirNamesIgnoringCase) {
    struct Case {
        Reason reason;
        int value;
        const char* name;
    };
    // The numbers have gaps at 1, 15 and 18, so they are written out here and not counted up. A
    // value inserted into the enum without a number of its own would shift those after it and fail
    // here.
    const std::vector<Case> cases = {
        {Reason::None, 0, "None"},
        {Reason::AgeRestricted, 2, "AgeRestricted"},
        {Reason::NetworkNotReachable, 3, "NetworkNotReachable"},
        {Reason::AlreadyOnProcess, 4, "AlreadyOnProcess"},
        {Reason::InvalidProductId, 5, "InvalidProductId"},
        {Reason::InvalidId, 6, "InvalidId"},
        {Reason::NullProduct, 7, "NullProduct"},
        {Reason::FailRestoreTransactions, 8, "FailRestoreTransactions"},
        {Reason::Unknown, 9, "Unknown"},
        {Reason::Uninitialized, 10, "Uninitialized"},
        {Reason::AlreadyInitialized, 11, "AlreadyInitialized"},
        {Reason::PurchasingUnavailable, 12, "PurchasingUnavailable"},
        {Reason::NoProductsAvailable, 13, "NoProductsAvailable"},
        {Reason::AppNotKnown, 14, "AppNotKnown"},
        {Reason::ExistingPurchasePending, 16, "ExistingPurchasePending"},
        {Reason::ProductUnavailable, 17, "ProductUnavailable"},
        {Reason::UserCancelled, 19, "UserCancelled"},
        {Reason::PaymentDeclined, 20, "PaymentDeclined"},
        {Reason::DuplicateTransaction, 21, "DuplicateTransaction"},
        {Reason::UnsupportedStoreType, 22, "UnsupportedStoreType"},
    };
    // Each row is checked three ways: the number, the name made from the code, and the code read
    // back from that name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.reason), c.value);
        EXPECT_EQ(IapUtils::ReasonName(c.reason), c.name);
        EXPECT_EQ(IapUtils::Str2Reason(c.name), c.reason);
    }
    EXPECT_EQ(IapUtils::Str2Reason("usercancelled"), Reason::UserCancelled);
    EXPECT_EQ(IapUtils::Str2Reason("NETWORKNOTREACHABLE"), Reason::NetworkNotReachable);
    // An unrecognised name gives Unknown, the same code as the row with number 9, so a caller
    // can't tell the two apart.
    EXPECT_EQ(IapUtils::Str2Reason("timeout"), Reason::Unknown);
    // Cleared so that the error found below must come from the empty string, which also gives
    // Unknown but is logged.
    console_->Clear();
    EXPECT_EQ(IapUtils::Str2Reason(""), Reason::Unknown);
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Error, "IapUtils.Str2Reason str instance is null or empty"));
}

TEST_F(StoreConnectionTest, TheStoreNameFollowsTheConfiguredStore) {
    struct Case {
        int storeType;
        const char* name;
    };
    // Types 7, 6 and 0 have no store name and must give an empty string; the other four each have
    // their own.
    for (const Case& c : std::vector<Case>{{2, "GooglePlay"},
                                           {3, "AmazonApps"},
                                           {1, "AppleAppStore"},
                                           {5, "WinRT"},
                                           {7, ""},
                                           {6, ""},
                                           {0, ""}}) {
        SCOPED_TRACE(c.storeType);
        HoldStore(c.storeType, c.name);
        EXPECT_EQ(IapUtils::GetIapStoreName(), c.name);
    }
}

TEST_F(StoreConnectionTest, TheWaitPollsEvery32MsOfGameTimeAndStallsWhileTimeStands) {
    int polls = 0;
    bool done = false;
    // The arguments after the condition are the interval and the time limit, in milliseconds. With
    // -1 this wait runs on until the condition holds.
    engine::Task<bool> wait = IapUtils::WaitUntil(
        [&] {
            ++polls;
            return done;
        },
        32, -1);
    // The condition is tested inside the call itself, before any frame has run.
    EXPECT_EQ(polls, 1);
    pump_.Frames(4, 0.032);
    const int afterFour = polls;
    // Four frames of 32 ms should add four polls to the first, making 5. The range of 4 to 6
    // allows for rounding that moves a poll by one frame.
    EXPECT_GE(afterFour, 4);
    EXPECT_LE(afterFour, 6);
    engine::Time::SetTimeScale(0);
    // Sixty frames pass with a time scale of 0, so a wait counting frames or real time would have
    // polled again.
    pump_.Frames(60, 0.032);
    EXPECT_EQ(polls, afterFour) << "game time stands still";
    // Time has to move again before done can be noticed, as the condition is read at the next
    // poll.
    engine::Time::SetTimeScale(1);
    done = true;
    ASSERT_TRUE(pump_.Until([&] { return wait.IsCompleted(); }, 10, 0.032));
    EXPECT_TRUE(wait.Result());

    // The condition never holds, so the limit of 64 ms, two intervals, ends the wait and the
    // result is false.
    engine::Task<bool> timed = IapUtils::WaitUntil([] { return false; }, 32, 64);
    ASSERT_TRUE(pump_.Until([&] { return timed.IsCompleted(); }, 20, 0.032));
    EXPECT_FALSE(timed.Result());
}

TEST_F(StoreConnectionTest, InitialisationWaitsForTheNetworkAndRegistersEveryShopItem) {
    // Being offline ends the call with a reason and puts the state back to None, which is what
    // lets the next call start afresh.
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    Store::InitializationOutput offline = InitializeNow();
    EXPECT_FALSE(offline.ok);
    EXPECT_EQ(offline.reason, Reason::NetworkNotReachable);
    EXPECT_EQ(offline.detailReason, "");
    EXPECT_EQ(Coffero::InitState(), InitStateType::None);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "NetworkNotReachable"));

    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    // Kept as a task and not waited for, so that the second call below arrives while this one is
    // still running.
    engine::Task<Store::InitializationOutput> first = Coffero::Initialize();
    pump_.Frames(2);
    EXPECT_EQ(Coffero::InitState(), InitStateType::Initializing);
    // A call during the start is turned away with AlreadyOnProcess and leaves the first one to
    // finish undisturbed.
    engine::Task<Store::InitializationOutput> during = Coffero::Initialize();
    ASSERT_TRUE(pump_.Until([&] { return first.IsCompleted() && during.IsCompleted(); }, 600));
    EXPECT_EQ(during.Result().reason, Reason::AlreadyOnProcess);
    EXPECT_TRUE(first.Result().ok);
    EXPECT_EQ(first.Result().reason, Reason::None);
    EXPECT_TRUE(Coffero::IsInitialized());
    EXPECT_EQ(Purchasing::Services::EnvironmentName(), "production");
    // Three calls have been made by now, but just the one that completed the start left an event;
    // the offline and the overlapping call added none.
    EXPECT_EQ(Events("IAPHelper_Initialized"), (std::vector<std::string>{"success"}));
    EXPECT_EQ(InitializeNow().reason, Reason::AlreadyInitialized);

    auto* controller = IAPHelper::Instance()->storeController;
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> products;
    for (const auto& p : controller->products().all())
        products.push_back(p->definition.id + "=" + p->definition.storeSpecificId);
    // The list follows the catalogue's order. The id coinpack appears twice with different store
    // ids, so an id alone does not identify one registered product.
    EXPECT_EQ(products,
              (std::vector<std::string>{"coinpack=p.coinpack", "coinpack=p.second", "adfree=p.adfree",
                                        "forever=p.forever", "gems=p.gems", "sold_out=p.sold_out",
                                        "sub=p.sub", "sub_month=p.sub.month", "sub_year=p.sub.year"}));
    EXPECT_EQ(controller->products().WithID("adfree")->definition.type,
              Purchasing::ProductType::NonConsumable);
}

TEST_F(StoreConnectionTest, TheProductsAreRegisteredUnderTheConfiguredStoresName) {
    HoldStore(2, "GooglePlay");
    ASSERT_TRUE(InitializeNow().ok);
    EXPECT_EQ(IAPHelper::Instance()->storeController->products().WithID("gems")->definition.storeSpecificId,
              "p.gems");
    // Under another name the stand-in finds no id of its store and falls back to the product id.
    ResetConnection();
    // A new connection is needed here, since the old one would answer AlreadyInitialized and keep
    // the products registered under the first name.
    Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
    HoldStore(2, "AmazonApps");
    ASSERT_TRUE(InitializeNow().ok);
    EXPECT_EQ(IAPHelper::Instance()->storeController->products().WithID("gems")->definition.storeSpecificId,
              "gems");
}

TEST_F(StoreConnectionTest, ThePlatformsInitialisationFailureEndsTheWaitWithItsReason) {
    struct Case {
        const char* what;
        bool withoutMessage;
        const char* detail;
    };
    // Both rows give the same reason. They differ in whether the platform sends a message, which
    // decides the detail text and whether an event is recorded.
    for (const Case& c :
         std::vector<Case>{{"with a message", false, "no products here"}, {"without a message", true, ""}}) {
        SCOPED_TRACE(c.what);
        ResetConnection();
        Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
        // Events of the previous case, including the success of its retry, would otherwise be
        // counted below.
        recorder->events.clear();
        StandInStore::Settings().initFailure = "NoProductsAvailable";
        StandInStore::Settings().initFailureMessage = c.detail;
        StandInStore::Settings().initFailureWithoutMessage = c.withoutMessage;
        Store::InitializationOutput output = InitializeNow();
        EXPECT_FALSE(output.ok);
        EXPECT_EQ(output.reason, Reason::NoProductsAvailable);
        EXPECT_EQ(output.detailReason, c.detail);
        EXPECT_FALSE(Coffero::IsInitialized());
        EXPECT_EQ(Coffero::InitState(), InitStateType::None) << "a later call may try again";
        // The failure event is recorded just for the form without a message; with a message the
        // reason reaches the caller through the output alone.
        EXPECT_EQ(Events("IAPHelper_Initialized").size(), c.withoutMessage ? 1u : 0u);
        if (c.withoutMessage) {
            EXPECT_EQ(Events("IAPHelper_Initialized")[0], "fail NoProductsAvailable");
        }
        // The retry uses the same connection, so it also shows that the failed start left nothing
        // behind that blocks another.
        StandInStore::Settings().initFailure.reset();
        EXPECT_TRUE(InitializeNow().ok) << "tried again";
    }
}

TEST_F(StoreConnectionTest, TheStoresPricesGoIntoTheCatalogue) {
    // Fixed because a price built from its number is written with the device's separator, which
    // would make the expected text depend on the machine.
    engine::Culture::SetDecimalSeparatorForTests('.');
    auto& products = StandInStore::Settings().products;
    products["p.coinpack"] = {"$0.99", "USD", 0.99, "Coins"};
    // The catalogue's second "coinpack" is a product of its own, priced into the first record.
    products["p.second"] = {"$0.99", "USD", 0.99, "Coins"};
    products["p.adfree"] = {"CHF 12.50", "CHF", 12.5, "No ads"};
    products["p.gems"] = {"1.500 ₩", "KRW", 1500, "Gems"};
    ASSERT_TRUE(InitializeNow().ok);
    // Read after the start, so that any saving done there is not counted against the price update.
    const int saves = store_->SaveCount();
    EXPECT_TRUE(Coffero::UpdateServerPrices());
    EXPECT_EQ(store_->SaveCount(), saves) << "the store context flushes";
    auto& cntx = Store::CofferoInstance::Instance();
    EXPECT_EQ(cntx.GetShopItemByID("coinpack")->GetPriceString(), "$0.99");
    // The dollar and won prices keep the store's text, but the franc price is rebuilt from its
    // code and number: "CHF 12.50" with the value 12.5 becomes "CHF 12.5".
    EXPECT_EQ(cntx.GetShopItemByID("adfree")->GetPriceString(), "CHF 12.5");
    EXPECT_EQ(cntx.GetShopItemByID("gems")->GetPriceString(), "1.500 ₩");
    engine::Culture::SetDecimalSeparatorForTests(',');
    // Running the update again is allowed and rewrites the prices, here with a comma in the
    // rebuilt one.
    EXPECT_TRUE(Coffero::UpdateServerPrices());
    EXPECT_EQ(cntx.GetShopItemByID("adfree")->GetPriceString(), "CHF 12,5") << "the device's separator";

    // A store product no shop item has ends the walk; the prices set before it stay.
    std::vector<Store::ShopItem> items = cntx.shopItems();
    // The two coinpack records stand at 0 and 1, which puts adfree at 2. The walk therefore prices
    // both coinpack products before it meets the one without a record.
    items.erase(items.begin() + 2);  // adfree
    cntx.SetShopItems(items);
    console_->Clear();
    // The controller still holds adfree from the start, as changing the catalogue does not
    // register the products again.
    EXPECT_FALSE(Coffero::UpdateServerPrices());
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning, "IAPHelper.UpdateServerPrices::exception.Message: "));
    EXPECT_EQ(cntx.GetShopItemByID("coinpack")->GetPriceString(), "$0.99");
}

TEST_F(StoreConnectionTest, TheWindowsStoreShowsAFreeForeignPriceAsItsCleanedText) {
    HoldStore(5, "WinRT");
    // The value is 0 and the currency is made up, so the price can be taken from neither and the
    // text has to serve.
    StandInStore::Settings().products["p.gems"] = {"  xyz 0,00 Kč+! ABC  ", "XYZ", 0, "Gems"};
    StandInStore::Settings().products["p.coinpack"] = {"$0.00", "USD", 0, "Coins"};
    ASSERT_TRUE(InitializeNow().ok);
    EXPECT_TRUE(Coffero::UpdateServerPrices());
    auto& cntx = Store::CofferoInstance::Instance();
    // The outer spaces, the č and the exclamation mark are dropped and xyz appears as XYZ, while
    // the digits, comma, plus sign and inner spaces stay.
    EXPECT_EQ(cntx.GetShopItemByID("gems")->GetPriceString(), "XYZ 0,00 K+ ABC");
    EXPECT_EQ(cntx.GetShopItemByID("coinpack")->GetPriceString(), "$0.00")
        << "a currency of the table keeps its text";
}

TEST_F(StoreConnectionTest, AnAmazonSubscriptionTakesItsOnlyChildsPrice) {
    // Under this store name a parent subscription is priced from its child when it has exactly
    // one; the test first gives it two and then one.
    HoldStore(3, "AmazonApps");
    StandInStore::Settings().products["p.sub"] = {"$4.99", "USD", 4.99, "Sub"};
    StandInStore::Settings().products["p.sub.month"] = {"$1.99", "USD", 1.99, "Month"};
    StandInStore::Settings().products["p.sub.year"] = {"$19.99", "USD", 19.99, "Year"};
    ASSERT_TRUE(InitializeNow().ok);
    auto& cntx = Store::CofferoInstance::Instance();
    // Both warnings looked for below must come from this update.
    console_->Clear();
    EXPECT_TRUE(Coffero::UpdateServerPrices());
    // With a month and a year product the choice would be unclear, so the parent keeps its own
    // price and the child ids are logged.
    EXPECT_EQ(cntx.GetShopItemByID("sub")->GetPriceString(), "$4.99") << "two children: its own price";
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning,
                                   "There is not one child id corresponding to the parent id(p.sub)"));
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "childProductIDs: p.sub.month,p.sub.year"));

    std::vector<Store::ShopItem> items = cntx.shopItems();
    items.pop_back();  // sub_year
    // The children are taken from the catalogue, so removing the year item leaves sub with the
    // month alone.
    cntx.SetShopItems(items);
    StandInStore::Settings().products.erase("p.sub.year");
    // The controller still lists p.sub.year, which now has no record, so the walk ends there. It
    // comes last, after sub has already taken the price of its child.
    EXPECT_FALSE(Coffero::UpdateServerPrices()) << "the store still has the year product";
    EXPECT_EQ(cntx.GetShopItemByID("sub")->GetPriceString(), "$1.99") << "its one child's price, set before";
}

TEST_F(StoreConnectionTest, ThePayerStatusAndItsFirstTime) {
    const std::string rich = Store::Constants::IS_RICH_KEY();
    // Taken once, so that the ages below and the ticks compared later start from the same moment.
    const auto now = engine::Clock::UtcNow();
    struct Case {
        const char* what;
        const char* flag;
        std::optional<std::chrono::hours> firstAgo;
        bool over24;
    };
    // The limit lies between the 23 and 25 hour rows. A payer with no recorded first time counts
    // as past it, and a non-payer does not count at all.
    const std::vector<Case> cases = {
        {"yes without a first time", "yes", std::nullopt, true},
        {"yes 23 hours ago", "yes", std::chrono::hours(23), false},
        {"yes 25 hours ago", "yes", std::chrono::hours(25), true},
        {"no", "no", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: clear the preferences, drop the cached state, write the case's
        // values, and then let InitIsRich read them.
        engine::PlayerPrefs::DeleteAll();
        IAPHelper::ResetForTests();
        engine::PlayerPrefs::SetString(rich, c.flag);
        if (c.firstAgo) IAPHelper::SetFirstRichDateTime(now - *c.firstAgo);
        IAPHelper::InitIsRich();
        EXPECT_EQ(Coffero::IsRichOver24Hours(), c.over24);
    }

    // A held non-consumable makes a payer, without a first time.
    engine::PlayerPrefs::DeleteAll();
    IAPHelper::ResetForTests();
    IAPHelper::InitIsRich();
    auto wallet = Install();
    EXPECT_FALSE(Coffero::IsRich());
    // Gaining the item is enough: the status turns true and is stored as "yes" without a call to
    // the setter.
    Store::Wallet::Gain("adfree", 1, "place");
    EXPECT_TRUE(Coffero::IsRich());
    EXPECT_EQ(engine::PlayerPrefs::GetString(rich), "yes");
    // No first time is written on this path, which leaves the same stored state as the first row
    // above.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(Store::Constants::FIRST_RICH_DATETIME_KEY));

    // The setter writes the first time once, in ticks, and flushes.
    engine::PlayerPrefs::DeleteAll();
    IAPHelper::ResetForTests();
    // The adfree item held so far would make a payer by itself and hide what the setter does,
    // including the change back to false at the end.
    Store::Wallet::ClearCurrent();
    const int saves = store_->SaveCount();
    IAPHelper::SetIsRich(true);
    // The flag and the first time are two values but cause one flush between them.
    EXPECT_EQ(store_->SaveCount(), saves + 1);
    const std::string first = engine::PlayerPrefs::GetString(Store::Constants::FIRST_RICH_DATETIME_KEY);
    EXPECT_EQ(first, std::to_string(IAPHelper::ToTicks(now)));
    // An hour adds 36,000,000,000 ticks of 100 ns, so a second write of the first time could not
    // go unnoticed.
    pump_.clock().Advance(3600);
    IAPHelper::SetIsRich(true);
    EXPECT_EQ(engine::PlayerPrefs::GetString(Store::Constants::FIRST_RICH_DATETIME_KEY), first);
    IAPHelper::SetIsRich(false);
    EXPECT_EQ(engine::PlayerPrefs::GetString(rich), "no");
    EXPECT_FALSE(IAPHelper::IsRich());
    // 0001-01-01 is tick 0.
    EXPECT_EQ(IAPHelper::ToTicks(engine::UtcTime{}), 621355968000000000);
}

TEST_F(StoreConnectionTest, TheHeavyPurchaserBitAnswersWhenTheFlagIsFalse) {
    // Without a wallet no held item can make a payer, so the first check shows the stored flag to
    // be false.
    Store::Wallet::ClearCurrent();
    EXPECT_FALSE(IAPHelper::IsRich());
    // The bit is ORed in, so the other bits of the level value stay as they were.
    TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::UserLv() | 0x4000);
    EXPECT_TRUE(IAPHelper::IsRich());
}

TEST_F(StoreConnectionTest, StorePagesOpenByTheRunningStore) {
    struct Case {
        int storeType;
        const char* name;
        std::optional<std::string> storeParam;
        bool review;
        const char* url;
    };
    const std::string bundle = engine::ApplicationInfo::identifier();
    // Google Play takes the given id and ignores the review wish; Amazon ignores the given id. The
    // Windows store has separate pages for product and review, and Apple's takes the given number
    // and adds a review action. The last row has no store and opens nothing.
    const std::vector<Case> cases = {
        {2, "GooglePlay", std::nullopt, false, "market://details?id=BUNDLE"},
        {2, "GooglePlay", std::string("com.other.app"), true, "market://details?id=com.other.app"},
        {3, "AmazonApps", std::string("ignored"), true, "amzn://apps/android?p=BUNDLE"},
        {5, "WinRT", std::nullopt, true, "ms-windows-store://review/?ProductId=9876543210"},
        {5, "WinRT", std::nullopt, false, "ms-windows-store://pdp/?ProductId=9876543210"},
        {1, "AppleAppStore", std::nullopt, false, "https://apps.example.test/app/id9876543210?mt=8"},
        {1, "AppleAppStore", std::string("123"), true,
         "https://apps.example.test/app/id123?mt=8&action=write-review"},
        {7, "", std::nullopt, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "desktop");
        HoldStore(c.storeType, c.name);
        // The launcher appends, so an address from the row before would fail the comparison.
        opened.clear();
        // The answer is Success even where no page opens, so the recorded addresses are the real
        // check.
        EXPECT_EQ(Coffero::OpenStore(c.storeParam, c.review), TivraModule::TivraConstants::Success);
        std::vector<std::string> expected;
        // A null address stands for a row that must open nothing, leaving the expected list empty.
        if (c.url != nullptr) {
            std::string url = c.url;
            // BUNDLE, six characters long, marks where the running application's identifier
            // belongs; rows without it are compared as written.
            if (auto at = url.find("BUNDLE"); at != std::string::npos) url.replace(at, 6, bundle);
            expected.push_back(url);
        }
        EXPECT_EQ(opened, expected);
    }
}

TEST_F(StoreConnectionTest, SearchOpensTheStoresSearchWithTheKeywordEscaped) {
    HoldStore(2, "GooglePlay");
    // An empty keyword is refused before the launcher is reached, with an error in the console.
    EXPECT_EQ(Coffero::SearchStore(""), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "IAPHelper.SearchStore - keywork is null"));
    EXPECT_TRUE(opened.empty());
    // The space must become %20 and the ampersand %26; left as it is, the ampersand would end the
    // keyword and begin a new parameter.
    Coffero::SearchStore("hex & merge");
    HoldStore(1, "AppleAppStore");
    Coffero::SearchStore("tiles&more");
    HoldStore(7, "");
    Coffero::SearchStore("desktop");
    // Three searches leave two addresses, since type 7 has no store search to open.
    EXPECT_EQ(opened, (std::vector<std::string>{"market://search?c=apps&q=hex%20%26%20merge",
                                                "itms-apps://search.example.test/WebObjects/MZSearch.woa/wa/"
                                                "search?media=software&submit=media&term=tiles%26more"}));
}

TEST_F(StoreConnectionTest, SwitchesAndRefundsChangeTheCatalogueAndTheWallet) {
    auto& cntx = Store::CofferoInstance::Instance();
    console_->Clear();
    // The item is found by its store id and not by the catalogue id gems, and the other items keep
    // their switch.
    EXPECT_EQ(Coffero::DisableShopItemByPriceID("p.gems"), TivraModule::TivraConstants::Success);
    EXPECT_FALSE(cntx.GetShopItemByID("gems")->enabled);
    EXPECT_TRUE(cntx.GetShopItemByID("adfree")->enabled);
    // An id that matches no item and an empty one are logged with different messages, which tells
    // a caller's mistake from a missing catalogue entry.
    Coffero::DisableShopItemByPriceID("p.none");
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Error, "IAPHelper.DisableShopItemByPriceID::priceID: p.none"));
    Coffero::DisableShopItemByPriceID("");
    EXPECT_TRUE(console_->Contains(engine::LogType::Error,
                                   "IAPHelper.DisableShopItemByPriceID priceId is null or empty"));
    // Unlike the call for one price id, this turns off the whole catalogue, gems included, which
    // was off already.
    Coffero::DisableCashPurchase();
    for (const Store::ShopItem& item : cntx.shopItems()) EXPECT_FALSE(item.enabled) << item.id;

    Install();
    Store::Wallet::Gain("gem", 10, "place");
    // Refund also takes a store id. The returned code says nothing about amounts, so the wallet's
    // counts are checked after it.
    EXPECT_EQ(Coffero::Refund("p.gems"), TivraModule::TivraConstants::Success);
    EXPECT_EQ(Store::Wallet::GetItemCount("gem"), 12);
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 110);
    console_->Clear();
    Coffero::Refund("p.unknown");
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Error, "IAPHelper.Refund::sitem is null - productId: p.unknown"));
    // An unknown product is logged and takes nothing, so the count is the same as after the first
    // refund.
    EXPECT_EQ(Store::Wallet::GetItemCount("gem"), 12);
}

TEST_F(StoreConnectionTest, SubscriptionInformationAnswersOnlyOnceInitialised) {
    console_->Clear();
    // Before the start there is no controller to ask, so the single query gives no value, the list
    // is empty, and each logs its own message.
    EXPECT_FALSE(Coffero::GetSubscriptionInfoById("sub_month").has_value());
    EXPECT_TRUE(
        console_->Contains("IAPHelper.GetSubscriptionInfoById - IAPHelper.Instance hasn't initialized"));
    EXPECT_TRUE(Coffero::GetSubscriptionInfoList().empty());
    EXPECT_TRUE(
        console_->Contains("IAPHelper.GetSubscriptionInfoList - IAPHelper.Instance hasn't initialized"));

    // A subscription bought in an earlier run has a receipt at the next initialisation.
    {
        std::ofstream(StandInStore::StateFile())
            << R"({"next": 5, "owned": {"sub_month": "standin-4"}, "pending": [], "expiry": {}})";
        StandInStore::ResetForTests();
        // The reset also dropped the fixture's script, so the outcome is set again.
        StandInStore::Settings().purchaseOutcome = "success";
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(engine::Clock::UtcNow().time_since_epoch())
                .count();
        // The expiry is given in seconds since 1970 and taken from the engine's clock, the one the
        // remaining time of 3600 is measured against.
        StandInStore::SetSubscriptionExpiry("sub_month", now + 3600);
    }
    ASSERT_TRUE(InitializeNow().ok);
    std::vector<Purchasing::SubscriptionInfo> list = Coffero::GetSubscriptionInfoList();
    // An assertion, because the lines below index the list. The other two subscriptions are
    // registered but have no receipt and are left out.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getProductId(), "sub_month");
    EXPECT_EQ(list[0].isExpired(), Purchasing::Result::False);
    EXPECT_NEAR(list[0].getRemainingTime(), 3600, 1);
    auto info = Coffero::GetSubscriptionInfoById("sub_year");
    ASSERT_TRUE(info.has_value());
    // A registered subscription without a receipt still gives information, with Unsupported in
    // place of yes or no; an id the store does not know gives no value at all.
    EXPECT_EQ(info->isExpired(), Purchasing::Result::Unsupported) << "never bought";
    EXPECT_FALSE(Coffero::GetSubscriptionInfoById("nothing").has_value());
}

}  // namespace
