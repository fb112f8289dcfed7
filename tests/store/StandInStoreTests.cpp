// The purchasing stand-in itself: pending purchases delivered again after a restart until
// confirmed, restores of owned products, scripted failures, and the desktop test store's
// dialog answered by its Buy and Cancel buttons.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "screens/kit/ScreenKit.h"
#include "sdk/iap/Purchasing.h"
#include "sdk/iap/StandInStore.h"
#include "sdk/iap/TestStoreDialog.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/SpawnedHelper.h"

namespace {

using Purchasing::PurchaseProcessingResult;
using Purchasing::StandInStore;

// Writes each callback as one line of text into journal, so a test can compare the whole order of
// events at once. The controller and extensions pointers stay null until OnInitialized, which the
// fixture uses as its sign that the start has succeeded.
struct Listener final : Purchasing::IStoreListener {
    Purchasing::IStoreController* controller = nullptr;
    Purchasing::IExtensionProvider* extensions = nullptr;
    // What ProcessPurchase replies. With the default Pending a purchase stays open until
    // ConfirmPendingPurchase; a test sets Complete to finish it on delivery.
    PurchaseProcessingResult answer = PurchaseProcessingResult::Pending;
    std::vector<std::string> journal;
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason) override {
        journal.push_back("init failed " + Purchasing::ToString(reason));
    }
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason,
                            const std::string& message) override {
        journal.push_back("init failed " + Purchasing::ToString(reason) + " " + message);
    }
    PurchaseProcessingResult ProcessPurchase(const Purchasing::PurchaseEventArgs& args) override {
        journal.push_back("purchased " + args.purchasedProduct->definition.id + " " +
                          args.purchasedProduct->transactionID);
        return answer;
    }
    void OnPurchaseFailed(Purchasing::Product* product, Purchasing::PurchaseFailureReason reason) override {
        // The product may be null, and the entry then reads "failed null" followed by the reason.
        journal.push_back("failed " + (product ? product->definition.id : std::string("null")) + " " +
                          Purchasing::ToString(reason));
    }
    void OnInitialized(Purchasing::IStoreController* c, Purchasing::IExtensionProvider* e) override {
        controller = c;
        extensions = e;
        journal.push_back("initialized");
    }
};

class StandInStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Memory is reset and the state file removed before Configure, so neither an earlier
        // test's settings nor its purchases reach this one.
        StandInStore::ResetForTests();
        std::error_code ec;
        // The error_code overload keeps a missing file, the usual case here, from throwing.
        std::filesystem::remove(StandInStore::StateFile(), ec);
        Configure();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(StandInStore::StateFile(), ec);
    }
    // Has to follow every ResetForTests, which drops the scripted outcome and the price entry
    // along with the rest.
    static void Configure() {
        auto& settings = StandInStore::Settings();
        settings.purchaseOutcome = "success";
        settings.products["p.coins"] = {"$0.99", "USD", 0.99, "1,000 Coins"};
    }
    // Registers one product of each type, since consumables, non-consumables and subscriptions
    // differ in what stays owned. It pumps frames until the controller arrives, so a scripted
    // initialisation failure makes the assertion fail after 120 frames.
    void Start() {
        listener = std::make_shared<Listener>();
        auto builder =
            Purchasing::ConfigurationBuilder::Instance(Purchasing::StandardPurchasingModule::Instance());
        builder.AddProduct("coins", Purchasing::ProductType::Consumable, {{"", "p.coins"}});
        builder.AddProduct("noads", Purchasing::ProductType::NonConsumable, {{"", "p.noads"}});
        builder.AddProduct("vip", Purchasing::ProductType::Subscription, {{"", "p.vip"}});
        Purchasing::Store::Initialize(listener, builder);
        ASSERT_TRUE(fixture.pump().Until([&] { return listener->controller != nullptr; }, 120));
    }
    // A restart: the stand-in forgets everything but its file.
    void Restart() {
        StandInStore::ResetForTests();
        Configure();
        Start();
    }
    Purchasing::Product* Product(const char* id) { return listener->controller->products().WithID(id); }
    // Waits for the journal to grow by any entry, so it returns after a failure as well as a
    // delivery. The caller then looks at the last entry to tell which it was.
    void Buy(const char* id) {
        const std::size_t before = listener->journal.size();
        listener->controller->InitiatePurchase(Product(id));
        ASSERT_TRUE(fixture.pump().Until([&] { return listener->journal.size() > before; }, 120));
    }

    testing_support::ScreenFixture fixture{720, 1280};
    std::shared_ptr<Listener> listener;
};

TEST_F(StandInStoreTest, AnUnconfirmedPurchaseIsDeliveredAgainAfterAKilledRunAndAConfirmedOneIsNot) {
    struct Case {
        const char* mode;
        bool deliveredAgain;
    };
    for (const Case& c : std::vector<Case>{{"pending", true}, {"confirm", false}}) {
        SCOPED_TRACE(c.mode);
        std::error_code ec;
        // The second case must not find what the first one left in the file.
        std::filesystem::remove(StandInStore::StateFile(), ec);
        std::string out;
        {
            // The purchase is made in another process, so the state file is all that can carry it
            // over to this one.
            testing_support::SpawnedHelper helper(IAP_STANDIN_HELPER, c.mode);
            ASSERT_TRUE(helper.Started());
            out = helper.WaitForReady();
            ASSERT_NE(out.find("ready"), std::string::npos) << out;
            const int status = helper.Kill();
            // Death by SIGKILL shows that the helper was still waiting; had it given up, it would
            // have exited with a code of its own.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        // Cuts out the text between "ready " and the line end. For "ready standin-1" the word
        // starts at 0 and the newline is at 15, so the cut starts at 6 and takes 15 - 0 - 6 = 9
        // characters.
        const std::string transaction =
            out.substr(out.find("ready ") + 6, out.find('\n') - out.find("ready ") - 6);
        Restart();
        // Start returns once the controller is there. These frames leave time for a delivery to
        // follow, and for a wrong one to show in the confirmed case.
        fixture.pump().Frames(3);
        std::vector<std::string> expected = {"initialized"};
        if (c.deliveredAgain) expected.push_back("purchased coins " + transaction);
        EXPECT_EQ(listener->journal, expected);
        if (c.deliveredAgain) {
            // The new listener answered Pending again, so the purchase is still open until this
            // call.
            listener->controller->ConfirmPendingPurchase(Product("coins"));
            EXPECT_TRUE(StandInStore::PendingTransactions().empty());
            Restart();
            fixture.pump().Frames(3);
            EXPECT_EQ(listener->journal, (std::vector<std::string>{"initialized"})) << "confirmed now";
        }
    }
}

TEST_F(StandInStoreTest, PurchasesCompleteOrStayPendingAndRestoresDeliverOwnedProducts) {
    Start();
    // Set after Start, because Start replaces the listener and its answer.
    listener->answer = PurchaseProcessingResult::Complete;
    Buy("coins");
    Buy("noads");
    Buy("vip");
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
    EXPECT_EQ(StandInStore::OwnedProducts(), (std::vector<std::string>{"noads", "vip"}))
        << "consumables are used up";
    // A non-consumable already owned is refused, and the refusal arrives as a failure entry, which
    // is enough to end Buy's wait.
    Buy("noads");
    EXPECT_EQ(listener->journal.back(), "failed noads DuplicateTransaction");
    EXPECT_TRUE(Product("vip")->hasReceipt());
    auto info = Purchasing::SubscriptionManager(*Product("vip"), std::nullopt).getSubscriptionInfo();
    EXPECT_EQ(info.isExpired(), Purchasing::Result::False);
    // A new subscription runs for 30 days, 2,592,000 seconds; the tolerance of 5 covers time
    // passing during the test.
    EXPECT_NEAR(info.getRemainingTime(), 30 * 86400.0, 5);

    Restart();
    EXPECT_TRUE(Product("noads")->hasReceipt()) << "owned from the last run";
    EXPECT_FALSE(Product("coins")->hasReceipt());
    bool finished = false;
    bool success = false;
    // The callback writes to locals by reference, so the test waits for finished before it reads
    // success.
    listener->extensions->googlePlay()->RestoreTransactions([&](bool ok, const std::string&) {
        finished = true;
        success = ok;
    });
    ASSERT_TRUE(fixture.pump().Until([&] { return finished; }, 120));
    EXPECT_TRUE(success);
    // Restored products keep the transactions of their first purchase. The coins took standin-1
    // and are absent, as a consumable is not owned; noads and vip were bought next and carry 2 and
    // 3.
    EXPECT_EQ(listener->journal, (std::vector<std::string>{"initialized", "purchased noads standin-2",
                                                           "purchased vip standin-3"}));
    StandInStore::Settings().restoreSucceeds = false;
    // Without clearing the flag the next wait would end at once on the earlier answer.
    finished = false;
    listener->extensions->apple()->RestoreTransactions([&](bool ok, const std::string&) {
        finished = true;
        success = ok;
    });
    ASSERT_TRUE(fixture.pump().Until([&] { return finished; }, 120));
    EXPECT_FALSE(success);
}

TEST_F(StandInStoreTest, ScriptedFailuresAnswerTheirReasonAndLeaveAHistory) {
    StandInStore::Settings().initFailure = "AppNotKnown";
    StandInStore::Settings().initFailureMessage = "unknown app";
    listener = std::make_shared<Listener>();
    // Store::Initialize is called directly because Start insists on a controller, which never
    // comes here.
    Purchasing::Store::Initialize(listener, Purchasing::ConfigurationBuilder{});
    // A fixed number of frames, rather than a wait for the first entry, lets a second unwanted
    // entry show up too.
    fixture.pump().Frames(20);
    EXPECT_EQ(listener->journal, (std::vector<std::string>{"init failed AppNotKnown unknown app"}));
    // The scripted failure has to go before Start, or its wait for the controller would run out.
    StandInStore::Settings().initFailure.reset();
    Start();
    StandInStore::Settings().purchaseOutcome = "PaymentDeclined";
    Buy("coins");
    EXPECT_EQ(listener->journal.back(), "failed coins PaymentDeclined");
    auto* history = listener->extensions->transactionHistory();
    // The store's own code is the scripted reason behind a STANDIN_ prefix, while the description
    // carries the reason as an enum value.
    EXPECT_EQ(history->GetLastStoreSpecificPurchaseErrorCode(), "STANDIN_PaymentDeclined");
    EXPECT_EQ(history->GetLastPurchaseFailureDescription()->reason,
              Purchasing::PurchaseFailureReason::PaymentDeclined);
    EXPECT_TRUE(StandInStore::PendingTransactions().empty());
}

TEST_F(StandInStoreTest, TheDesktopTestStoreAsksWithItsDialog) {
    Screens::Kit::ScreenKit::Register();
    StandInStore::Settings().purchaseOutcome = "dialog";
    // Must follow the outcome setting of "dialog"; with "success" from Configure the purchase
    // would need no answer.
    Start();
    // The scope is a lookup and not a pointer, since no dialog exists yet and the first one is
    // gone before the second opens.
    fixture.pump().SetControlScope(
        [] { return engine::GameObject::Find(Purchasing::TestStoreDialog::RootName); });
    struct Case {
        const char* button;
        const char* answer;
    };
    // Cancel runs first, so the purchase that follows still gets standin-1: a cancelled one uses
    // up no transaction number.
    for (const Case& c :
         std::vector<Case>{{Purchasing::TestStoreDialog::CancelPath, "failed coins UserCancelled"},
                           {Purchasing::TestStoreDialog::BuyPath, "purchased coins standin-1"}}) {
        SCOPED_TRACE(c.button);
        const std::size_t before = listener->journal.size();
        listener->controller->InitiatePurchase(Product("coins"));
        ASSERT_TRUE(fixture.pump().Until(
            [] { return engine::GameObject::Find(Purchasing::TestStoreDialog::RootName) != nullptr; }, 60));
        engine::GameObject* dialog = engine::GameObject::Find(Purchasing::TestStoreDialog::RootName);
        auto* question = dialog->transform()->Find(Purchasing::TestStoreDialog::QuestionPath)->gameObject();
        // The question is put together from the title and price text that Configure entered for
        // p.coins.
        EXPECT_EQ(question->GetComponent<engine::Text>()->text(), "Buy 1,000 Coins for $0.99?");
        fixture.pump().Frames(20);
        EXPECT_EQ(listener->journal.size(), before) << "waits for the player";
        ASSERT_TRUE(fixture.input().Tap(c.button));
        ASSERT_TRUE(fixture.pump().Until([&] { return listener->journal.size() > before; }, 30));
        EXPECT_EQ(listener->journal.back(), c.answer);
        // Closing may take a frame to show, so the lookup for the root waits for two.
        fixture.pump().Frames(2);
        EXPECT_EQ(engine::GameObject::Find(Purchasing::TestStoreDialog::RootName), nullptr) << "closed";
    }
    EXPECT_EQ(StandInStore::DialogsShown(), 2);
}

}  // namespace
