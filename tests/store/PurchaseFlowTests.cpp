// Purchases, grants and restores through the store connection over the stand-in: the
// purchase checks, a purchase call's outcomes and counters, consumables delivered outside a
// call, exactly one grant whatever moment a run dies at, restores, and the store context's
// start-up and saves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "backend/QuibelHelper.h"
#include "consent/AgeSignals.h"
#include "engine/prefs/PlayerPrefs.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"
#include "store/connection/StoreContext.h"
#include "store/connection/StoreService.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/store/ConnectionTestSupport.h"

namespace {

using Purchasing::StandInStore;
using Store::Coffero;
using Store::IAPHelper;
using Store::PurchaseOutput;
using Store::Reason;
using Store::Wallet;

class PurchaseFlowTest : public store_testing::ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        Consent::Controllers::ResetForTests();
        Backend::QuibelHelper::Reports().clear();
        // Gives the tests a purchase counter of their own, which the delivered-consumable test
        // reads back as AEO_PURCHASE.
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::PurchaseEvent>());
        wallet = Install();
    }
    // Starts the call and pumps up to 600 frames. A call that never ends fails the expectation and
    // yields a default output, so Result is not read from an unfinished task. It pays no rewards;
    // tests that need them use BuyAndGrant.
    PurchaseOutput Buy(const std::string& productId) {
        engine::Task<PurchaseOutput> purchase = Coffero::Purchase(productId);
        EXPECT_TRUE(pump_.Until([&] { return purchase.IsCompleted(); }, 600));
        return purchase.IsCompleted() ? purchase.Result() : PurchaseOutput{};
    }
    // The caller's part of a purchase, as the director does it: awaits the outcome and, in its
    // continuation, pays the rewards with "iap" and saves.
    static engine::Task<PurchaseOutput> GrantingCaller(std::string productId, bool save) {
        // The id is a by-value parameter because the coroutine still needs it after the
        // suspension, when a caller's temporary string would be gone.
        engine::Task<PurchaseOutput> purchase = Coffero::Purchase(productId);
        PurchaseOutput output = co_await purchase;
        if (output.ok) {
            const std::optional<Store::ShopItem> bundle =
                Store::CofferoInstance::Instance().GetShopItemByProductID(productId);
            for (const auto& reward : bundle->rewards) Wallet::Gain(reward.itemId, reward.count, "iap");
            // Without this save the rewards exist only in memory, which is the state a run killed
            // straight after the grant has to be tested in.
            if (save) Wallet::Save(false);
        }
        co_return output;
    }
    // Completion is checked before each frame, so the loop runs no further frame once the rewards
    // are paid. The kill test depends on that: with no extra frames pumped, the run dies before
    // the purchase is confirmed.
    PurchaseOutput BuyAndGrant(const std::string& productId, bool save = true) {
        engine::Task<PurchaseOutput> caller = GrantingCaller(productId, save);
        for (int i = 0; i < 600 && !caller.IsCompleted(); ++i) pump_.Frame();
        return caller.IsCompleted() ? caller.Result() : PurchaseOutput{};
    }
    // A run that dies: what was not flushed is gone, and everything starts again.
    void KillAndRestart() {
        store_->DiscardUnsaved();
        StandInStore::ResetForTests();
        StandInStore::Settings().purchaseOutcome = "success";
        IAPHelper::ResetForTests();
        Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
        wallet = Install();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(InitializeNow().ok);
        // Gives transactions redelivered at start-up the frames they need to be granted and
        // confirmed before the caller looks at the wallet.
        pump_.Frames(5);
    }
    // Edits a copy of the catalogue and puts it back whole. The match is on the item id, such as
    // "gems", and not on the product id "p.gems"; an unknown id changes no price.
    void SetPrice(const char* id, const char* price) {
        auto& cntx = Store::CofferoInstance::Instance();
        auto items = cntx.shopItems();
        for (auto& item : items)
            if (item.id == id) item.price = price;
        cntx.SetShopItems(items);
    }
    // The wallet of the current run. KillAndRestart replaces it, so a copy taken earlier would
    // belong to the dead run.
    std::shared_ptr<Store::WalletInstance> wallet;
};

TEST_F(PurchaseFlowTest, ThePurchaseChecksRefuseInTheirOrder) {
    using Store::IapValidator;
    // The validator reports a refusal by throwing, with the reason's name as the exception text.
    // This turns the text back into a Reason, and no exception into None, so each check can be
    // compared directly.
    auto reasonOf = [](const std::string& productId) {
        try {
            IapValidator::ValidatePurchase(productId, IAPHelper::Instance()->storeController);
            return Reason::None;
        } catch (const Store::CustomStoreException& refused) {
            return Store::IapUtils::Str2Reason(refused.what());
        }
    };
    // Each step breaks several rules at once, and the reason that comes back shows which rule is
    // checked first. Here the device is offline and the store is also not initialised, yet the
    // network is what gets named.
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    EXPECT_EQ(reasonOf("p.coinpack"), Reason::NetworkNotReachable) << "before anything else";
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(reasonOf("p.coinpack"), Reason::Uninitialized);
    ASSERT_TRUE(InitializeNow().ok);
    // The long delay holds the p.gems call open while the next check asks for a product that does
    // not exist.
    StandInStore::Settings().purchaseDelay = 30;
    engine::Task<PurchaseOutput> waiting = Coffero::Purchase("p.gems");
    EXPECT_EQ(reasonOf("no.such.product"), Reason::AlreadyOnProcess) << "before the product checks";
    StandInStore::Settings().purchaseDelay = 0.1;
    // The waiting call has to end before the next checks, or they too would be answered with
    // AlreadyOnProcess.
    ASSERT_TRUE(pump_.Until([&] { return waiting.IsCompleted(); }, 4000));
    EXPECT_EQ(reasonOf("no.such.product"), Reason::InvalidProductId);
    auto& cntx = Store::CofferoInstance::Instance();
    auto items = cntx.shopItems();
    // Builds an item the catalogue knows but the store controller does not, since the products
    // were registered during initialisation. It therefore passes the InvalidProductId check and
    // stops at the later NullProduct one.
    Store::ShopItem late = items.front();
    late.id = "late";
    late.productId = "p.late";
    items.push_back(late);
    cntx.SetShopItems(items);
    EXPECT_EQ(reasonOf("p.late"), Reason::NullProduct) << "added after the store registered its products";
    EXPECT_EQ(reasonOf("p.coinpack"), Reason::None);
}

TEST_F(PurchaseFlowTest, ASupervisedUserIsRefusedAtOnce) {
    ASSERT_TRUE(InitializeNow().ok);
    // The outcomes test sets up the same AdManager and does see the SkipInterstitialForSeconds
    // line, so its absence below comes from the refusal.
    Ads::AdManager ads;
    // The target locale and the reported country are both set to KR before the signal is
    // delivered, and the supervised state is asserted before any purchase is tried.
    Consent::Controllers::SetTargetLocales({"KR"});
    Consent::Controllers::SetCountrySource([] { return std::optional<std::string>("KR"); });
    Consent::Controllers::DeliverSupervised(10, 12, Consent::AndroidAgeSignalStatus::SUPERVISED,
                                            Consent::IOSAgeDeclaration::SelfDeclared);
    pump_.Frames(2);
    ASSERT_TRUE(Consent::Controllers::IsSupervised());
    recorder->events.clear();
    console_->Clear();
    engine::Task<PurchaseOutput> purchase = Coffero::Purchase("p.coinpack");
    // No frame has been pumped since the call, so the refusal is made inside Purchase itself.
    ASSERT_TRUE(purchase.IsCompleted()) << "at once";
    EXPECT_EQ(purchase.Result().reason, Reason::AgeRestricted);
    EXPECT_FALSE(purchase.Result().ok);
    // The whole list is compared, so this also shows that no "try" event was sent. The offline
    // refusal in the next test does send one.
    EXPECT_EQ(Events("purchase"), (std::vector<std::string>{"AgeRestricted p.coinpack"}));
    EXPECT_EQ(Events("AgeSignals"), (std::vector<std::string>{"OnSupervised AgeRestricted p.coinpack"}));
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning,
                                   "Purchase blocked: User is supervised by AgeSignals. (p.coinpack)"));
    EXPECT_FALSE(console_->Contains("SkipInterstitialForSeconds"));
    EXPECT_EQ(IAPHelper::LatestPurchaseOutput().reason, Reason::None) << "not kept";
}

TEST_F(PurchaseFlowTest, APurchaseCallsOutcomes) {
    ASSERT_TRUE(InitializeNow().ok);
    Ads::AdManager ads;
    // Offline: after the "try" event and the interstitial suppression.
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    recorder->events.clear();
    console_->Clear();
    EXPECT_EQ(Buy("p.coinpack").reason, Reason::NetworkNotReachable);
    EXPECT_EQ(Events("purchase"), (std::vector<std::string>{"try p.coinpack initial 0.99"}));
    EXPECT_TRUE(console_->Contains("SkipInterstitialForSeconds : 50"));
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    // A second purchase while one waits.
    engine::Task<PurchaseOutput> first = Coffero::Purchase("p.coinpack");
    EXPECT_TRUE(Coffero::IsPurchasing());
    EXPECT_EQ(Buy("p.gems").reason, Reason::AlreadyOnProcess);
    // The refused second call must not disturb the first, which still completes. It also has to be
    // over before the next part, or that purchase would be refused as already on process.
    ASSERT_TRUE(pump_.Until([&] { return first.IsCompleted(); }, 600));

    // Cancelled: the fail hook gets the product.
    std::vector<std::string> failed;
    // The hook receives the store's product, whose definition id is "gems", although the call was
    // made with "p.gems".
    Coffero::SetOnProcessPurchaseFail([&](Purchasing::Product* p) { failed.push_back(p->definition.id); });
    StandInStore::Settings().purchaseOutcome = "UserCancelled";
    PurchaseOutput cancelled = Buy("p.gems");
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.reason, Reason::UserCancelled);
    EXPECT_EQ(cancelled.transactionId, "");
    EXPECT_EQ(failed, (std::vector<std::string>{"gems"}));
    StandInStore::Settings().purchaseOutcome = "success";

    // Success: the payer flag and the counters with the price rounded half to even.
    struct Case {
        const char* price;
        int amount;
    };
    // Both halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where ordinary rounding
    // up would give 3 and 4. 0.5 gives 0. A price that is not a number adds 0 to the amount, yet
    // the purchase succeeds and is counted.
    for (const Case& c : std::vector<Case>{{"2.5", 2}, {"3.5", 4}, {"0.5", 0}, {"cheap", 0}}) {
        SCOPED_TRACE(c.price);
        SetPrice("gems", c.price);
        // The totals carry over from one case to the next and from the purchase above, so each
        // case compares against values read just before it buys.
        const int count = TivraPlatform::Platform::TotalPurchaseCount();
        const int amount = TivraPlatform::Platform::TotalPurchaseAmount();
        const float ltv = TivraPlatform::Platform::LTV();
        PurchaseOutput bought = Buy("p.gems");
        EXPECT_TRUE(bought.ok);
        EXPECT_EQ(bought.reason, Reason::None);
        // A prefix test: rfind from position 0 can only match at the start of the id.
        EXPECT_EQ(bought.transactionId.rfind("standin-", 0), 0u) << bought.transactionId;
        EXPECT_TRUE(Coffero::IsRich());
        EXPECT_EQ(TivraPlatform::Platform::TotalPurchaseCount(), count + 1);
        EXPECT_EQ(TivraPlatform::Platform::TotalPurchaseAmount(), amount + c.amount);
        EXPECT_FLOAT_EQ(TivraPlatform::Platform::LTV(), ltv + static_cast<float>(c.amount));
    }
    // One gems bundle is worth 3 gems, so four successful calls that paid their own rewards would
    // have left 17 here.
    EXPECT_EQ(Wallet::GetItemCount("gem"), 5) << "a purchase call grants nothing itself";
    pump_.Frames(2);
    EXPECT_TRUE(StandInStore::PendingTransactions().empty()) << "confirmed after the commit";
}

TEST_F(PurchaseFlowTest, AnAmazonSubscriptionBuysItsOneChild) {
    HoldStore(3, "AmazonApps");
    ASSERT_TRUE(InitializeNow().ok);
    // The purchase is refused while the subscription has two child items, because there is no
    // single one to buy.
    EXPECT_EQ(Buy("p.sub").reason, Reason::Unknown) << "two children";
    auto& cntx = Store::CofferoInstance::Instance();
    auto items = cntx.shopItems();
    // Drops the last catalogue item, one of the two children, which leaves exactly one. The order
    // of the test catalogue matters here.
    items.pop_back();
    cntx.SetShopItems(items);
    PurchaseOutput bought = Buy("p.sub");
    EXPECT_TRUE(bought.ok);
    pump_.Frames(2);
    // What the store ends up owning is the child, not the parent product that was asked for.
    EXPECT_EQ(StandInStore::OwnedProducts(), (std::vector<std::string>{"sub_month"}));
}

TEST_F(PurchaseFlowTest, AConsumableDeliveredOutsideACallIsGrantedOnceAndThenConfirmed) {
    // Left pending by an earlier run.
    std::ofstream(StandInStore::StateFile())
        << R"({"next": 8, "owned": {}, "pending": [{"transactionId": "standin-7", "productId": "gems"}], "expiry": {}})";
    StandInStore::ResetForTests();
    recorder->events.clear();
    ASSERT_TRUE(InitializeNow().ok);
    pump_.Frames(3);
    // No purchase call is made in this test; the connection grants the bundle itself when the
    // store delivers it. The wallet goes from 5 to 8 gems and from 120 to 130 coins.
    EXPECT_EQ(Wallet::GetItemCount("gem"), 8);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 130);
    EXPECT_EQ(Events("purchase"),
              (std::vector<std::string>{"success p.gems None -1 standin-7 initial 0.49"}));
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
    EXPECT_TRUE(IAPHelper::IsGranted("standin-7"));
    // The order protects the buyer: if the transaction were confirmed before the grant was saved,
    // a crash in between would lose the goods with nothing left to redeliver.
    EXPECT_EQ(store_->UnsavedWrites(), 0) << "the grant and its id were committed";
    EXPECT_EQ(Backend::QuibelHelper::Reports(), (std::vector<std::string>{"gems 0.49"}));
    auto counter = Analytics::ActionEventManager::GetActionEventAs<Analytics::PurchaseEvent>("AEO_PURCHASE");
    EXPECT_NEAR(counter->TotalPrice(), 0.49f, 1e-4);
}

TEST_F(PurchaseFlowTest, AConsumableDeliveredWhileAPurchaseCallWaitsStaysPending) {
    ASSERT_TRUE(InitializeNow().ok);
    StandInStore::Settings().purchaseDelay = 30;
    engine::Task<PurchaseOutput> waiting = Coffero::Purchase("p.adfree");
    ASSERT_TRUE(Coffero::IsPurchasing());
    Purchasing::Product* gems = IAPHelper::Instance()->storeController->products().WithID("gems");
    // The delivery is made by hand, so it needs a transaction id of its own for the IsGranted
    // check below.
    gems->transactionID = "elsewhere-1";
    console_->Clear();
    // Pending tells the store to keep the transaction, so refusing it now does not lose the
    // purchase.
    EXPECT_EQ(IAPHelper::Instance()->ProcessPurchase(Purchasing::PurchaseEventArgs{gems}),
              Purchasing::PurchaseProcessingResult::Pending);
    EXPECT_EQ(Wallet::GetItemCount("gem"), 5) << "not granted";
    EXPECT_FALSE(IAPHelper::IsGranted("elsewhere-1"));
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "AlreadyOnProcess"));
    EXPECT_TRUE(Coffero::IsPurchasing()) << "the waiting call goes on";
    StandInStore::Settings().purchaseDelay = 0.1;
    ASSERT_TRUE(pump_.Until([&] { return waiting.IsCompleted(); }, 4000));
}

TEST_F(PurchaseFlowTest, TheGamesHookGrantsADeliveredConsumableAndAnUnreadablePriceSkipsTheReports) {
    std::ofstream(StandInStore::StateFile())
        << R"({"next": 8, "owned": {}, "pending": [{"transactionId": "standin-7", "productId": "gems"}], "expiry": {}})";
    StandInStore::ResetForTests();
    SetPrice("gems", "free");
    std::vector<std::string> hooked;
    // Set before initialising, because the stored transaction is delivered during start-up.
    IAPHelper::Instance()->SetOnProcessPurchasePendingConsumables(
        [&](Purchasing::Product* p) { hooked.push_back(p->definition.id + " " + p->transactionID); });
    console_->Clear();
    ASSERT_TRUE(InitializeNow().ok);
    pump_.Frames(3);
    EXPECT_EQ(hooked, (std::vector<std::string>{"gems standin-7"}));
    // A hook takes over the granting entirely. This one only records the delivery, so the count
    // stays at 5 instead of rising to 8.
    EXPECT_EQ(Wallet::GetItemCount("gem"), 5) << "only through the hook";
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "can't parse ShopItem price to float : p.gems"));
    EXPECT_TRUE(Backend::QuibelHelper::Reports().empty());
    // An unreadable price costs only the reports; the transaction is still confirmed and will not
    // be delivered again.
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
}

TEST_F(PurchaseFlowTest, ExactlyOneGrantWhateverMomentTheRunDiesAt) {
    // The purchase call: killed after the unsaved grant, after the commit, after the confirm.
    struct Case {
        // The save flag decides whether the caller flushes its grant, and the frame count how far
        // the confirmation gets before the kill.
        const char* moment;
        bool save;
        int framesBeforeKill;
    };
    for (const Case& c : std::vector<Case>{
             {"after the grant", false, 0}, {"after the commit", true, 0}, {"after the confirm", true, 3}}) {
        SCOPED_TRACE(c.moment);
        engine::PlayerPrefs::DeleteAll();
        // The deletion has to be flushed too, since KillAndRestart discards unsaved changes and
        // would otherwise bring back the previous case's wallet.
        engine::PlayerPrefs::Save();
        std::error_code ec;
        std::filesystem::remove(StandInStore::StateFile(), ec);
        KillAndRestart();
        ASSERT_TRUE(BuyAndGrant("p.coinpack", c.save).ok);
        pump_.Frames(c.framesBeforeKill);
        // With the grant unsaved, coins fall back to 120 and the redelivered transaction pays the
        // 1000 again. With it saved but unconfirmed, the redelivery must be recognised and only
        // confirmed. Once confirmed, nothing comes back. All three end at 1120; a double grant
        // would show 2120.
        KillAndRestart();
        EXPECT_EQ(Wallet::GetItemCount("coin"), 1120) << "granted exactly once";
        EXPECT_TRUE(StandInStore::PendingTransactions().empty());
        // A further restart shows that no transaction is left over to pay out later.
        KillAndRestart();
        EXPECT_EQ(Wallet::GetItemCount("coin"), 1120);
    }

    // The delivered consumable: a failed commit leaves it unconfirmed; the next run grants it once.
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::Save();
    std::error_code ec;
    std::filesystem::remove(StandInStore::StateFile(), ec);
    std::ofstream(StandInStore::StateFile())
        << R"({"next": 8, "owned": {}, "pending": [{"transactionId": "standin-7", "productId": "gems"}], "expiry": {}})";
    // Switched on before the restart, because the delivery and its commit happen inside
    // KillAndRestart.
    store_->FailSaves(true);
    KillAndRestart();
    EXPECT_EQ(StandInStore::PendingTransactions().size(), 1u) << "not confirmed without the commit";
    store_->FailSaves(false);
    // The grant of the failed run was only in memory and is discarded here, so the redelivery
    // brings 5 gems to 8. Had the failed grant survived, the count would be 11.
    KillAndRestart();
    EXPECT_EQ(Wallet::GetItemCount("gem"), 8);
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
    KillAndRestart();
    EXPECT_EQ(Wallet::GetItemCount("gem"), 8);
}

TEST_F(PurchaseFlowTest, ARestoreGrantsWhatIsNotHeld) {
    HoldStore(2, "GooglePlay");
    std::ofstream(StandInStore::StateFile())
        << R"({"next": 9, "owned": {"adfree": "standin-1", "forever": "standin-2",
        "sub_month": "standin-3"}, "pending": [], "expiry": {"sub_month": 1}})";
    StandInStore::ResetForTests();
    StandInStore::Settings().storeName = "GooglePlay";
    ASSERT_TRUE(InitializeNow().ok);
    Wallet::Gain("vip", 0, "place");
    // The entries are id and count pairs, loaded after initialisation so that these are the
    // balances the restore meets: adfree at 0, vip at a finite 3, and 2 of a subscription whose
    // expiry has passed.
    wallet->LoadFromJson(R"(["adfree",0,"vip",3,"sub_month",2])", true);
    engine::Task<Store::RestoreOutput> restore = Coffero::Restore();
    ASSERT_TRUE(pump_.Until([&] { return restore.IsCompleted(); }, 600));
    EXPECT_TRUE(restore.Result().ok);
    EXPECT_EQ(Wallet::GetItemCount("adfree"), 1) << "held at 0: restored";
    EXPECT_EQ(Wallet::GetItemCount("vip"), -1) << "an infinite reward over a finite count";
    EXPECT_EQ(Wallet::GetItemCount("sub_month"), 0) << "expired: the whole balance taken";
    Wallet::Save(false);

    // Again: everything is held now; a subscription not expired is granted only at 0.
    StandInStore::SetSubscriptionExpiry("sub_month", 4102444800);
    // A text copy of the balances after the first restore: adfree 1, vip infinite, sub_month 0.
    // The next restore changes the wallet, and the third has to start from this point again.
    const std::string before = *Wallet::ToJson();
    engine::Task<Store::RestoreOutput> again = Coffero::Restore();
    ASSERT_TRUE(pump_.Until([&] { return again.IsCompleted(); }, 600));
    // The owned adfree product is already held and adds nothing. The extra one is the reward of
    // sub_month, which is live now but stood at 0.
    EXPECT_EQ(Wallet::GetItemCount("adfree"), 2) << "the live subscription at 0 granted its reward";
    wallet->LoadFromJson(before, true);
    // The only difference from the second restore is that the subscription is held, and that alone
    // stops its reward.
    Wallet::Gain("sub_month", 1, "place");
    engine::Task<Store::RestoreOutput> third = Coffero::Restore();
    ASSERT_TRUE(pump_.Until([&] { return third.IsCompleted(); }, 600));
    EXPECT_EQ(Wallet::GetItemCount("adfree"), 1) << "held: nothing granted";

    StandInStore::Settings().restoreSucceeds = false;
    engine::Task<Store::RestoreOutput> failed = Coffero::Restore();
    ASSERT_TRUE(pump_.Until([&] { return failed.IsCompleted(); }, 600));
    EXPECT_EQ(failed.Result().reason, Reason::FailRestoreTransactions);
}

TEST_F(PurchaseFlowTest, StoresThatCannotRestoreAnswerWithoutWaiting) {
    ASSERT_TRUE(InitializeNow().ok);
    engine::Task<Store::RestoreOutput> desktop = Coffero::Restore();
    // Completed without a single frame, unlike the Windows store below, which is given three.
    ASSERT_TRUE(desktop.IsCompleted());
    EXPECT_EQ(desktop.Result().reason, Reason::UnsupportedStoreType);
    ResetConnection();
    Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
    HoldStore(5, "WinRT");
    ASSERT_TRUE(InitializeNow().ok);
    engine::Task<Store::RestoreOutput> windows = Coffero::Restore();
    pump_.Frames(3);
    ASSERT_TRUE(windows.IsCompleted());
    EXPECT_FALSE(windows.Result().ok);
    EXPECT_EQ(windows.Result().reason, Reason::Unknown);
    console_->Clear();
    IAPHelper::Instance()->OnDeferred(IAPHelper::Instance()->storeController->products().WithID("adfree"));
    // A promotional purchase may arrive without a product; it is logged with nothing after the
    // colon.
    IAPHelper::Instance()->OnPromotionalPurchase(nullptr);
    EXPECT_TRUE(console_->Contains("IAPHelper.OnDeferred - Purchase deferred : adfree"));
    EXPECT_TRUE(console_->Contains("IAPHelper.OnPromotionalPurchase - Attempted promotional purchase: "));
}

TEST_F(PurchaseFlowTest, TheStoreContextLoadsTheWalletAtOnceAndConnectsOnceOnline) {
    // Removes the wallet SetUp installed, so that a valid one further down can only come from the
    // context's own Initialize.
    Wallet::ResetForTests();
    Wallet::loadingDoneCallback().Add([] {});
    Store::CofferoInstance::SetStarter(
        [](Store::CofferoInstance& c) { return Store::StoreContext::Start(c); });
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    // 42 differs from the usual starting 120, which proves that the saved wallet was read.
    engine::PlayerPrefs::SetString(Store::WalletInstance::PrefsKey, R"(["coin",42])");
    Store::CofferoInstance context;
    EXPECT_EQ(context.Initialize(), TivraModule::TivraConstants::Success);
    EXPECT_TRUE(Wallet::IsValid()) << "loaded inside Initialize";
    EXPECT_EQ(Wallet::GetItemCount("coin"), 42);
    EXPECT_EQ(&Store::CofferoInstance::Instance(), &context);
    pump_.Seconds(5);
    EXPECT_FALSE(Coffero::IsInitialized()) << "waits for the network";
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Read before the store connects, so the flush that follows is counted. At least one more save
    // is required, not an exact number.
    const int saves = store_->SaveCount();
    ASSERT_TRUE(pump_.Until([] { return Coffero::IsInitialized(); }, 200));
    pump_.Frames(3);
    EXPECT_GE(store_->SaveCount(), saves + 1) << "the prices flushed";

    // Pause and quit save the wallet; resume does not.
    Wallet::Gain("coin", 8, "place");
    int before = store_->SaveCount();
    // False means resume. The two deliveries after it, pause and quit, must add exactly one save
    // each.
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(store_->SaveCount(), before);
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    EXPECT_EQ(store_->SaveCount(), before + 1);
    TivraPlatform::ApplicationEventHelper::DeliverQuit();
    EXPECT_EQ(store_->SaveCount(), before + 2);
    // Throws away whatever was not flushed and loads again: 42 plus the 8 gained gives 50 only if
    // the saves really wrote the wallet.
    store_->DiscardUnsaved();
    Install();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 50);
}

TEST_F(PurchaseFlowTest, OnTheGoogleStoreEveryStartRestoresOnce) {
    HoldStore(2, "GooglePlay");
    std::ofstream(StandInStore::StateFile())
        << R"({"next": 2, "owned": {"adfree": "standin-1"}, "pending": [], "expiry": {}})";
    StandInStore::ResetForTests();
    StandInStore::Settings().storeName = "GooglePlay";
    Wallet::ResetForTests();
    Store::CofferoInstance::SetStarter(
        [](Store::CofferoInstance& c) { return Store::StoreContext::Start(c); });
    Store::CofferoInstance context;
    context.Initialize();
    // The test never calls Restore; the owned adfree reaches the wallet through start-up alone.
    ASSERT_TRUE(pump_.Until([] { return Wallet::GetItemCount("adfree") == 1; }, 300));
    EXPECT_TRUE(console_->Contains("IAPHelper.Restore IsRuntimeGoogleStore"));
}

TEST_F(PurchaseFlowTest, WithoutACatalogueThereIsNoWalletAndNoConnectionButAFailedStoreLeavesTheWallet) {
    Store::CofferoScriptable::ResetForTests();
    Wallet::ResetForTests();
    Store::CofferoInstance::SetStarter(
        [](Store::CofferoInstance& c) { return Store::StoreContext::Start(c); });
    console_->Clear();
    {
        Store::CofferoInstance context;
        context.Initialize();
        EXPECT_TRUE(
            console_->Contains(engine::LogType::Error, "CofferoScriptable리소스를 로드할 수 없습니다."));
        EXPECT_FALSE(Wallet::IsValid()) << "no store wallet";
        EXPECT_FALSE(Store::StoreContext::ListenerRegistered());
        EXPECT_FALSE(context.GetShopItemByID("coinpack").has_value());
        pump_.Seconds(2);
        EXPECT_EQ(Coffero::InitState(), Store::InitStateType::None) << "no connection";
        // Clears the shared instance while this context still exists, so the second half starts
        // with a context and a starter of its own.
        Store::CofferoInstance::ResetForTests();
    }
    auto catalogue = Store::CofferoScriptable::FromJson(store_testing::kCatalogue);
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    Store::CofferoInstance::SetStarter(
        [](Store::CofferoInstance& c) { return Store::StoreContext::Start(c); });
    // Must be set before Initialize, which starts the connection that is meant to fail.
    StandInStore::Settings().initFailure = "PurchasingUnavailable";
    Store::CofferoInstance context;
    context.Initialize();
    pump_.Seconds(2);
    EXPECT_FALSE(Coffero::IsInitialized());
    // The wallet works without a store: 20 of the starting 120 coins are spent, and the price text
    // comes from the catalogue.
    EXPECT_TRUE(Wallet::Use("coin", 20, "place"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 100);
    EXPECT_EQ(context.GetShopItemByID("coinpack")->GetPriceString(), "$ 0.99");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST_F(PurchaseFlowTest, TheObsoleteRestoreQuestionAnswersCancelledOneFrameLaterOrRestores) {
    // Records each alert instead of showing it, so the test can press a button by calling the
    // stored callback.
    auto native = std::make_shared<platform_testing::ScriptedNative>();
    TivraPlatform::NativeInterface::SetImplementation(native);
    HoldStore(2, "GooglePlay");
    ASSERT_TRUE(InitializeNow().ok);
    std::vector<Store::RestoreOutput> answers;
    Store::StoreService::ProcessRestoreAllPurchasesDetail(
        [&](Store::RestoreOutput o) { answers.push_back(o); });
    ASSERT_EQ(native->alerts.size(), 1u);
    EXPECT_EQ(native->alerts[0].title, "restore");
    EXPECT_EQ(native->alerts[0].positive, "ok");
    EXPECT_EQ(native->alerts[0].negative, "cancel");
    native->alerts[0].callback(false);
    // The answer must not arrive from inside the alert's callback, so nothing has been received
    // until frames run.
    EXPECT_TRUE(answers.empty()) << "one frame later";
    pump_.Frames(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].reason, Reason::UserCancelled);
    // Only a completed restore leaves the restored mark; the accepted one below sets it to 1.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(Store::StoreService::RestoredKey));

    Store::StoreService::ProcessRestoreAllPurchasesDetail(
        [&](Store::RestoreOutput o) { answers.push_back(o); });
    ASSERT_EQ(native->alerts.size(), 2u);
    // Alerts accumulate in the scripted native, so the second question is at index 1.
    native->alerts[1].callback(true);
    ASSERT_TRUE(pump_.Until([&] { return answers.size() == 2; }, 300));
    EXPECT_TRUE(answers[1].ok);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Store::StoreService::RestoredKey), 1);

    // The purchase convenience grants and saves itself.
    const std::optional<Store::ShopItem> gems = Store::CofferoInstance::Instance().GetShopItemByID("gems");
    std::vector<PurchaseOutput> bought;
    // The item is passed by pointer and the purchase runs over later frames, so the optional that
    // owns it stays in scope until the test ends.
    EXPECT_EQ(Store::StoreService::ProcessBuyItem(&*gems, [&](PurchaseOutput o) { bought.push_back(o); }),
              TivraModule::TivraConstants::Success);
    ASSERT_TRUE(pump_.Until([&] { return !bought.empty(); }, 300));
    EXPECT_TRUE(bought[0].ok);
    // The 3 gems were paid by ProcessBuyItem itself, so a caller must not grant them again.
    EXPECT_EQ(Wallet::GetItemCount("gem"), 8);
    EXPECT_EQ(Store::StoreService::ProcessBuyItem(nullptr, nullptr), TivraModule::TivraConstants::Fail);
    // The native implementation is shared by the whole process, so the scripted one is taken out
    // before other tests run.
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}
#pragma GCC diagnostic pop

}  // namespace
