// The gift inbox against the local back-end: the wire of its three requests, the answer
// checks in order, the helper's answers, each entry's grant, the packaged receive flow, and
// exactly one grant per entry whatever point a run dies at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "backend/VarnokHelper.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "server/Faults.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "store/YulenHelper.h"
#include "store/yulen/YulenBackend.h"
#include "store/yulen/YulenModule.h"
#include "tests/backend/AccountTestFixture.h"
#include "tests/support/SpawnedHelper.h"

namespace {

using Store::DefaultReceiveItemsResult;
using Store::ItemInfo;
using Store::Wallet;
using Store::YulenHelper;
using Store::Yulen::YulenModule;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using Items = YulenHelper::Items;
using Strings = std::vector<std::string>;

// Stands in for the native alert and answers at once, inside SystemAlert. A refused alert returns
// Fail without being recorded and without calling back, so the code under test sees no answer at
// all.
class AlertDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    struct Alert {
        std::string title, message;
        AlertCallback callback;
    };
    std::vector<Alert> alerts;
    std::optional<bool> answer = true;  // none: the alert is refused
    std::int32_t SystemAlert(const std::string& title, const std::string& message, const std::string&,
                             const std::string&, AlertCallback callback) override {
        if (!answer) return TivraModule::TivraConstants::Fail;
        alerts.push_back({title, message, callback});
        // The callback runs before Success is returned, so the caller has its answer before it
        // knows that the alert was shown.
        callback(*answer);
        return TivraModule::TivraConstants::Success;
    }
};

Store::ShopItem Shop(const std::string& id, std::vector<Store::ShopItem::Package> rewards) {
    Store::ShopItem item;
    item.id = id;
    item.rewards = std::move(rewards);
    return item;
}

Store::InventoryItem Inventory(const std::string& id) {
    Store::InventoryItem item;
    item.id = id;
    return item;
}

// An inbox entry for u-1 in the form the server stores. The name is the item id with "!" added, so
// a text that shows "coin!" used the name and one that shows "coin" used the id.
nlohmann::json Gift(const std::string& id, const std::string& type, const std::string& itemId, int count,
                    const std::string& title = "", const std::string& message = "") {
    return {{"_id", id},       {"userId", "u-1"},         {"type", type},
            {"itemId", itemId}, {"itemName", itemId + "!"}, {"itemCount", count},
            {"inGameNotiTitle", title}, {"inGameNotiMsg", message}};
}

class YulenTest : public account_tests::AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        NewInboxProcess();
        WriteInboxAsset();
        TivraPlatform::NativeInterface::SetImplementation(device_);
        // The two items that grants can reach; the shop item "gold" pays 100 coins and 2 hammers
        // per piece, the numbers behind the sums below.
        Store::CofferoInstance::Instance().SetInventoryItems({Inventory("coin"), Inventory("hammer")});
        Store::CofferoInstance::Instance().SetShopItems({Shop("gold", {{"coin", 100}, {"hammer", 2}})});
        TivraPlatform::Platform::SetInitializedForTests(true);
        Backend::VarnokHelper::SetIsInitFinished(true);
    }
    void TearDown() override {
        // The same reset as at the start, so a wallet or an inbox state left by one test does not
        // reach the next.
        NewInboxProcess();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        TivraPlatform::Platform::SetInitializedForTests(false);
        Navlor::ScreenLock::ResetForTests();
        Store::CofferoInstance::ResetForTests();
        AccountTest::TearDown();
    }
    // What a restart forgets (the preference store stays).
    static void NewInboxProcess() {
        Store::Yulen::YulenConfig::ResetForTests();
        Store::Yulen::Backend::ResetForTests();
        YulenHelper::ResetForTests();
        // Gives an empty wallet, so grants that were not saved are lost here as they would be in a
        // real restart.
        Wallet::ResetForTests();
        // Comes after the resets, so that they can't undo what the module sets up.
        YulenModule::Install();
    }
    void WriteInboxAsset(bool withSection = true) {
        nlohmann::ordered_json dev = nlohmann::ordered_json::object();
        // Without the section the configuration has no address for the inbox. The one-second limit
        // replaces the default of 15.
        if (withSection) dev["yulen"] = {{"url", Origin() + "/yulen"}, {"timeOutSec", 1}};
        WriteAsset(nlohmann::ordered_json{{"TargetEnv", "dev"}, {"configs", {{"dev", dev}}}}.dump(2));
    }
    // Seeds the account on the server and gives the client the same user id and token, without
    // sending a login request.
    void LogIn() {
        backend_->Seed({{"accounts", {{{"userId", "u-1"}, {"password", "p-u-1"}, {"accessToken", "t-1"}}}}});
        Backend::VarnokHelper::SetUserId("u-1");
        Backend::VarnokHelper::SetAccessToken("t-1");
        Backend::VarnokHelper::SetCurrentState(Backend::LoginState::Connected);
    }
    // Seeding adds to the inbox: a gift that was not claimed stays there beside those seeded
    // later.
    void SeedGifts(const std::vector<nlohmann::json>& gifts) { backend_->Seed({{"gifts", gifts}}); }
    // No value means that the load failed; an empty list means that it worked and the inbox has
    // nothing to offer.
    std::optional<Items> Load() {
        engine::Task<std::optional<Items>> task = YulenHelper::LoadItems();
        return Await(task);
    }
    bool Receive(const Items& items) {
        engine::Task<bool> task = YulenHelper::ReceiveMultipleItems(items);
        return Await(task);
    }
    // Keeps just the inbox requests, in the order received. Searching from position 0 matches the
    // prefix at the start of the path and nowhere else.
    std::vector<TivraBackend::RecordedRequest> Inbox() const {
        std::vector<TivraBackend::RecordedRequest> out;
        for (const auto& r : Requests())
            if (r.path.rfind("/yulen/", 0) == 0) out.push_back(r);
        return out;
    }
    Fault On(const std::string& path, FaultKind kind) const {
        Fault f;
        f.method = "POST";
        f.path = "/yulen/" + path;
        f.kind = kind;
        return f;
    }
    // The server refuses without touching the inbox.
    Fault Refusal(const std::string& path) const {
        Fault f = On(path, FaultKind::Status);
        // The refusal travels as an ordinary 200 answer, so the client has to read the result
        // word; the status alone looks like success.
        f.status = 200;
        f.body = R"({"result":"failure","reason":"refused"})";
        f.contentType = "application/json";
        return f;
    }
    std::int64_t Count(const std::string& id) const { return Wallet::GetItemCount(id); }

    // Kept by the fixture as well as handed to the interface, so a test can change the answer and
    // read the recorded alerts.
    std::shared_ptr<AlertDevice> device_ = std::make_shared<AlertDevice>();
};

// --- the wire and the answer checks ---

TEST_F(YulenTest, TheThreeRequestsAsTheBackEndRecordsThem) {
    LogIn();
    SeedGifts({Gift("g1", "inventory", "coin", 5), Gift("g2", "inventory", "hammer", 1),
               Gift("g3", "shop", "gold", 1)});
    auto items = Load();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0]._id, "g1");
    EXPECT_EQ((*items)[0].itemCount, 5);
    // A single claim goes to ReceiveItems with one itemId; the claim for several below uses
    // another path and a list.
    engine::Task<bool> one = YulenHelper::ReceiveItem(std::string("g3"));
    EXPECT_TRUE(Await(one));
    // Passed in reverse on purpose: the request must keep the caller's order, g2 before g1, and
    // not the order of the inbox.
    EXPECT_TRUE(Receive({(*items)[1], (*items)[0]}));
    auto requests = Inbox();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/yulen/LoadItems");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].path, "/yulen/ReceiveItems");
    EXPECT_EQ(requests[1].body, R"({"itemId":"g3"})");
    EXPECT_EQ(requests[2].path, "/yulen/ReceiveMultipleItems");
    EXPECT_EQ(requests[2].body, R"({"itemIds":["g2","g1"]})");
    for (const auto& r : requests) {
        EXPECT_EQ(account_tests::HeaderOf(r, "Content-Type"), "application/json");
        EXPECT_EQ(account_tests::HeaderOf(r, "userId"), "u-1");
        EXPECT_EQ(account_tests::HeaderOf(r, "Authorization"), "Bearer t-1");
    }
}

TEST_F(YulenTest, AnswersAreCheckedInOrder) {
    struct Case {
        const char* name;
        Fault fault;
        bool expired;
        // A log line the case must leave, or null when no line is asked for.
        const char* line;
    };
    Fault unauthorized = On("LoadItems", FaultKind::Status);
    unauthorized.status = 401;
    unauthorized.body = R"({"detail":"Invalid authentication credentials"})";
    Fault plainExpiry = On("LoadItems", FaultKind::Status);
    // The expiry text ends the session even under status 200, when it is the whole answer and not
    // part of a record.
    plainExpiry.status = 200;
    plainExpiry.body = "Invalid authentication credentials";
    Fault transport = On("LoadItems", FaultKind::Status);
    transport.status = 500;
    Fault blank = On("LoadItems", FaultKind::Body);
    blank.shape = TivraBackend::BodyShape::Blank;
    Fault array = On("LoadItems", FaultKind::Body);
    array.shape = TivraBackend::BodyShape::EmptyArray;
    Fault object = On("LoadItems", FaultKind::Body);
    object.shape = TivraBackend::BodyShape::EmptyObject;
    Fault failure = On("LoadItems", FaultKind::ResultWord);
    failure.result = "failure";
    for (const Case& c :
         {Case{"401 expiry", unauthorized, true, "Session Expired !!"},
          Case{"200 expiry text", plainExpiry, true, "Session Expired !!"},
          Case{"transport error", transport, false, "Yulen :: Backend :: error.text : "},
          Case{"blank", blank, false, "Yulen :: Backend :: resultStr is null or white space"},
          Case{"[]", array, false, "/yulen/LoadItems::fail deserialize : "},
          Case{"{}", object, false, nullptr},
          Case{"failure record", failure, false, nullptr}}) {
        SCOPED_TRACE(c.name);
        // Signs in again each round, because the expiry cases leave the client disconnected.
        LogIn();
        console_.Clear();
        // Each fault is used up by the one load that follows it, so the load after the loop meets
        // a healthy server.
        backend_->AddFault(c.fault);
        EXPECT_FALSE(Load().has_value());
        // Only the two expiry cases may cost the session; a broken or refused answer fails the
        // load and leaves the user signed in.
        EXPECT_EQ(Backend::VarnokHelper::CurrentState() != Backend::LoginState::Connected, c.expired);
        if (c.line != nullptr) {
            EXPECT_FALSE(Lines(c.line).empty()) << c.line;
        }
    }
    // A successful record that merely quotes the expiry text keeps the session.
    LogIn();
    // The text sits inside a gift's message here, so searching the whole answer for it would
    // wrongly sign the user out.
    SeedGifts({Gift("g9", "inventory", "coin", 1, "", "Invalid authentication credentials? Never.")});
    auto items = Load();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 1u);
    EXPECT_EQ(Backend::VarnokHelper::CurrentState(), Backend::LoginState::Connected);
}

TEST_F(YulenTest, ClaimsCountOnlyARecordThatSaysSo) {
    LogIn();
    SeedGifts({Gift("g1", "inventory", "coin", 5)});
    const Items items = *Load();
    struct Case {
        const char* name;
        std::optional<std::string> result;  // the answer's result word; none: left out
        bool taken;
    };
    // Both answers make the claim return false, but they leave the server in different states: the
    // refusal keeps the gift in the inbox, while the missing word hides a claim that went through.
    for (const Case& c : {Case{"failure", std::string("failure"), false}, Case{"missing", std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        if (c.result) {
            backend_->AddFault(Refusal("ReceiveMultipleItems"));
        } else {
            // Only the result word is left out of the answer; the server has carried out the claim
            // by then.
            Fault word = On("ReceiveMultipleItems", FaultKind::ResultWord);
            word.result = c.result;
            backend_->AddFault(word);
        }
        EXPECT_EQ(Receive(items), c.taken);
    }
    // The missing word was no refusal: the server took it, and the next load pays it once.
    EXPECT_TRUE(Load()->empty());
    // The 5 coins were paid by the load above: the entry had been claimed with an unknown outcome
    // and was no longer in the inbox.
    EXPECT_EQ(Count("coin"), 5);
    // If one more load succeeds, the count must still be 5; a second payment would make it 10.
    EXPECT_FALSE(Load().has_value() && Count("coin") != 5);
}

TEST_F(YulenTest, NothingIsAskedForAnAccountThatIsNotReady) {
    EXPECT_FALSE(Load().has_value());
    // An empty id is turned away before anything is sent, as the empty request list below
    // confirms.
    engine::Task<bool> claim = YulenHelper::ReceiveItem(std::string(""));
    EXPECT_FALSE(Await(claim));
    EXPECT_FALSE(Lines("YulenHelper :: ReceiveItem :: itemId is null or empty").empty());
    EXPECT_TRUE(Inbox().empty());
}

TEST_F(YulenTest, WithoutASectionEveryRequestFails) {
    WriteInboxAsset(false);
    // Restarts the inbox after the asset has changed, so that the configuration is taken from the
    // new text.
    NewInboxProcess();
    LogIn();
    EXPECT_FALSE(Load().has_value());
    EXPECT_TRUE(Inbox().empty());
    // The default when the section gives no limit; the fixture's usual asset sets 1.
    EXPECT_EQ(Store::Yulen::YulenConfig::TimeOutSec(), 15);
}

// --- texts and grants ---

TEST_F(YulenTest, TitlesAndDescriptions) {
    // The values stand for id, type, item id, name, count, title and message, in that order.
    ItemInfo coins{"a", "shop", "gold", "Coins", 3, "", "Thanks"};
    ItemInfo hammer{"b", "inventory", "hammer", "Hammer", 1, "Gift!", ""};
    // Only the first entry's title counts. The coins have none, so the default appears although
    // the hammer behind them has "Gift!"; turning the order round brings that title up.
    EXPECT_EQ(YulenHelper::GetTitle({coins, hammer}), std::optional<std::string>("Received Items"));
    EXPECT_EQ(YulenHelper::GetTitle({hammer, coins}), std::optional<std::string>("Gift!"));
    EXPECT_EQ(YulenHelper::GetDefaultDescription({coins, hammer}), "- [shop] Coins : 3\n- [inventory] Hammer : 1\n");
    // The first entry's message comes first on a line of its own, followed by the list of all
    // entries.
    EXPECT_EQ(YulenHelper::GetDescription({coins, hammer}),
              std::optional<std::string>("Thanks\n- [shop] Coins : 3\n- [inventory] Hammer : 1\n"));
    EXPECT_FALSE(YulenHelper::GetTitle({}).has_value());
    // The name is left out, and an empty title still takes its place, which gives the two spaces
    // between the slashes.
    EXPECT_EQ(coins.ToString(), "a / shop / gold / 3 /  / Thanks");
}

TEST_F(YulenTest, EachEntryGrantsItself) {
    struct Case {
        ItemInfo entry;
        std::int64_t coin, hammer;
        const char* warning;
    };
    // A shop entry multiplies the rewards: 3 gold pay 3 x 100 coins and 3 x 2 hammers. The type is
    // compared with its case, so "Shop" is unknown. Unknown and negative entries pay nothing and
    // leave a warning; a count of 0 pays nothing without one being expected.
    const std::vector<Case> cases = {
        {{"1", "shop", "gold", "", 3, "", ""}, 300, 6, nullptr},
        {{"2", "shop", "gold", "", 0, "", ""}, 0, 0, nullptr},
        {{"3", "inventory", "hammer", "", 0, "", ""}, 0, 0, nullptr},
        {{"4", "inventory", "hammer", "", 2, "", ""}, 0, 2, nullptr},
        {{"5", "Shop", "gold", "", 1, "", ""}, 0, 0, "not support type : Shop"},
        {{"6", "shop", "silver", "", 1, "", ""}, 0, 0, "wrong itemId (shop item) : silver"},
        {{"7", "inventory", "coin", "", -4, "", ""}, 0, 0, "negative itemCount, skipped : 7 / inventory / coin / -4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.ToString());
        // Each case starts from zero, so the expected counts are exactly what the one entry paid.
        Wallet::ResetForTests();
        // Even a skipped entry answers Success, so the result does not tell a caller whether
        // something was paid; the log does.
        EXPECT_EQ(c.entry.Gain(), TivraModule::TivraConstants::Success);
        EXPECT_EQ(Count("coin"), c.coin);
        EXPECT_EQ(Count("hammer"), c.hammer);
        if (c.warning != nullptr) {
            EXPECT_FALSE(Lines(c.warning).empty()) << c.warning;
        }
    }
}

// --- the packaged flow ---

TEST_F(YulenTest, TheDefaultFlowAnswersEachOutcomeAndReleasesTheLock) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        DefaultReceiveItemsResult result;
        std::int64_t coin;
    };
    // The cases build on each other, and coin is the running total. Gift c1 is seeded in the third
    // case and survives the cancelled, the refused and the failed claim; the last case adds c2 and
    // claims both: 7 + 100 = 107.
    const std::vector<Case> cases = {
        {"not signed in", [] {}, DefaultReceiveItemsResult::LoadItemFail, 0},
        {"empty", [this] { LogIn(); }, DefaultReceiveItemsResult::Empty, 0},
        {"answered false",
         [this] {
             LogIn();
             SeedGifts({Gift("c1", "inventory", "coin", 7)});
             device_->answer = false;
         },
         DefaultReceiveItemsResult::UserCancelled, 0},
        {"refused alert",
         [this] {
             LogIn();
             device_->answer = std::nullopt;
         },
         DefaultReceiveItemsResult::UserCancelled, 0},
        {"refused claim",
         [this] {
             LogIn();
             backend_->AddFault(Refusal("ReceiveMultipleItems"));
         },
         DefaultReceiveItemsResult::ReceiveItemFail, 0},
        {"granted",
         [this] {
             LogIn();
             SeedGifts({Gift("c2", "shop", "gold", 1)});
         },
         DefaultReceiveItemsResult::Success, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer and the login state are set back each round, while the inbox and the wallet
        // carry over.
        device_->answer = true;
        Backend::VarnokHelper::SetCurrentState(Backend::LoginState::Disconnected);
        c.arrange();
        // The list of saves grows over the whole test, so each case looks at the difference.
        const std::size_t saves = Wallet::SaveCalls().size();
        engine::Task<DefaultReceiveItemsResult> flow = YulenModule::ShowDefaultReceiveItemsPopup();
        // Right after the start the flow either holds the lock or has already run to its end.
        EXPECT_TRUE(Navlor::ScreenLock::IsLock() || flow.IsCompleted());
        EXPECT_EQ(Await(flow), c.result);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock()) << "released";
        EXPECT_EQ(Count("coin"), c.coin);
        // The wallet is saved once when gifts were granted and not at all for the other outcomes.
        EXPECT_EQ(Wallet::SaveCalls().size() - saves, c.result == DefaultReceiveItemsResult::Success ? 1u : 0u);
    }
    ASSERT_FALSE(device_->alerts.empty());
    // The last alert shown belongs to the granted case. The gifts carry no message, so the text is
    // just the list, with c1 before c2 and the names in place of the ids.
    EXPECT_EQ(device_->alerts.back().message, "- [inventory] coin! : 7\n- [shop] gold! : 1\n") << "in inbox order";
}

TEST_F(YulenTest, TheDefaultFlowWaitsFifteenSecondsForThePlatformAndKeepsAHeldLock) {
    LogIn();
    SeedGifts({Gift("c1", "inventory", "coin", 7)});
    // The platform stays unready for the whole test, so the flow can end only by its timeout.
    TivraPlatform::Platform::SetInitializedForTests(false);
    // Locked by the test before the flow starts: the flow must release only a lock it took itself.
    Navlor::ScreenLock::Lock();
    engine::Task<DefaultReceiveItemsResult> flow = YulenModule::ShowDefaultReceiveItemsPopup();
    EXPECT_EQ(Await(flow, 0.25), DefaultReceiveItemsResult::PlatformInitFail);
    // One line per waiting step, fifteen in all, before the timeout is reported.
    EXPECT_EQ(Lines("Yulen :: WaitUntilPlatformInit : wait ..").size(), 15u);
    EXPECT_FALSE(Lines("--------------------- Yulen :: WaitUntilPlatformInit : timeout !!").empty());
    EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "held before, still held";
    EXPECT_EQ(Count("coin"), 0);
}

// --- exactly once ---

TEST_F(YulenTest, ACutAnswerOrADeathBeforeTheSaveStillPaysEachEntryOnce) {
    LogIn();
    SeedGifts({Gift("e1", "inventory", "coin", 5), Gift("e2", "shop", "gold", 1), Gift("e3", "inventory", "hammer", 1)});
    Items items = *Load();
    // The claim's answer is cut: the server took e1 and e2, the client does not know it.
    backend_->AddFault(On("ReceiveMultipleItems", FaultKind::Cut));
    EXPECT_FALSE(Receive({items[0], items[1]}));
    // With the answer lost the client can't know whether the claim went through, so it grants
    // nothing yet.
    EXPECT_EQ(Count("coin"), 0);
    // The next load settles: what left the inbox is paid, once.
    auto next = Load();
    ASSERT_TRUE(next);
    // e1 and e2 have left the inbox and are settled, not offered; e3 was not part of the claim and
    // is the one entry listed.
    ASSERT_EQ(next->size(), 1u);
    EXPECT_EQ((*next)[0]._id, "e3") << "the unclaimed entry is offered again";
    // 5 from e1 and 100 from the gold of e2. The 2 hammers also come from the gold; the hammer of
    // e3 is not among them.
    EXPECT_EQ(Count("coin"), 105);
    EXPECT_EQ(Count("hammer"), 2);
    Load();
    EXPECT_EQ(Count("coin"), 105) << "settled once";

    // Killed after the accepted answer, before the save: the wallet's grants are gone.
    EXPECT_TRUE(Receive(*next));
    // The wallet is emptied, but the note of the claim lies in the preferences, which outlast the
    // restart.
    NewInboxProcess();
    const std::int64_t hammer = Count("hammer");
    EXPECT_EQ(hammer, 0) << "a fresh wallet";
    Load();
    // The note names e3 and the inbox no longer holds it, so the load pays it; the load after that
    // finds nothing left to settle.
    EXPECT_EQ(Count("hammer"), 1);
    Load();
    EXPECT_EQ(Count("hammer"), 1);
}

TEST_F(YulenTest, ARefusedClaimLeavesNothingToSettleAndTheEntriesComeBack) {
    LogIn();
    SeedGifts({Gift("r1", "inventory", "coin", 5)});
    Items items = *Load();
    backend_->AddFault(Refusal("ReceiveMultipleItems"));
    EXPECT_FALSE(Receive(items));
    // A clear refusal removes the note of the claim at once. The gift is still in the inbox and is
    // offered again, so there is nothing to pay from the note.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(YulenHelper::PendingClaimKey));
    auto again = Load();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 1u);
    EXPECT_EQ(Count("coin"), 0);
}

TEST_F(YulenTest, ARunKilledAfterTheSaveIsNotPaidAgain) {
    LogIn();
    SeedGifts({Gift("k1", "inventory", "coin", 5), Gift("k2", "shop", "gold", 2)});
    // Both runs of the helper open this file, so the second sees what the first had saved when it
    // was killed.
    const std::string prefs = (folder_.root() / "kill-prefs.db").string();
    {
        testing_support::SpawnedHelper helper(YULEN_KILL_HELPER,
                                              prefs + "|" + (folder_.root() / "assets").string());
        ASSERT_TRUE(helper.Started());
        const std::string said = helper.WaitForReady();
        // 5 from k1 and 2 x 100 from the gold of k2. The helper prints this after its save, so the
        // kill comes after the grants are stored.
        ASSERT_NE(said.find("coin=205 ready"), std::string::npos) << said;
        const int status = helper.Kill();
        // Makes sure that the signal ended the helper, not an exit of its own that could have
        // tidied up first.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    std::string said;
    {
        // The second run only loads and reports; it makes no claim of its own.
        testing_support::SpawnedHelper helper(YULEN_KILL_HELPER,
                                              prefs + "|" + (folder_.root() / "assets").string() + "|again");
        said = helper.WaitForReady();
    }
    // A second payment would show as 410, and a gift still in the inbox as an offered count above
    // 0.
    EXPECT_NE(said.find("coin=205 offered=0 ready"), std::string::npos) << said << " (paid once, nothing offered)";
}

}  // namespace
