// The director's purchase, restore and gift-inbox step, headless on a fake clock: the store,
// the account and the inbox answer from scripts, the device's alerts and "CommonPopup" are
// recorders, and the wallet writes every grant and save into one journal.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "backend/VarnokHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Startup.h"
#include "engine/core/Template.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "flow/facades/Director.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/NativeInterfaceBase.h"
#include "screens/CommonPopupTexts.h"
#include "store/Coffero.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/YulenHelper.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using Flow::Director;
using Store::DefaultReceiveItemsResult;
using Store::ItemInfo;
using Store::Reason;
using TivraModule::TivraConstants;

// The device's alerts, answered by the test.
class RecordingNative final : public TivraPlatform::NativeInterfaceBase {
  public:
    // The callback is kept with the texts, so an alert stays open until a test calls it. That lets
    // a test look at the lock, the journal or the analytics while the player has not yet answered.
    struct Alert {
        std::string kind, title, message, positive, negative;
        AlertCallback callback;
    };
    std::vector<Alert> alerts;

    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positive, const std::string& negative,
                             AlertCallback callback) override {
        alerts.push_back({"SystemAlert", title, message, positive, negative, std::move(callback)});
        // Success means that the alert was put up. The answer comes later through the stored
        // callback.
        return TivraConstants::Success;
    }
    using NativeInterfaceBase::ShowAlert;
    std::int32_t ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                           AlertCallback callback) override {
        // This form has no negative button, so the field is filled with an empty text. A
        // one-button SystemAlert can look the same, and kind tells the two apart.
        alerts.push_back({"ShowAlert", title, message, positive, "", std::move(callback)});
        return TivraConstants::Success;
    }
};

// "CommonPopup" as a recorder of what it was opened with.
class CommonPopupRecorder : public Navlor::PopupHandler {
  public:
    // The popup is built from a template by its registered name, so a test has no pointer to it.
    // The list is static for that reason and outlives each popup and each test, which is why SetUp
    // clears it.
    static std::vector<Screens::CommonPopupTexts>& Opened() {
        static std::vector<Screens::CommonPopupTexts> opened;
        return opened;
    }
    void OnWillEnter(const std::any& param) override {
        const auto* texts = std::any_cast<Screens::CommonPopupTexts>(&param);
        // A parameter of another type is recorded under a marker title, so the test fails on a
        // readable comparison instead of an exception inside the popup.
        Opened().push_back(texts != nullptr ? *texts : Screens::CommonPopupTexts("(not texts)", "", ""));
    }
};

// Every grant and save, in order, over an in-memory wallet.
class JournalWallet final : public Store::IWalletPort {
  public:
    std::vector<std::string> journal;
    std::int64_t GetItemCount(const std::string& id) override { return inner_.GetItemCount(id); }
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
        // The line is written before the wallet is asked, so it records the attempt whatever the
        // wallet answers. A grant of 500 coins from a purchase reads "Gain coin 500 iap".
        journal.push_back("Gain " + id + " " + std::to_string(count) + " " + where);
        return inner_.Gain(id, count, where);
    }
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override {
        return inner_.Use(id, count, where);
    }
    bool Save(bool ignorePrefsSave) override {
        // Saves are noted but not passed on to the in-memory wallet. Their place among the Gain
        // lines shows whether each grant or the whole batch was saved.
        journal.push_back(ignorePrefsSave ? "Save true" : "Save false");
        return true;
    }

  private:
    Store::MemoryWallet inner_;
};

// The id is what callers pass to Director::Purchase, while the product id is what the store port
// receives. Each reward is a wallet item id with its count.
Store::ShopItem Bundle(std::string id, std::string productId, std::vector<Store::ShopItem::Package> rewards) {
    Store::ShopItem item;
    item.id = std::move(id);
    item.productId = std::move(productId);
    item.rewards = std::move(rewards);
    return item;
}

class DirectorStoreTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        Navlor::NavigationModule::Install();
        // The reset has to come before the wallet port and the catalogue are installed, because it
        // resets the classes that hold them.
        ResetStores();
        // Tests run as if online unless they override this, since an offline purchase or restore
        // ends before the store is called.
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        native_ = std::make_shared<RecordingNative>();
        TivraPlatform::NativeInterface::SetImplementation(native_);
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        wallet_ = std::make_shared<JournalWallet>();
        Store::Wallet::SetPort(wallet_);
        InstallCatalogue();
        // The component type is registered under the name that the template's JSON uses, so
        // opening "CommonPopup" creates the recorder.
        engine::TemplateRegistry::RegisterComponent<CommonPopupRecorder>("CommonPopupRecorder");
        engine::TemplateRegistry::RegisterTemplate("CommonPopup", R"({"name": "CommonPopup",
            "transform": {"type": "RectTransform"},
            "components": [{"type": "Canvas"}, {"type": "CommonPopupRecorder"}]})");
        CommonPopupRecorder::Opened().clear();
    }
    void TearDown() override {
        // The store classes keep static state, so it is dropped here before the base class takes
        // its own down. No port capturing this fixture should stay installed after the test.
        ResetStores();
        PlatformTest::TearDown();
    }
    static void InstallCatalogue() {
        // The loader builds a fresh catalogue on each call. The first three bundles serve the
        // purchase tests, and coins_pack is the one a gift of type "shop" refers to: 100 coins per
        // piece.
        Store::CofferoScriptable::SetLoader([](const std::string&) {
            auto catalogue = std::make_shared<Store::CofferoScriptable>();
            catalogue->shopItems = {
                Bundle("adfree", "com.korvane.hexmerge.adfree", {{"adfree", 1}, {"coin", 500}}),
                Bundle("coins_1000", "com.korvane.hexmerge.coins1000", {{"coin", 1000}}),
                Bundle("starter", "com.korvane.hexmerge.starter",
                       {{"coin", 300}, {"hammer", 2}, {"undo", 3}}),
                Bundle("coins_pack", "com.korvane.hexmerge.coinspack", {{"coin", 100}}),
            };
            return catalogue;
        });
    }
    static void ResetStores() {
        Store::Coffero::ResetForTests();
        Store::CofferoScriptable::ResetForTests();
        Store::Wallet::ResetForTests();
        Store::YulenHelper::ResetForTests();
        Backend::VarnokHelper::ResetForTests();
    }

    template <typename T>
    bool Finish(const engine::Task<T>& task, int maxFrames = 120) {
        return platform_testing::FinishTask(pump_, task, maxFrames);
    }
    // A text counts as logged when it is found either among the log lines or in what was
    // forwarded, so a test does not depend on which of the two paths it took.
    bool Logged(const std::string& text) const { return !LinesWith(text).empty() || ForwardedContains(text); }
    bool CriticalFailToBuy() const {
        const std::vector<std::optional<std::string>> line = {"purchase", "Director", "Purchase",
                                                              "Fail to Buy"};
        // All four fields have to match as a whole line. A call with the same text but another
        // category or method does not count.
        for (const auto& call : sandbox_.sender->Calls())
            if (call == line) return true;
        return false;
    }
    // The store answers `output` for every purchase and notes the product ids asked for.
    void ScriptPurchase(Store::PurchaseOutput output) {
        // The output is captured by value and copied for each answer, so one script serves any
        // number of purchases. The product ids pile up in products_, and a test that loops has to
        // clear them.
        Store::Coffero::SetPurchasePort([this, output](const std::string& productId) {
            products_.push_back(productId);
            return engine::Task<Store::PurchaseOutput>::FromResult(Store::PurchaseOutput(output));
        });
    }
    static Store::PurchaseOutput Outcome(bool ok, Reason reason) {
        Store::PurchaseOutput output;
        output.ok = ok;
        output.reason = reason;
        return output;
    }

    std::shared_ptr<RecordingNative> native_;
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
    std::shared_ptr<JournalWallet> wallet_;
    std::vector<std::string> products_;
};

// --- purchase and restore ---------------------------------------------------------------------

TEST_F(DirectorStoreTest, PurchaseOutcomesByBundleAndStoreAnswer) {
    // One purchase: what the store answers, what the caller is told, the exact wallet journal, and
    // whether the age notice is shown.
    struct Case {
        const char* name;
        const char* bundle;
        Store::PurchaseOutput store;
        bool success;
        std::vector<std::string> journal;
        bool notice;
    };
    // The same DuplicateTransaction answer has two outcomes. For "adfree" it counts as success and
    // grants the whole bundle again, 1 adfree and 500 coins, while for "coins_1000" it is a
    // refusal that grants nothing. Purchased rewards are saved one by one, so "starter" with three
    // rewards gives three Gain and Save pairs.
    const std::vector<Case> cases = {
        {"the ad-free bundle again",
         "adfree",
         Outcome(false, Reason::DuplicateTransaction),
         true,
         {"Gain adfree 1 iap", "Save false", "Gain coin 500 iap", "Save false"},
         false},
        {"a duplicate on another bundle",
         "coins_1000",
         Outcome(false, Reason::DuplicateTransaction),
         false,
         {},
         false},
        {"several rewards, in catalogue order, each saved",
         "starter",
         Outcome(true, Reason::None),
         true,
         {"Gain coin 300 iap", "Save false", "Gain hammer 2 iap", "Save false", "Gain undo 3 iap",
          "Save false"},
         false},
        {"another refusal", "starter", Outcome(false, Reason::PaymentDeclined), false, {}, false},
        {"a minor in Brazil", "coins_1000", Outcome(false, Reason::AgeRestricted), false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders are shared by all cases, and the checks below compare whole lists, so each
        // case has to start with empty ones.
        wallet_->journal.clear();
        native_->alerts.clear();
        recorder_->events.clear();
        products_.clear();
        ScriptPurchase(c.store);
        std::vector<bool> answers;
        engine::Task<void> purchase = Director::Purchase(c.bundle, [&](bool ok) { answers.push_back(ok); });
        ASSERT_TRUE(Finish(purchase));
        // Comparing the whole vector checks the value and also that the caller was answered
        // exactly once.
        EXPECT_EQ(answers, std::vector<bool>{c.success});
        EXPECT_EQ(wallet_->journal, c.journal);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        ASSERT_EQ(products_.size(), 1u);
        Store::ShopItem bundle = *Store::CofferoInstance::Instance().GetShopItemByID(c.bundle);
        // The caller gave the bundle id. The store has to be asked with the catalogue's product id
        // instead, such as "com.korvane.hexmerge.coins1000" for "coins_1000".
        EXPECT_EQ(products_[0], bundle.GetProductID());
        // A refusal while online opens no popup of the game's own. What remains is the answer to
        // the caller and, for a minor, the device's notice.
        EXPECT_TRUE(CommonPopupRecorder::Opened().empty());
        if (!c.notice) {
            EXPECT_TRUE(native_->alerts.empty());
            continue;
        }
        ASSERT_EQ(native_->alerts.size(), 1u);
        const RecordingNative::Alert& alert = native_->alerts[0];
        EXPECT_EQ(alert.kind, "ShowAlert");
        EXPECT_EQ(alert.title, "Aviso: Lei nº 15.211/2025");
        EXPECT_EQ(
            alert.message,
            "Em conformidade com a Lei nº 15.211/2025, as compras no jogo estão desativadas para menores "
            "de 18 anos no Brasil. Priorizamos sua proteção e o seu melhor interesse.");
        EXPECT_EQ(alert.positive, "Entendi");
        EXPECT_TRUE(recorder_->events.empty()) << "only once the notice is closed";
        // The purchase task had already finished with the notice still open, so closing the notice
        // is what sends the event, outside the purchase itself.
        alert.callback(true);
        ASSERT_EQ(recorder_->events.size(), 1u);
        EXPECT_EQ(recorder_->events[0].name, "ecaconfirm");
        EXPECT_TRUE(recorder_->events[0].values.empty());
    }
    // A refusal the store reports is an ordinary outcome. The critical "Fail to Buy" line is kept
    // for a store call that throws.
    EXPECT_FALSE(CriticalFailToBuy());
}

TEST_F(DirectorStoreTest, TheStoreCallRunsBehindTheCurtainWithLoadingAndTheSpinner) {
    struct Seen {
        bool locked = false, spinner = false;
        float curtainAlpha = 0;
        std::string text;
    };
    // Takes one snapshot of what the player sees. The lock is read before the early return, so it
    // is valid even when the indicator is missing or hidden, and the other fields then keep their
    // defaults.
    auto look = [] {
        Seen seen;
        seen.locked = Navlor::ScreenLock::IsLock();
        Navlor::IndicatorWithMessage* indicator = Navlor::IndicatorWithMessage::instance();
        if (indicator == nullptr || !indicator->gameObject()->activeSelf()) return seen;
        seen.curtainAlpha = indicator->curtain()->color().a;
        seen.text = indicator->message()->text();
        seen.spinner = indicator->indicator()->activeSelf();
        return seen;
    };
    auto expectBusy = [&](const Seen& seen) {
        EXPECT_TRUE(seen.locked);
        EXPECT_FLOAT_EQ(seen.curtainAlpha, Navlor::IndicatorWithMessage::kCurtainAlpha);
        EXPECT_EQ(seen.text, "Loading...");
        EXPECT_TRUE(seen.spinner);
    };

    engine::TaskCompletionSource<Store::PurchaseOutput> bought;
    // The store hands out a task that stays pending until the test sets its result. This freezes
    // the purchase in the middle of the store call, where the busy screen can be examined.
    Store::Coffero::SetPurchasePort([&](const std::string&) { return bought.Task(); });
    std::vector<bool> answers;
    engine::Task<void> purchase = Director::Purchase("coins_1000", [&](bool ok) { answers.push_back(ok); });
    // A few frames let the purchase reach the store and the indicator appear. The assertion after
    // it makes sure that the step is still waiting, otherwise the busy checks would prove nothing.
    pump_.Frames(5);
    ASSERT_FALSE(purchase.IsCompleted());
    {
        SCOPED_TRACE("purchase");
        expectBusy(look());
    }
    // While the store has not answered, the caller is told nothing and no reward is granted.
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(wallet_->journal.empty());
    bought.SetResult(Outcome(true, Reason::None));
    ASSERT_TRUE(Finish(purchase));
    // The lock is gone once the purchase task ends.
    EXPECT_FALSE(look().locked);
    EXPECT_EQ(answers, std::vector<bool>{true});

    engine::TaskCompletionSource<Store::RestoreOutput> restored;
    // The restore is held open the same way, and its action must not run before the store has
    // answered.
    Store::Coffero::SetRestorePort([&] { return restored.Task(); });
    int actions = 0;
    engine::Task<std::int32_t> restore = Director::Restore([&] { ++actions; });
    pump_.Frames(5);
    ASSERT_FALSE(restore.IsCompleted());
    {
        SCOPED_TRACE("restore");
        expectBusy(look());
    }
    EXPECT_EQ(actions, 0);
    // The restore's outcome changes nothing: a failed one still ends the same way.
    Store::RestoreOutput failed;
    failed.reason = Reason::FailRestoreTransactions;
    restored.SetResult(failed);
    ASSERT_TRUE(Finish(restore));
    // A failure the store reports still gives Success and runs the action once. An exception from
    // the restore port gives Fail instead.
    EXPECT_EQ(restore.Result(), TivraConstants::Success);
    EXPECT_FALSE(look().locked);
    EXPECT_EQ(actions, 1);
}

TEST_F(DirectorStoreTest, OfflineBothShowTheLostConnectionPopupWithoutAStoreCall) {
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    // One counter serves both ports, so a single check at the end covers the purchase and the
    // restore.
    int storeCalls = 0;
    Store::Coffero::SetPurchasePort([&](const std::string&) {
        ++storeCalls;
        return engine::Task<Store::PurchaseOutput>::FromResult(Outcome(true, Reason::None));
    });
    Store::Coffero::SetRestorePort([&] {
        ++storeCalls;
        return engine::Task<Store::RestoreOutput>::FromResult(Store::RestoreOutput{});
    });
    const Screens::CommonPopupTexts lost("Try Again", "We have lost connection.\nPlease try again.", "OK");

    std::vector<bool> answers;
    engine::Task<void> purchase = Director::Purchase("starter", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(Finish(purchase));
    // The popup is awaited apart from the task, because the purchase may end before the popup has
    // finished opening.
    ASSERT_TRUE(pump_.Until([] { return !CommonPopupRecorder::Opened().empty(); }, 60));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(CommonPopupRecorder::Opened(), std::vector<Screens::CommonPopupTexts>{lost});
    // The first popup is closed before the restore starts, but its record stays in the list. The
    // restore's popup is therefore recognised by the size reaching 2 and is read from the back.
    Navlor::PopupManager::CloseAllImmediate();

    int actions = 0;
    engine::Task<std::int32_t> restore = Director::Restore([&] { ++actions; });
    ASSERT_TRUE(Finish(restore));
    // Being offline is reported as Success, so the result alone does not tell a caller that
    // nothing was restored. The action that was not run does.
    EXPECT_EQ(restore.Result(), TivraConstants::Success);
    ASSERT_TRUE(pump_.Until([] { return CommonPopupRecorder::Opened().size() == 2; }, 60));
    EXPECT_EQ(CommonPopupRecorder::Opened().back(), lost);
    // Extra frames give a late callback the chance to show itself before the count is checked.
    pump_.Frames(3);
    EXPECT_EQ(actions, 0) << "an offline restore does not call back";
    EXPECT_EQ(storeCalls, 0);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(wallet_->journal.empty());
}

TEST_F(DirectorStoreTest, AnUnknownBundleIsRefusedBeforeTheLockAndAFailureAfterItIsReleased) {
    std::vector<bool> lockedAtStore;
    int storeCalls = 0;
    Store::Coffero::SetPurchasePort([&](const std::string&) {
        ++storeCalls;
        // The lock is noted from inside the store call, the moment at which it must be held.
        // Checking after the purchase could not show that it was ever taken.
        lockedAtStore.push_back(Navlor::ScreenLock::IsLock());
        return engine::Task<Store::PurchaseOutput>::FromException(
            std::make_exception_ptr(std::runtime_error("the store connection broke")));
    });

    std::vector<bool> answers;
    engine::Task<void> unknown =
        Director::Purchase("no_such_bundle", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(Finish(unknown));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(storeCalls, 0);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(Logged("no_such_bundle"));
    // This has to be checked before the broken purchase below, which does send the critical line.
    EXPECT_FALSE(CriticalFailToBuy()) << "refused, not failed";

    answers.clear();
    // A known bundle gets as far as the store, whose task then fails. The exception does not leave
    // the purchase: it is logged and reported as critical, the caller hears false once, and the
    // lock is released.
    engine::Task<void> broken = Director::Purchase("starter", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(Finish(broken));
    EXPECT_EQ(lockedAtStore, std::vector<bool>{true});
    EXPECT_EQ(answers, std::vector<bool>{false}) << "answered once";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(Logged("the store connection broke"));
    EXPECT_TRUE(CriticalFailToBuy());
    EXPECT_TRUE(wallet_->journal.empty());

    // A caller that fails on its answer is not answered a second time.
    ScriptPurchase(Outcome(true, Reason::None));
    int calls = 0;
    // The callback counts first and then throws. A count of 1 shows that the director's handling
    // of the exception does not call it again with false, and the task still ends with the lock
    // released.
    engine::Task<void> throwing = Director::Purchase("coins_1000", [&](bool) {
        ++calls;
        throw std::runtime_error("the caller failed");
    });
    ASSERT_TRUE(Finish(throwing));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    Store::Coffero::SetRestorePort([] {
        return engine::Task<Store::RestoreOutput>::FromException(
            std::make_exception_ptr(std::runtime_error("the restore broke")));
    });
    int actions = 0;
    engine::Task<std::int32_t> restore = Director::Restore([&] { ++actions; });
    ASSERT_TRUE(Finish(restore));
    // An exception gives Fail, unlike a restore that ends with a failure reason, and the lock is
    // released in both cases.
    EXPECT_EQ(restore.Result(), TivraConstants::Fail);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(Logged("the restore broke"));
}

// --- the gift inbox ---------------------------------------------------------------------------

ItemInfo Notice(std::string id, std::string title, std::string message) {
    ItemInfo item;
    item._id = std::move(id);
    item.type = "inventory";
    item.itemId = "notification";
    item.itemName = "notice";
    item.inGameNotiTitle = std::move(title);
    item.inGameNotiMsg = std::move(message);
    return item;
}

// For type "shop" the item id names a catalogue bundle and the count says how many of it to pay.
// For type "inventory" it is the wallet item itself. Title and message are empty unless a test
// needs them in the alert.
ItemInfo Reward(std::string id, std::string type, std::string itemId, std::string name, std::int32_t count,
                std::string title = "", std::string message = "") {
    ItemInfo item;
    item._id = std::move(id);
    item.type = std::move(type);
    item.itemId = std::move(itemId);
    item.itemName = std::move(name);
    item.itemCount = count;
    item.inGameNotiTitle = std::move(title);
    item.inGameNotiMsg = std::move(message);
    return item;
}

// Adds a scripted account and inbox to the store fixture. Script sets the answers, and Run starts
// the step and presses the alerts' buttons in order. The claims and the lock state at each alert
// are collected for the checks.
class GiftInboxTest : public DirectorStoreTest {
  protected:
    // The account's readiness, the inbox's entries (none: the request failed) and the claims'
    // answer, each call noted.
    void Script(bool ready, std::optional<Store::YulenHelper::Items> items, bool claimOk = true) {
        Backend::VarnokHelper::SetReadyPort([this, ready] {
            ++readyCalls_;
            return engine::Task<bool>::FromResult(bool(ready));
        });
        Store::YulenHelper::SetLoadPort([this, items] {
            // Counting the loads lets a test show that the inbox was not even asked. The entries
            // are copied for each answer, so the script can be used again.
            ++loadCalls_;
            return engine::Task<std::optional<Store::YulenHelper::Items>>::FromResult(
                std::optional<Store::YulenHelper::Items>(items));
        });
        Store::YulenHelper::SetReceivePort([this, claimOk](const Store::YulenHelper::Items& claimed) {
            std::vector<std::string> ids;
            for (const ItemInfo& item : claimed) ids.push_back(item._id);
            // One entry is added per request, holding the ids claimed together. Two notices
            // claimed apart give {{"n1"}, {"n3"}}, while a batch of gifts gives {{"r1", "r2",
            // "r3"}}.
            claims_.push_back(ids);
            return engine::Task<bool>::FromResult(bool(claimOk));
        });
    }
    // Waits for the next alert, notes whether the screen was locked, answers it.
    bool Answer(bool positive) {
        // Alerts are answered in the order they came, with answered_ as the index of the next one.
        // After one answer it is 1, and the wait lasts until a second alert exists or 60 frames
        // have passed.
        const std::size_t next = answered_;
        if (!pump_.Until([&] { return native_->alerts.size() > next; }, 60)) return false;
        lockedAtAlerts_.push_back(Navlor::ScreenLock::IsLock());
        ++answered_;
        native_->alerts[next].callback(positive);
        return true;
    }
    // Takes one answer per expected alert, true for the button and false for a dismissal. The
    // alert count is compared with the whole recorder, so a test that calls this in a loop has to
    // clear the alerts and answered_ together.
    DefaultReceiveItemsResult Run(const std::vector<bool>& answers) {
        engine::Task<DefaultReceiveItemsResult> step = Director::ShowCustomReceiveItemsPopup();
        for (bool answer : answers) EXPECT_TRUE(Answer(answer));
        EXPECT_TRUE(Finish(step));
        EXPECT_EQ(native_->alerts.size(), answers.size()) << "no alert left unanswered";
        // The result of an unfinished step is not read. The value returned in its place is one
        // that no test here expects, so a stuck step also shows up as a wrong result.
        return step.IsCompleted() ? step.Result() : DefaultReceiveItemsResult::PlatformInitFail;
    }

    int readyCalls_ = 0;
    int loadCalls_ = 0;
    std::vector<std::vector<std::string>> claims_;
    std::size_t answered_ = 0;
    std::vector<bool> lockedAtAlerts_;
};

TEST_F(GiftInboxTest, NoticesComeOneByOneAndAreClaimedOnlyWhenTheirButtonIsPressed) {
    // The second notice has neither title nor message and the third has no message. An empty title
    // is replaced by "Received Items", while an empty message is shown as it is and logged.
    Script(true, Store::YulenHelper::Items{Notice("n1", "Maintenance", "Back at 10:00."),
                                           Notice("n2", "", ""), Notice("n3", "Thanks", "")});
    // Dismissing the middle notice neither stops the ones after it nor turns the result into
    // UserCancelled.
    EXPECT_EQ(Run({true, false, true}), DefaultReceiveItemsResult::Success);
    ASSERT_EQ(native_->alerts.size(), 3u) << "no reward alert";
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"Maintenance", "Back at 10:00."}, {"Received Items", ""}, {"Thanks", ""}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(native_->alerts[i].kind, "SystemAlert");
        EXPECT_EQ(native_->alerts[i].title, shown[i].first);
        EXPECT_EQ(native_->alerts[i].message, shown[i].second);
        EXPECT_EQ(native_->alerts[i].positive, "OK");
        EXPECT_EQ(native_->alerts[i].negative, "") << "one button";
    }
    // Each pressed notice is claimed by a request of its own, and the unclaimed n2 is in neither
    // of them.
    EXPECT_EQ(claims_, (std::vector<std::vector<std::string>>{{"n1"}, {"n3"}})) << "the dismissed one stays";
    EXPECT_TRUE(Logged("Platform.SystemAlert message instance is null or empty"));
    EXPECT_TRUE(wallet_->journal.empty()) << "notices grant nothing and save nothing";
    // The lock is held at every alert, and not just at the first one.
    EXPECT_EQ(lockedAtAlerts_, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(GiftInboxTest, TheRewardAlertNamesEveryGiftAfterTheFirstMessage) {
    struct Case {
        const char* name;
        Store::YulenHelper::Items items;
        std::string title;
        std::string text;
    };
    // Title and text are chosen separately, each from the first gift that has one. In the second
    // case "Sorry!" comes from r1 and "For the outage." from r2, so r2's title and r3's message
    // are left out. After the message comes one line per gift, "- [type] name : count", each
    // ending in a line break.
    const std::vector<Case> cases = {
        {"no message",
         {Reward("r1", "shop", "coins_pack", "Coins", 3), Reward("r2", "inventory", "hammer", "Hammer", 2)},
         "Received Items",
         "- [shop] Coins : 3\n- [inventory] Hammer : 2\n"},
        {"the second one has a message, the first a title",
         {Reward("r1", "shop", "coins_pack", "Coins", 3, "Sorry!"),
          Reward("r2", "inventory", "hammer", "Hammer", 2, "Ignored", "For the outage."),
          Reward("r3", "inventory", "undo", "Undo", 1, "", "Not shown either.")},
         "Sorry!",
         "For the outage.\n- [shop] Coins : 3\n- [inventory] Hammer : 2\n- [inventory] Undo : 1\n"},
        {"notices around the gifts are not part of it",
         {Notice("n1", "News", "A notice."), Reward("r1", "inventory", "hammer", "Hammer", 1)},
         "Received Items",
         "- [inventory] Hammer : 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        native_->alerts.clear();
        answered_ = 0;
        Script(true, c.items, false);
        // A notice is shown in an alert of its own before the gifts, so that case needs two
        // answers. All of them are dismissals, because just the texts matter here.
        const bool hasNotice = c.items.front().itemId == "notification";
        std::vector<bool> answers(hasNotice ? 2 : 1, false);
        Run(answers);
        ASSERT_FALSE(native_->alerts.empty());
        // The reward alert comes after any notice, so it is the last one recorded.
        EXPECT_EQ(native_->alerts.back().title, c.title);
        EXPECT_EQ(native_->alerts.back().message, c.text);
    }
}

TEST_F(GiftInboxTest, GiftsArePaidOnlyAfterTheServerTookTheClaim) {
    struct Case {
        const char* name;
        bool pressed;
        bool claimOk;
        DefaultReceiveItemsResult result;
        std::vector<std::vector<std::string>> claims;
        std::vector<std::string> journal;
    };
    // Three coins_pack are paid as three grants of 100 coins, not one of 300, while two hammers
    // are one grant of 2. A count of 0 still makes a Gain line. The inbox saves once at the end,
    // where a purchase saves after each reward.
    const std::vector<Case> cases = {
        {"claimed and paid",
         true,
         true,
         DefaultReceiveItemsResult::Success,
         {{"r1", "r2", "r3"}},
         {"Gain coin 100 yulen", "Gain coin 100 yulen", "Gain coin 100 yulen", "Gain hammer 2 yulen",
          "Gain undo 0 yulen", "Save false"}},
        {"dismissed", false, true, DefaultReceiveItemsResult::UserCancelled, {}, {}},
        {"the claim refused",
         true,
         false,
         DefaultReceiveItemsResult::ReceiveItemFail,
         {{"r1", "r2", "r3"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset also drops the wallet port and the catalogue, so both are installed again
        // before the step runs. Without the catalogue the "shop" gift could not be turned into
        // coins.
        ResetStores();
        wallet_ = std::make_shared<JournalWallet>();
        Store::Wallet::SetPort(wallet_);
        InstallCatalogue();
        native_->alerts.clear();
        // This index has to go back to zero along with the alerts. Left at 1, Answer would wait
        // for a second alert that never comes.
        answered_ = 0;
        claims_.clear();
        lockedAtAlerts_.clear();
        Script(true,
               Store::YulenHelper::Items{Reward("r1", "shop", "coins_pack", "Coins", 3),
                                         Reward("r2", "inventory", "hammer", "Hammer", 2),
                                         Reward("r3", "inventory", "undo", "Undo", 0)},
               c.claimOk);
        EXPECT_EQ(Run({c.pressed}), c.result);
        // A dismissal sends no claim at all. A refused claim is sent with all three ids, but its
        // gifts are not paid.
        EXPECT_EQ(claims_, c.claims);
        EXPECT_EQ(wallet_->journal, c.journal) << "the wallet saved once, after every grant";
        EXPECT_EQ(lockedAtAlerts_, std::vector<bool>{true});
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }
    // Each case has a new wallet, so this reads the one from the refused claim. A case added after
    // it that pays coins would break this check.
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 0) << "the last case paid nothing";
}

TEST_F(GiftInboxTest, NoAlertWithoutAReadyAccountOrWithoutEntries) {
    struct Case {
        const char* name;
        bool ready;
        // No value stands for a failed request and an empty list for an inbox without entries. The
        // first gives LoadItemFail and the second Empty.
        std::optional<Store::YulenHelper::Items> items;
        DefaultReceiveItemsResult result;
        // Zero for the account that is not ready: readiness is asked first, and without it the
        // inbox is not read, even though the script has a gift waiting.
        int loads;
    };
    const std::vector<Case> cases = {
        {"the account not ready", false,
         Store::YulenHelper::Items{Reward("r1", "inventory", "coin", "Coin", 5)},
         DefaultReceiveItemsResult::LoadItemFail, 0},
        {"the inbox could not be read", true, std::nullopt, DefaultReceiveItemsResult::LoadItemFail, 1},
        {"an empty inbox", true, Store::YulenHelper::Items{}, DefaultReceiveItemsResult::Empty, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readyCalls_ = 0;
        loadCalls_ = 0;
        Script(c.ready, c.items);
        // With no answers given, Run also checks that no alert was put up.
        EXPECT_EQ(Run({}), c.result);
        EXPECT_EQ(readyCalls_, 1);
        EXPECT_EQ(loadCalls_, c.loads);
        EXPECT_TRUE(claims_.empty());
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }
    // Without scripted answers: the account's start-up ended unconnected, so no inbox.
    ResetStores();
    Backend::VarnokHelper::SetIsInitFinished(true);
    engine::Task<DefaultReceiveItemsResult> step = Director::ShowCustomReceiveItemsPopup();
    ASSERT_TRUE(Finish(step));
    EXPECT_EQ(step.Result(), DefaultReceiveItemsResult::LoadItemFail);
}

TEST_F(GiftInboxTest, AFailedClaimRequestPaysNothingAndReleasesTheLock) {
    Script(true, Store::YulenHelper::Items{Reward("r1", "inventory", "coin", "Coin", 5)});
    // Set after Script, so it replaces just the claim's answer and leaves the scripted account and
    // inbox in place.
    Store::YulenHelper::SetReceivePort([](const Store::YulenHelper::Items&) {
        return engine::Task<bool>::FromException(
            std::make_exception_ptr(std::runtime_error("the inbox broke")));
    });
    // A claim that throws ends the same way as one the server refuses. The exception is logged and
    // does not reach the caller of the step.
    EXPECT_EQ(Run({true}), DefaultReceiveItemsResult::ReceiveItemFail);
    EXPECT_EQ(lockedAtAlerts_, std::vector<bool>{true});
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(Logged("the inbox broke"));
    EXPECT_TRUE(wallet_->journal.empty());
}

TEST_F(GiftInboxTest, TheStepWaitsForThePlatformWhenTheAccountStartUpEndsFirst) {
    // Starts from a level other than Verbose, so the check after the start-up phase shows that a
    // hook really changed it.
    TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Warning);
    Director::RegisterStartupHooks();
    engine::Startup::RunPhase(engine::LoadPhase::AfterAssembliesLoaded);
    EXPECT_EQ(TivraModule::Debugger::CurrentLogLevel(), TivraModule::LogLevel::Verbose);
    Director::SetVarnokCallback();  // again: still one handler
    // The start-up phase has already attached the handler. A second one would run the inbox step
    // twice for a single event and could pay a gift twice.
    EXPECT_EQ(Backend::VarnokHelper::OnCompleteInit().Count(), 1u);

    Script(true, Store::YulenHelper::Items{Reward("r1", "inventory", "coin", "Coin", 5)});
    // The test is about the account finishing first, so it means nothing if the platform is
    // already up.
    ASSERT_FALSE(TivraPlatform::Platform::IsInitialized());
    // The handler starts the inbox step even though the login is reported as failed. Whether there
    // is anything to show is then decided by the scripted account and inbox.
    Backend::VarnokHelper::OnCompleteInit().Raise(Backend::LoginResult::NetworkError,
                                                  Backend::LoginBridge::TYPE::NONE);
    pump_.Frames(30);
    EXPECT_EQ(readyCalls_, 0) << "nothing before the platform is up";
    EXPECT_TRUE(native_->alerts.empty());

    engine::Task<std::int32_t> init = TivraPlatform::Platform::InitAsync();
    // Bringing the platform up gets a limit of 600 frames instead of the usual 120.
    ASSERT_TRUE(Finish(init, 600));
    // Checked once a frame: the step starts within a frame of the platform being up.
    pump_.Frames(2);
    EXPECT_EQ(readyCalls_, 1);
    ASSERT_TRUE(Answer(true));
    // The handler started the step, so the test holds no task to wait for. It watches the journal
    // instead, where one grant and one save make two lines.
    ASSERT_TRUE(pump_.Until([&] { return wallet_->journal.size() == 2; }, 60));
    EXPECT_EQ(wallet_->journal, (std::vector<std::string>{"Gain coin 5 yulen", "Save false"}));
    // The save is not the end of the step, so it gets two more frames to release the lock before
    // that is checked.
    pump_.Frames(2);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

}  // namespace
