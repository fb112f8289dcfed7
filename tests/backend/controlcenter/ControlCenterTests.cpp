// The server message centre against the local back-end: the enciphered fetch and what a bad
// answer changes (nothing), the message filter, the native alert, the grants (once per
// message), pushes and the launch link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "analytics/firebase/FirebaseInitializer.h"
#include "backend/ControlCenter.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/network/Encryptor.h"
#include "platform/configuration/Configuration.h"
#include "server/Wire.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "tests/analytics/strell/StrellFixture.h"
#include "tests/support/SpawnedHelper.h"

namespace {

using Backend::ControlCenter;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using TivraModule::TivraConstants;
using Msg = ControlCenter::Msg;
using Strings = std::vector<std::string>;

// A device that records alerts instead of showing them. The callback is kept with each one, so a
// test can play the player's answer later, in any order, or not at all. Changing the country moves
// the device into or out of a consent region.
class AlertDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    struct Alert {
        std::string title, message, button;
        AlertCallback callback;
    };
    std::string country = "US";
    std::vector<Alert> alerts;
    std::string GetCurrentLocaleID() override { return country; }
    std::string GetBundleIdentifier() override { return "com.korvane.hexmerge"; }
    std::string VendorIdentifier() override { return "vendor-7"; }
    std::int32_t ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                           AlertCallback callback) override {
        // Success says only that the alert was accepted; the answer is still open at this point.
        alerts.push_back({title, message, button, std::move(callback)});
        return TivraConstants::Success;
    }
};

Store::ShopItem Shop(const std::string& id, std::vector<Store::ShopItem::Package> rewards, std::string name = "") {
    Store::ShopItem item;
    item.id = id;
    item.name = std::move(name);
    item.rewards = std::move(rewards);
    return item;
}

Store::InventoryItem Inventory(const std::string& id, std::string name = "") {
    Store::InventoryItem item;
    item.id = id;
    item.name = std::move(name);
    return item;
}

// Joins the message centre to a local back-end, a recording device and a small shop. Tests seed
// the back-end, call Fetch, and then look at the profile level, the delivered messages or the
// alerts. The message centre, wallet and shop keep static state, so they are reset on both sides
// of a test.
class ControlCenterTest : public strell_test::StrellTest {
  protected:
    void SetUp() override {
        StrellTest::SetUp();
        // The key must be the one the local back-end uses, or neither side could decipher the
        // other.
        Korvane::Encryptor::InstallRequestKey(testing_support::LocalBackend::PackagedRequestKey());
        TivraPlatform::NativeInterface::SetImplementation(device_);
        ControlCenter::ResetForTests();
        Store::Wallet::ResetForTests();
        Store::CofferoInstance::ResetForTests();
        // "gold_pkg" has a matching shop item "gold", but "ticket_pkg" has no "ticket". The two
        // package cases further down depend on this difference.
        Store::CofferoInstance::Instance().SetInventoryItems(
            {Inventory("coin", "Coins"), Inventory("hammer"), Inventory("gold_pkg"), Inventory("ticket_pkg")});
        Store::CofferoInstance::Instance().SetShopItems(
            {Shop("gold", {{"coin", 100}, {"hammer", 2}}, "Gold Pack")});
        SetReachable(true);
        // A level without the local-log bit would turn the captured log off.
        TivraPlatform::Profile::OnCompleteSetUserLv().Add([] {
            TivraModule::TivraLogger::SetEnableLocalLog(true);
            TivraModule::Debugger::SetEnableLocalLog(true);
        });
    }
    // Undoes what this fixture added first and leaves the base class for last, the reverse of
    // SetUp.
    void TearDown() override {
        ControlCenter::ResetForTests();
        Store::Wallet::ResetForTests();
        Store::CofferoInstance::ResetForTests();
        TivraModule::ConfigurationSystem::Configuration::ResetForTests();
        Korvane::Encryptor::ClearRequestKey();
        StrellTest::TearDown();
    }

    void Seed(const nlohmann::json& seed) { backend_.backend().Seed(seed); }
    // One fetch to its end; its status.
    std::int32_t Fetch() {
        // Empty until the fetch has ended, which tells a running fetch from one that returned 0.
        // If it never ends, the expectation below fails and 0 is returned.
        std::optional<std::int32_t> status;
        // The lambda has a name because a coroutine reaches its captures through the closure
        // object, and a temporary one would be gone when the task resumes.
        auto run = [&]() -> engine::Task<void> {
            engine::Task<std::int32_t> fetch = ControlCenter::GetControlCenterInfo();
            status = co_await fetch;
        };
        // Starts the task without awaiting it; RunUntil then drives it to its end.
        engine::Forget(run());
        EXPECT_TRUE(RunUntil([&] { return status.has_value(); }));
        return status.value_or(0);
    }
    std::vector<Msg> Delivered() {
        std::vector<Msg> out = delivered_;
        return out;
    }
    // With a listener, messages land in delivered_; without one they go to the native alert. Each
    // call adds another listener, so a second call in the same test would record every message
    // twice.
    void Listen() {
        ControlCenter::OnMessageArrived().Add([this](const Msg& msg) { delivered_.push_back(msg); });
    }
    // Counts what reached the back-end, so a fetch that was turned away on the device does not
    // appear here.
    std::size_t ProfileRequests() const { return backend_.Requests("/api/v2/profile").size(); }

    std::shared_ptr<AlertDevice> device_ = std::make_shared<AlertDevice>();
    std::vector<Msg> delivered_;
};

// --- the fetch ---

TEST_F(ControlCenterTest, TheRequestCarriesTheProtocolAndTheVendorIdEnciphered) {
    // The level is seeded under the id that AlertDevice reports, so reading 3 afterwards proves
    // that the back-end recognised the device.
    Seed({{"userLevels", {{"vendor-7", 3}}}});
    EXPECT_EQ(Fetch(), TivraConstants::Success);
    auto requests = backend_.Requests("/api/v2/profile");
    // Asserted rather than expected, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    auto data = TivraBackend::Wire::Find(*requests[0].query, "data");
    ASSERT_TRUE(data);
    // The whole deciphered text is compared, so an added, missing or reordered parameter fails the
    // test.
    EXPECT_EQ(TivraBackend::Wire::Decipher(*data, testing_support::LocalBackend::PackagedRequestKey()),
              std::optional<std::string>("protocolVer=2.1&vid=vendor-7"));
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 3);
    EXPECT_FALSE(ControlCenter::isDataDownLoading());
    EXPECT_FALSE(console_->Contains("\"userLv\"")) << "the deciphered answer is not logged";
}

TEST_F(ControlCenterTest, NoNetworkOrAConsentRegionSendsNothing) {
    SetReachable(false);
    // The two refusals differ: without a network the fetch fails, while in a consent region it
    // succeeds without sending anything. Success therefore does not prove that a request was made.
    EXPECT_EQ(Fetch(), TivraConstants::Fail);
    EXPECT_EQ(ProfileRequests(), 0u);

    SetReachable(true);
    device_->country = "DE";
    // Set to 7 first, so that 1024 afterwards shows the level was overwritten and not merely left
    // alone.
    TivraPlatform::Profile::SetUserLv(7);
    EXPECT_EQ(Fetch(), TivraConstants::Success);
    EXPECT_EQ(ProfileRequests(), 0u);
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 1024);
    EXPECT_TRUE(console_->Contains("ControlCenter.GetControlCenterInfo::set default profile for eu"));
}

TEST_F(ControlCenterTest, TwoQuickResumesSendOneRequest) {
    // No frame runs between the two calls, so the second one finds the first still downloading.
    ControlCenter::OnEnterFromApplicationPause();
    ControlCenter::OnEnterFromApplicationPause();
    EXPECT_TRUE(console_->Contains("ControlCenter.GetControlCenterInfo::isDataDownLoading"));
    EXPECT_TRUE(RunUntil([] { return !ControlCenter::isDataDownLoading(); }));
    // Gives a late second request the chance to arrive before the requests are counted.
    Settle();
    EXPECT_EQ(ProfileRequests(), 1u);
}

TEST_F(ControlCenterTest, ABadAnswerChangesNothing) {
    // The seed holds a level and a message, so an answer that slipped through would show in both.
    Seed({{"userLevels", {{"vendor-7", 5}}}, {"messages", {{{"idx", "m1"}, {"desc", "Hello"}}}}});
    Listen();
    struct Case {
        const char* name;
        Fault fault;
    };
    // Fills in what all the faults share: the method, the path and the kind. Details that belong
    // to one kind are set afterwards.
    auto fault = [](FaultKind kind) {
        Fault f;
        f.method = "GET";
        f.path = "/api/v2/profile";
        f.kind = kind;
        return f;
    };
    Fault status = fault(FaultKind::Status);
    status.status = 503;
    Fault garbage = fault(FaultKind::Body);
    garbage.shape = TivraBackend::BodyShape::Garbage;
    Fault blank = fault(FaultKind::Body);
    blank.shape = TivraBackend::BodyShape::Blank;
    Fault cut = fault(FaultKind::Cut);
    // The answer stays well formed, but "userLv" arrives as text, so the failure comes from its
    // type and not from its syntax.
    Fault wrong = fault(FaultKind::WrongTypes);
    wrong.members = {{"userLv", TivraBackend::JsonSwap::Text}};
    // Held back for 4000 ms, which has to be longer than the fetch waits for this to be a
    // time-out.
    Fault slow = fault(FaultKind::Delay);
    slow.milliseconds = 4000;
    for (const Case& c : {Case{"HTTP error", status}, Case{"undecipherable", garbage}, Case{"empty", blank},
                          Case{"truncated", cut}, Case{"wrong types", wrong}, Case{"time-out", slow}}) {
        SCOPED_TRACE(c.name);
        // 9 differs from the seeded 5 and from the default 1024, so both a parsed answer and a
        // fall back to the default would be noticed.
        TivraPlatform::Profile::SetUserLv(9);
        backend_.AddFault(c.fault);
        // A bad answer still ends in Success: the status tells that the fetch ran, not that its
        // data could be used.
        EXPECT_EQ(Fetch(), TivraConstants::Success);
        EXPECT_EQ(TivraPlatform::Profile::UserLv(), 9);
        EXPECT_TRUE(Delivered().empty());
        // The flag must be down after every failure, because a fetch that finds it up is turned
        // away.
        EXPECT_FALSE(ControlCenter::isDataDownLoading());
    }
    // Looked up once after the loop, so one logged parse failure among the cases is enough.
    EXPECT_TRUE(console_->Contains("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - "));
}

// --- the messages ---

TEST_F(ControlCenterTest, TheFilterDropsEmptyAndUsedMessagesAndAMissingLevelIsTheDefault) {
    // The mark of a used message is an integer preference stored under the message's own idx.
    engine::PlayerPrefs::SetInt("used-1", 1);
    Seed({{"messages",
           {{{"idx", "empty"}, {"item", ""}, {"desc", ""}},
            {{"idx", "used-1"}, {"desc", "Old news"}},
            {{"idx", "new-1"}, {"desc", "Fresh news"}, {"title", "Hi there"}}}}});
    Listen();
    // The seed below names no level for this device, so the 9 has to give way to 1024.
    TivraPlatform::Profile::SetUserLv(9);
    Fetch();
    ASSERT_EQ(Delivered().size(), 1u);
    EXPECT_EQ(Delivered()[0].idx, "new-1");
    // The listener receives the title still escaped, with %20 for the space; the alert test sees
    // plain text instead.
    EXPECT_EQ(Delivered()[0].title, "Hi%20there") << "delivered escaped";
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 1024) << "no level for this device";
    EXPECT_TRUE(console_->Contains("ControlCenter.ValidateMessage item or desc is null"));
    EXPECT_TRUE(console_->Contains("ControlCenter.ValidateMessage already use message - used-1"));
    // The same message is delivered a second time, making two in total, because only using it sets
    // the mark.
    Fetch();
    EXPECT_EQ(Delivered().size(), 2u) << "delivering does not mark";
}

TEST_F(ControlCenterTest, WithoutAListenerTheNativeAlertShowsTheGift) {
    Seed({{"messages",
           {{{"idx", "g1"}, {"title", "A gift"}, {"desc", "For you"}, {"item", "gamemoney"}, {"amount", "50"}},
            {{"idx", "g2"}, {"title", "Tools"}, {"desc", ""}, {"item", "hammer"}, {"amount", "2"}},
            {{"idx", "g3"}, {"title", "Pack"}, {"desc", "100% free"}, {"source", "shop"}, {"item", "gold"},
             {"amount", "1"}}}}});
    Fetch();
    // All three alerts are raised by one fetch; none waits for the answer to the one before.
    ASSERT_EQ(device_->alerts.size(), 3u);
    EXPECT_EQ(device_->alerts[0].title, "A gift");
    // "gamemoney" is shown as "coin". The text uses the item's id and not its inventory name
    // "Coins".
    EXPECT_EQ(device_->alerts[0].message, "For you\ncoin x 50");
    EXPECT_EQ(device_->alerts[0].button, "OK");
    EXPECT_EQ(device_->alerts[1].message, "hammer x 2") << "no line break without a desc";
    // A shop item is shown by its name, here "Gold Pack", and the percent sign in the desc
    // survives the escaping.
    EXPECT_EQ(device_->alerts[2].message, "100% free\nGold Pack x 1");

    device_->alerts[1].callback(false);  // dismissed: stays unmarked
    // Accepting uses the message at once: one "gold" is worth 100 coins, and g3 is marked.
    device_->alerts[2].callback(true);
    EXPECT_FALSE(ControlCenter::IsUsed("g2"));
    EXPECT_TRUE(ControlCenter::IsUsed("g3"));
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 100);
    // Drops the callback of g1 unanswered. An alert without an answer leaves its message as open
    // as a dismissed one.
    device_->alerts.clear();
    Fetch();
    ASSERT_EQ(device_->alerts.size(), 2u) << "the ignored ones come back";
    EXPECT_EQ(device_->alerts[0].title, "A gift");
    EXPECT_EQ(device_->alerts[1].title, "Tools");
}

TEST_F(ControlCenterTest, UsingAMessageGrantsItOnce) {
    // The counts are the balances after using the message twice, and marked is whether it then
    // counts as used.
    struct Case {
        const char* name;
        Msg msg;
        std::vector<std::pair<std::string, std::int64_t>> counts;
        bool marked;
    };
    // A package is opened into its rewards: 3 x 100 = 300 coins and 3 x 2 = 6 hammers, with no
    // "gold_pkg" left over. Without a matching shop item the package itself is credited, as with
    // the 2 "ticket_pkg". Messages that can grant nothing are marked too, apart from the one with
    // amount zero.
    const std::vector<Case> cases = {
        {"package", {"p1", "", "", "", "gold_pkg", "3", "", ""}, {{"coin", 300}, {"hammer", 6}, {"gold_pkg", 0}}, true},
        {"plain item", {"p2", "", "", "inventory", "hammer", "4", "", ""}, {{"hammer", 4}}, true},
        {"package without its shop item", {"p3", "", "", "", "ticket_pkg", "2", "", ""}, {{"ticket_pkg", 2}}, true},
        {"shop item", {"p4", "", "", "shop", "gold", "2", "", ""}, {{"coin", 200}, {"hammer", 4}}, true},
        {"notice", {"p5", "", "News", "", "", "", "", ""}, {{"coin", 0}}, true},
        {"missing item", {"p6", "", "", "", "ruby", "1", "", ""}, {{"ruby", 0}}, true},
        {"unsupported source", {"p7", "", "", "web", "coin", "1", "", ""}, {{"coin", 0}}, true},
        {"not a number", {"p8", "", "", "", "coin", "many", "", ""}, {{"coin", 0}}, true},
        {"zero", {"p9", "", "", "", "coin", "0", "", ""}, {{"coin", 0}}, false},
        {"negative", {"p10", "", "", "", "coin", "-5", "", ""}, {{"coin", 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the wallet is reset between the cases, so each case has an idx of its own and is
        // not stopped by an earlier mark.
        Store::Wallet::ResetForTests();
        ControlCenter::UseMessage(c.msg);
        ControlCenter::UseMessage(c.msg);  // a second use grants nothing more
        for (const auto& [item, count] : c.counts) EXPECT_EQ(Store::Wallet::GetItemCount(item), count) << item;
        // The zero amount is the exception: it leaves the message unmarked, so it is turned away
        // for its amount on both uses.
        EXPECT_EQ(ControlCenter::IsUsed(c.msg.idx), c.marked);
    }
    EXPECT_TRUE(console_->Contains("ControlCenter.UseMessage already used message - p1"));
    EXPECT_TRUE(console_->Contains("ControlCenter.UseMessage amount is Zero"));
    EXPECT_TRUE(console_->Contains("ControlCenter.UseMessage _ UnSupported source : web"));
    EXPECT_TRUE(console_->Contains("ControlCenter.Showmessage inventory item not found ruby"));
}

TEST_F(ControlCenterTest, TheGrantsCarryTheMessagesReason) {
    std::vector<std::string> reasons;
    // A wallet that notes every gain and then passes it to the base class, so the balances still
    // work. The using declaration keeps the base's other forms of Gain visible, which the override
    // alone would hide.
    class Recording final : public Store::MemoryWallet {
      public:
        explicit Recording(std::vector<std::string>& reasons) : reasons_(reasons) {}
        bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
            reasons_.push_back(id + ":" + std::to_string(count) + ":" + where);
            return MemoryWallet::Gain(id, count, where);
        }
        using MemoryWallet::Gain;

      private:
        std::vector<std::string>& reasons_;
    };
    Store::Wallet::SetPort(std::make_shared<Recording>(reasons));
    ControlCenter::UseMessage({"m42", "", "", "", "gold_pkg", "3", "", ""});
    // One gain for each reward, already multiplied by the three packages and in the order of the
    // shop item. The reason ends in the message's idx, so a balance change can be traced to its
    // message.
    EXPECT_EQ(reasons, (Strings{"coin:300:ControlCenter_m42", "hammer:6:ControlCenter_m42"}));
}

// --- pushes and the launch link ---

TEST_F(ControlCenterTest, PushesTakeTheSameRoad) {
    Listen();
    // Six pushes are sent and four arrive: the first, fourth, fifth and sixth. Without data the
    // notification's own title and body are used; with data, its fields are.
    ControlCenter::OnPushMessage("Note", "Body", {});
    ControlCenter::OnPushMessage("", "Body", {});                              // dropped
    ControlCenter::OnPushMessage("Note", "Body", {{"desc", "no title"}});       // data without a title: dropped
    // An empty desc is accepted here, unlike a missing title.
    ControlCenter::OnPushMessage("", "", {{"title", "T"}, {"desc", ""}, {"url", "u"}});
    ControlCenter::OnPushMessage("", "", {{"idx", "push-9"}, {"title", "T"}, {"desc", "D"}, {"item", "coin"},
                                          {"amount", "5"}});
    // Without an idx the push gets "fbmessage", which it shares with others like it. A used mark
    // on that idx could not tell one gift from another, so the item is removed before delivery.
    ControlCenter::OnPushMessage("", "", {{"title", "T"}, {"desc", "D"}, {"item", "coin"}, {"amount", "5"}});
    const auto got = Delivered();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].idx, "fbmessage");
    EXPECT_EQ(got[0].title, "Note");
    EXPECT_EQ(got[0].desc, "Body");
    EXPECT_EQ(got[1].url, "u");
    EXPECT_EQ(got[2].idx, "push-9");
    EXPECT_EQ(got[2].item, "coin");
    EXPECT_EQ(got[3].idx, "fbmessage");
    EXPECT_EQ(got[3].item, "") << "a gift without an idx of its own is told, not paid";
    EXPECT_TRUE(console_->Contains("gift without idx, not granted: coin"));
    // The idx "push-9" makes the gift payable once: two uses leave 5 coins, not 10.
    ControlCenter::UseMessage(got[2]);
    ControlCenter::UseMessage(got[2]);  // repeated by a second push
    EXPECT_EQ(Store::Wallet::GetItemCount("coin"), 5);
}

TEST_F(ControlCenterTest, TheLaunchLinkSetsTheLevelOnlyWhereAllowed) {
    TivraPlatform::Profile::SetUserLv(9);
    // Nothing has been configured yet, so the link is refused and the level stays at 9.
    ControlCenter::OnDeepLink("open", {{"UserLv", "3"}});
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 9);
    EXPECT_TRUE(console_->Contains("ControlCenter.OnDeepLink userLv:3 ignored (AllowUserLevelFromLink is off)"));
    // TearDown resets the configuration, so this permission ends with the test.
    TivraModule::ConfigurationSystem::Configuration::Set<bool>("AllowUserLevelFromLink", true);
    // Even where links are allowed the value must be a number: "x3" leaves the level unchanged
    // instead of setting 3 or 0.
    ControlCenter::OnDeepLink("open", {{"UserLv", "x3"}});
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 9);
    ControlCenter::OnDeepLink("open", {{"UserLv", "3"}});
    EXPECT_EQ(TivraPlatform::Profile::UserLv(), 3);
    EXPECT_TRUE(console_->Contains("ControlCenter.OnDeepLink userLv:3"));
}

TEST_F(ControlCenterTest, TheStartUpHookWiresTheEndOfStartUpTheResumesAndThePushes) {
    Listen();
    // From here on the test only raises platform and Firebase events; each effect below must come
    // through the installed handlers.
    ControlCenter::InstallHandlers();
    TivraPlatform::Platform::InvokeOnCompleteInitialize();
    EXPECT_TRUE(console_->Contains("ControlCenter.OnCompleteInitialize: END "));
    // The first fetch has to end before the resume. Otherwise the resume would be turned away as a
    // double, and one request would be counted instead of two.
    EXPECT_TRUE(RunUntil([] { return !ControlCenter::isDataDownLoading(); }));
    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    EXPECT_TRUE(RunUntil([] { return !ControlCenter::isDataDownLoading(); }));
    Settle();
    EXPECT_EQ(ProfileRequests(), 2u);
    Analytics::FirebaseMessageArgs push;
    push.NotificationTitle = "Hello";
    push.NotificationBody = "World";
    Analytics::FirebaseInitializer::OnMessageReceived().Raise(nullptr, push);
    // Delivery may need further frames after the event was raised, so the test waits for the
    // message.
    EXPECT_TRUE(RunUntil([this] { return !delivered_.empty(); }));
    // Nothing was seeded, so the two fetches deliver no messages and the only one is the push.
    ASSERT_EQ(Delivered().size(), 1u);
    EXPECT_EQ(Delivered()[0].desc, "World");
    Analytics::FirebaseInitializer::ResetForTests();
}

// --- killed in the middle ---

TEST_F(ControlCenterTest, ARunKilledDuringOrAfterTheGrantLosesAndDoublesNothing) {
    // Killed inside the grant, the file shows no coins and the retry pays all 300. Killed after
    // it, the 300 are there and the retry adds nothing.
    struct Case {
        const char* stage;
        std::int64_t coinsAfterKill;
        std::int64_t coinsAfterRetry;
    };
    for (const Case& c : {Case{"grant", 0, 300}, Case{"saved", 300, 300}}) {
        SCOPED_TRACE(c.stage);
        testing_support::TempFolder folder("controlcenter-kill");
        const std::string file = (folder.root() / "prefs.db").string();
        {
            testing_support::SpawnedHelper helper(CONTROL_CENTER_KILL_HELPER, file + "|" + c.stage);
            ASSERT_TRUE(helper.Started());
            // Killing before "ready" could hit the helper ahead of the grant, and the case would
            // test nothing.
            ASSERT_NE(helper.WaitForReady().find("ready"), std::string::npos);
            const int status = helper.Kill();
            // The helper must have died from the kill. One that ended by itself would have had
            // time to finish its work.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        // The next run: its own wallet over the same file, the message offered again.
        std::string output;
        {
            // Looks at the state before the retry changes it; the helper ends by itself after its
            // report.
            testing_support::SpawnedHelper helper(CONTROL_CENTER_KILL_HELPER, file + "|count");
            output = helper.WaitForReady();
        }
        EXPECT_NE(output.find("coin=" + std::to_string(c.coinsAfterKill) + " "), std::string::npos) << output;
        {
            testing_support::SpawnedHelper helper(CONTROL_CENTER_KILL_HELPER, file + "|retry");
            output = helper.WaitForReady();
        }
        EXPECT_NE(output.find("coin=" + std::to_string(c.coinsAfterRetry) + " "), std::string::npos) << output;
    }
}

}  // namespace
