// The cloud-save conflict step, the duplicate-login resolver and the item upload against
// the local back-end, with the sync tests' kinds and a scripted conflict resolver. Where
// cloud data is most easily lost, each case checks that a stamp is stored only with the data
// it stands for.
#include <gtest/gtest.h>

#include "backend/mirrane/ExchangeLock.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/backend/MirraneSyncFixture.h"

namespace mirrane_tests {
namespace {

using account_tests::HeaderOf;
using ::Backend::LoginResult;
using ::Backend::VarnokHelper;
using nlohmann::ordered_json;
using TivraBackend::FaultKind;
using TivraModule::TivraConstants;

// The game's chooser, scripted: its readiness, its choice, and what it was shown.
class ScriptedConflictResolver : public IDataConflictResolver {
  public:
    // Each call is counted before the answer is given, so a test can tell how often the waiting
    // code asked even when the answer stays no.
    bool IsReadyToResolve() override {
        ++polls;
        return ready;
    }
    // Nothing is awaited here: once the body runs, it stores what it was shown and finishes with
    // the scripted choice. The choice is read at that moment, so a test may change it between two
    // syncs without installing a new resolver.
    engine::Task<ResolveDataConflictResult> Execute(std::string clientLastUpdatedAt,
                                                    std::shared_ptr<DataObjects> clientData,
                                                    std::string serverLastUpdatedAt,
                                                    std::shared_ptr<DataObjects> serverData) override {
        ++asked;
        shownClientStamp = std::move(clientLastUpdatedAt);
        shownServerStamp = std::move(serverLastUpdatedAt);
        // A null map is recorded as 0 items, so these counts cannot tell a missing map from an
        // empty one.
        shownClientItems = clientData ? clientData->size() : 0;
        shownServerItems = serverData ? serverData->size() : 0;
        co_return choice;
    }

    bool ready = true;
    // A test that sets nothing gets the device's copy chosen. Any other outcome has to be scripted
    // before the sync starts.
    ResolveDataConflictResult choice = ResolveDataConflictResult::SelectClient;
    int polls = 0;
    int asked = 0;
    std::string shownClientStamp;
    std::string shownServerStamp;
    std::size_t shownClientItems = 0;
    std::size_t shownServerItems = 0;
};

// Builds an item map from key and JSON pairs. The text is passed on unparsed, which lets a case
// hold broken JSON such as "not json". If a key is given twice, the later entry replaces the
// earlier one.
DataObjects Items(std::initializer_list<std::pair<std::string, std::string>> entries) {
    DataObjects items;
    for (const auto& [key, json] : entries) {
        auto item = std::make_shared<TextItem>(json);
        // The key is kept both in the item and as its place in the map, and the two have to agree.
        item->Key = key;
        items[key] = item;
    }
    return items;
}

class MirraneConflictTest : public MirraneSyncTest {
  protected:
    // The base set-up runs first, so nothing it prepares can undo the always-sync flag set after
    // it.
    void SetUp() override {
        MirraneSyncTest::SetUp();
        MirraneHelper::SetUseAlwaysSync(true);
    }
    // Account u-1's copy on the server, differing from the device's (coins 9, one stage),
    // made current on another device.
    void SeedServer(ordered_json items = {{"Coins", R"({"coins":9})"}, {"Stage@2", R"({"best":20})"}},
                    const std::string& userId = "u-1", const std::string& stamp = "s-server") {
        // The copy is registered to dev-2 while this process acts as dev-1, so a device that
        // synced before the call is no longer the current one after it. The default items share
        // only the Coins key with the device's data, which makes a merge of the two copies visible
        // in the checks.
        backend_->Seed(
            {{"cloudData",
              {{{"userId", userId}, {"lastUpdatedAt", stamp}, {"deviceId", "dev-2"}, {"items", items}}}}});
    }
    // Reads a fresh dump on each call, so the result shows the server as it is now. An account
    // without an entry and an entry without items both give null JSON; indexing that result by a
    // key gives null again, and a comparison with text then fails instead of throwing.
    nlohmann::json ServerItems(const std::string& userId = "u-1") {
        const nlohmann::json state = backend_->DumpState();
        for (const auto& entry : state["cloudData"])
            if (entry["userId"] == userId) return entry.value("items", nlohmann::json());
        return {};
    }
    // An account without an entry gives an empty string. An entry that does exist must carry a
    // text deviceId, since the conversion throws on anything else.
    std::string ServerDevice(const std::string& userId = "u-1") {
        const nlohmann::json state = backend_->DumpState();
        for (const auto& entry : state["cloudData"])
            if (entry["userId"] == userId) return entry["deviceId"].get<std::string>();
        return {};
    }
    // The test keeps a pointer to the very object that is installed, so it can script the answers
    // and read the counters while the sync code uses it.
    std::shared_ptr<ScriptedConflictResolver> InstallResolver() {
        auto resolver = std::make_shared<ScriptedConflictResolver>();
        MirraneHelper::SetDataConflictResolver(resolver);
        return resolver;
    }
    // Used both to restore the device's stages and as the expected value after a round. With the
    // coins item it makes three items on the device side: Coins, Stage@1 and Stage@3.
    std::map<std::int32_t, std::string> deviceStages_ = {{1, R"({"best":10})"}, {3, R"({"best":30})"}};
};

// Field comparison.

TEST_F(MirraneConflictTest, TheComparisonFollowsTheFieldListAndWithoutOneComparesTheMapsWhole) {
    struct Case {
        const char* name;
        // Both nullopt and a list without keys count as no list, and the whole maps are compared.
        // A key with an empty field list is something else: it is on the list but asks for no
        // field, so Coins 1 against Coins 2 still passes as equal.
        std::optional<TargetKeys> target;
        DataObjects client;
        DataObjects server;
        bool equal;
        // A fragment of the log line, which has to turn up exactly once. In the field cases it
        // also shows which values were read: for {"coins":5} against {"gems":5} it ends with an
        // empty server value.
        const char* line;  // a log line the case writes; null: none asked for
        bool exception;    // the "IsEqual Exception: " warning
    };
    // Values are compared after parsing, so {"a":1,"b":[1,2]} equals {"b":[1,2],"a":1}. A listed
    // field is searched at any depth: lv is 3 in both {"p":{"lv":3}} and {"q":[{"lv":3}]}. If p
    // holds lv 3 and p.q holds lv 4, the search finds two values and the comparison ends as not
    // equal with a warning. An item stored as an array is read in pairs:
    // ["lv",3,"gold",7,"dropped"] gives lv 3 and gold 7, and the last element, having no partner,
    // is left out.
    const Case cases[] = {
        {"no list, equal maps", std::nullopt, Items({{"Coins", R"({"a":1,"b":[1,2]})"}, {"Stage@1", "{}"}}),
         Items({{"Stage@1", "{ }"}, {"Coins", R"({"b":[1,2],"a":1})"}}), true, nullptr, false},
        {"no list, one item differs", TargetKeys{}, Items({{"Coins", R"({"coins":5})"}, {"Stage@1", "{}"}}),
         Items({{"Coins", R"({"coins":9})"}, {"Stage@1", "{}"}}), false, "Mirrane :: IsEqual : Coins differs",
         false},
        {"no list, an item on one side", std::nullopt, Items({{"Coins", "{}"}}),
         Items({{"Coins", "{}"}, {"Stage@1", "{}"}}), false,
         "Mirrane :: IsEqual : Stage@1 is only on the server", false},
        {"target key on one side", TargetKeys{{"Stage@1", {"best"}}}, Items({{"Stage@1", R"({"best":1})"}}),
         Items({{"Coins", R"({"best":1})"}}), false, nullptr, false},
        {"field missing on one side", TargetKeys{{"Coins", {"coins"}}}, Items({{"Coins", R"({"coins":5})"}}),
         Items({{"Coins", R"({"gems":5})"}}), false, "coins 없음. client = 5, server = ", false},
        {"field missing on both", TargetKeys{{"Coins", {"coins"}}}, Items({{"Coins", R"({"gems":1})"}}),
         Items({{"Coins", R"({"gems":2})"}}), true, "coins 없음. client = , server = ", false},
        {"equal field, other fields ignored", TargetKeys{{"Coins", {"coins"}}},
         Items({{"Coins", R"({"coins":5,"at":1})"}}), Items({{"Coins", R"({"coins":5,"at":2})"}}), true,
         " coins 같음.  client = 5 , server = 5", false},
        {"differing field", TargetKeys{{"Coins", {"coins"}}}, Items({{"Coins", R"({"coins":"a"})"}}),
         Items({{"Coins", R"({"coins":"b"})"}}), false, " coins 다름.  client = a , server = b", false},
        {"field found deeper", TargetKeys{{"Coins", {"lv"}}}, Items({{"Coins", R"({"p":{"lv":3}})"}}),
         Items({{"Coins", R"({"q":[{"lv":3}]})"}}), true, " lv 같음.  client = 3 , server = 3", false},
        {"two matches at different depths", TargetKeys{{"Coins", {"lv"}}},
         Items({{"Coins", R"({"p":{"lv":3,"q":{"lv":4}}})"}}), Items({{"Coins", R"({"p":{"lv":3}})"}}), false,
         nullptr, true},
        {"item stored as an array", TargetKeys{{"Coins", {"lv", "gold"}}},
         Items({{"Coins", R"(["lv",3,"gold",7,"dropped"])"}}), Items({{"Coins", R"({"gold":7,"lv":3})"}}),
         true, " gold 같음.  client = 7 , server = 7", false},
        {"empty field list passes", TargetKeys{{"Coins", {}}}, Items({{"Coins", "1"}}),
         Items({{"Coins", "2"}}), true, nullptr, false},
        {"an item that is not JSON", TargetKeys{{"Coins", {"x"}}}, Items({{"Coins", "not json"}}),
         Items({{"Coins", "{}"}}), false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the warning of the two-matches case would still be in the console when the
        // array case checks that there is none.
        console_.Clear();
        // The list is static state of the helper and stays until it is replaced, so every round
        // sets its own, the cases without a list included.
        MirraneHelper::SetTargetKey(c.target);
        EXPECT_EQ(MirraneHelper::IsEqual(&c.client, &c.server), c.equal);
        if (c.line != nullptr) {
            EXPECT_EQ(Lines(c.line).size(), 1u) << c.line;
        }
        // Checked in both directions: a result of false that came from an exception must not pass
        // for a real difference between the values.
        EXPECT_EQ(console_.Contains(engine::LogType::Warning, "IsEqual Exception: "), c.exception);
    }
    MirraneHelper::SetTargetKey(TargetKeys{{"Coins", {"lv"}}});
    // The map is compared with itself, so the values cannot differ. The warning therefore comes
    // from lv matching twice, and its text is what matters here, not the returned value.
    const DataObjects twice = Items({{"Coins", R"({"p":{"lv":3,"q":{"lv":4}}})"}});
    console_.Clear();
    MirraneHelper::IsEqual(&twice, &twice);
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Warning, "IsEqual Exception: Path returned multiple tokens."));
}

// The conflict branch of a sync.

TEST_F(MirraneConflictTest, EachFailureBeforeAChoiceEndsTheSyncWithNothingWritten) {
    AddKinds();
    struct Case {
        const char* name;
        // Runs after the default server copy is seeded, so a case may seed another copy over it or
        // leave it as it is.
        std::function<void()> arrange;
        const char* error;  // the assertion or line of the case
        // The requests expected in this order, which show how far the sync got before it gave up.
        std::vector<std::string> paths;
    };
    // The server's copy is fetched first and the device is registered second. A failure while
    // reading the server's items stops the sync between the two, so that case lists the first path
    // alone.
    const std::vector<std::string> registered{"/mirrane/LoadDataIfNotEqual", "/mirrane/UpdateDeviceId"};
    const Case cases[] = {
        {"registration answers nothing",
         [&] { backend_->AddFault(On("/UpdateDeviceId", FaultKind::Status)); },
         "Mirrane :: UpdateDeviceId fail !! response is null", registered},
        {"registration refused",
         [&] {
             auto fault = On("/UpdateDeviceId", FaultKind::ResultWord);
             fault.result = "failure";
             fault.reason = "busy";
             backend_->AddFault(fault);
         },
         "Mirrane :: UpdateDeviceId fail !! : result : failure / reason : busy", registered},
        {"server items do not load",
         [&] {
             // Coins is readable, but x is not an index. One bad item makes the whole load fail,
             // rather than leaving a partial map that could be taken for the server's full copy.
             SeedServer({{"Coins", "{}"}, {"Stage@x", "{}"}});
         },
         "Mirrane :: Sync :: serverDatas is null !!",
         {"/mirrane/LoadDataIfNotEqual"}},
        {"device items do not collect",
         [&] {
             // The device holds stages 1 and 3 but nothing for 7. A partial collection counts as
             // no collection, since uploading it could drop items from the cloud. By then the
             // registration has already gone out.
             stages_->indices = {1, 3, 7};
         },
         "Mirrane :: Sync :: clientDatas is null !!", registered},
        {"no resolver", [] {}, "Mirrane :: Sync :: dataconflictResolver is null !!", registered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedServer();
        c.arrange();
        // A stamp unlike the server's s-server makes the two sides differ, and it gives a known
        // value to find unchanged after the failure.
        engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, "s-old");
        backend_->ClearRequests();
        console_.Clear();
        completions_.clear();
        EXPECT_EQ(Sync(), SyncResult::Fail);
        EXPECT_FALSE(Lines(c.error).empty()) << c.error;
        EXPECT_EQ(Paths(), c.paths);
        // Exactly one completion is reported, and it carries None because no choice was made in
        // any of these cases.
        EXPECT_EQ(completions_,
                  (std::vector<Completion>{{SyncResult::Fail, ResolveDataConflictResult::None}}));
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-old");
        EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");
        EXPECT_TRUE(coins_->cleared.empty());
        // Faults and indices belong to the fixture and outlast a round. If index 7 stayed, the
        // last case would fail at collecting and would not reach the check for a resolver.
        backend_->ClearFaults();
        stages_->indices.clear();
    }
}

TEST_F(MirraneConflictTest, AResolverNeverReadyIsPolledFifteenTimes) {
    AddKinds();
    SeedServer();
    auto resolver = InstallResolver();
    // The scripted choice stays SelectClient, so a sync that asked without waiting for readiness
    // would succeed and fail this test.
    resolver->ready = false;
    EXPECT_EQ(Sync(), SyncResult::Fail);
    // The wait is bounded: after 15 refusals the sync reports a timeout and ends without asking
    // for a choice.
    EXPECT_EQ(resolver->polls, 15);
    EXPECT_EQ(Lines("Mirrane :: WaitUntilReadyToResolveConflict : wait ..").size(), 15u);
    EXPECT_EQ(Lines("--------------------- Mirrane :: WaitUnitlReadyToResolve : timeout !!").size(), 1u);
    EXPECT_EQ(resolver->asked, 0);
    EXPECT_EQ(completions_.back(), (Completion{SyncResult::Fail, ResolveDataConflictResult::None}));
}

TEST_F(MirraneConflictTest, TheChoiceDecidesWhichCopyBothSidesKeep) {
    AddKinds();
    const nlohmann::json serverItems = {{"Coins", R"({"coins":9})"}, {"Stage@2", R"({"best":20})"}};
    // The device's data in the form the server stores it: the coins, at index -1, go under the
    // bare key, and each stage goes under Stage@ and its index.
    const nlohmann::json deviceItems = {
        {"Coins", R"({"coins":5})"}, {"Stage@1", R"({"best":10})"}, {"Stage@3", R"({"best":30})"}};
    struct Case {
        ResolveDataConflictResult choice;
        Completion completion;
        // At most one of the two flags is set in a row. When both are false, neither side's items
        // may move.
        bool serverTakesDevice;  // else the server's copy stays
        bool deviceTakesServer;
    };
    const Case cases[] = {
        {ResolveDataConflictResult::SelectClient,
         {SyncResult::Success, ResolveDataConflictResult::SelectClient},
         true,
         false},
        {ResolveDataConflictResult::SelectServer,
         {SyncResult::Success, ResolveDataConflictResult::SelectServer},
         false,
         true},
        {ResolveDataConflictResult::None, {SyncResult::Fail, ResolveDataConflictResult::None}, false, false},
        {ResolveDataConflictResult::Error,
         {SyncResult::Fail, ResolveDataConflictResult::Error},
         false,
         false},
    };
    auto resolver = InstallResolver();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        // Both sides and the stamp are put back in every round, because a client choice overwrites
        // the server's copy and a server choice overwrites the device's.
        SeedServer();
        coins_->local = {{-1, R"({"coins":5})"}};
        stages_->local = deviceStages_;
        engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, "s-old");
        resolver->choice = c.choice;
        resolver->asked = 0;
        completions_.clear();
        Sync();
        EXPECT_EQ(resolver->asked, 1);
        EXPECT_EQ(resolver->shownClientStamp, "s-old");
        EXPECT_EQ(resolver->shownServerStamp, "s-server");
        // Three are Coins, Stage@1 and Stage@3; the server's two are Coins and Stage@2. The
        // resolver is shown both complete copies, not just the items that differ.
        EXPECT_EQ(resolver->shownClientItems, 3u);
        EXPECT_EQ(resolver->shownServerItems, 2u);
        EXPECT_EQ(completions_, std::vector<Completion>{c.completion});
        EXPECT_EQ(ServerDevice(), "dev-1") << "the device registered before the choice";
        // Whole item sets are compared, so a client choice must also remove the server's Stage@2.
        // The chosen copy replaces the other one and is not merged into it.
        EXPECT_EQ(ServerItems(), c.serverTakesDevice ? deviceItems : serverItems);
        if (c.deviceTakesServer) {
            EXPECT_EQ(coins_->local, (std::map<std::int32_t, std::string>{{-1, R"({"coins":9})"}}));
            // Stages 1 and 3 have to be gone: keeping them beside the server's stage 2 would give
            // a mix that neither side ever held, under the server's stamp.
            EXPECT_EQ(stages_->local, (std::map<std::int32_t, std::string>{{2, R"({"best":20})"}}));
        } else {
            EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");
            EXPECT_EQ(stages_->local, deviceStages_);
        }
        // The stamp follows the data. After a client choice it is the one the server holds after
        // the upload, after a server choice it is s-server, and with None or Error it stays s-old
        // because the device's data did not change.
        const std::string expected =
            c.serverTakesDevice ? ServerStamp() : (c.deviceTakesServer ? "s-server" : "s-old");
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), expected);
    }
}

TEST_F(MirraneConflictTest, EqualTargetFieldsKeepTheDeviceWithoutAsking) {
    AddKinds();
    // The copies differ in the at field and in the stages, but the list set below names only
    // coins, and 5 equals 5.
    SeedServer({{"Coins", R"({"coins":5,"at":"other"})"}});
    MirraneHelper::SetTargetKey(TargetKeys{{"Coins", {"coins"}}});
    auto resolver = InstallResolver();
    // Works as a tripwire: if the resolver were asked after all, the sync would report
    // SelectServer instead of the expected SelectClient.
    resolver->choice = ResolveDataConflictResult::SelectServer;
    EXPECT_EQ(Sync(), SyncResult::Success);
    EXPECT_EQ(resolver->asked, 0);
    EXPECT_EQ(completions_.back(),
              (Completion{SyncResult::Success, ResolveDataConflictResult::SelectClient}));
    // The device's copy was really uploaded, since the at field is gone from the server's item.
    // Equal listed fields do not mean that nothing is sent.
    EXPECT_EQ(ServerItems()["Coins"], R"({"coins":5})");
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
}

TEST_F(MirraneConflictTest, AServerChoiceThatCannotBeWrittenKeepsTheOldStamp) {
    AddKinds();
    // Only items of a kind this device does not know: nothing of the server's copy can be
    // written, so the device must not claim the server's stamp.
    SeedServer({{"Gems", R"({"gems":1})"}});
    auto resolver = InstallResolver();
    resolver->choice = ResolveDataConflictResult::SelectServer;
    engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, "s-old");
    EXPECT_EQ(Sync(), SyncResult::Fail);
    // The completion still names the choice that was made, so a listener can tell a failed server
    // choice from a sync that failed before any choice.
    EXPECT_EQ(completions_.back(), (Completion{SyncResult::Fail, ResolveDataConflictResult::SelectServer}));
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-old");
    EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "the device keeps its data and its stamp"));
}

// Two devices of one account, each with its own preferences and data.
TEST_F(MirraneConflictTest, TwoDevicesOfOneAccountKeepWhatTheResolverChose) {
    // What a device keeps while the other one occupies this process. The live state is copied out
    // by leave and put back by use.
    struct Device {
        std::string id;
        // The stamp of a device that has not synced yet; it is still there after a sync that ends
        // without a chosen copy.
        std::string stamp = "NONE";
        std::map<std::int32_t, std::string> coins;
    };
    struct Case {
        ResolveDataConflictResult choice;
        bool serverTakesB;
        bool bTakesServer;
    };
    const Case cases[] = {{ResolveDataConflictResult::SelectClient, true, false},
                          {ResolveDataConflictResult::SelectServer, false, true},
                          {ResolveDataConflictResult::None, false, false},
                          {ResolveDataConflictResult::Error, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        // The account starts with no cloud copy.
        backend_->Seed({{"cloudData", {{{"userId", "u-1"}, {"lastUpdatedAt", ""}, {"deviceId", ""}}}}});
        Device a{"dev-A", "NONE", {{-1, R"({"coins":5})"}}};
        Device b{"dev-B", "NONE", {{-1, R"({"coins":8})"}}};
        std::shared_ptr<ScriptedConflictResolver> resolver;
        // This process becomes the device: its preferences, its data, a fresh engine.
        auto use = [&](Device& device) {
            // Has to come first, as everything set after it belongs to the new device. The
            // back-end keeps its state, which is how device B finds what device A uploaded.
            Reset();
            engine::PlayerPrefs::SetString(MirraneHelper::DeviceIdKey, device.id);
            engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, device.stamp);
            MirraneHelper::SetUseAlwaysSync(true);
            coins_ = std::make_shared<TestKind>("Coins", false);
            coins_->local = device.coins;
            MirraneHelper::AddDataConverter(coins_);
            resolver = InstallResolver();
            // The resolver is new for each device, so the choice has to be scripted again here.
            resolver->choice = c.choice;
        };
        // Must run before the next use, which replaces the preferences and the coins object that
        // it reads from.
        auto leave = [&](Device& device) {
            device.stamp = MirraneHelper::LastUpdatedAt();
            device.coins = coins_->local;
        };
        use(a);
        // With no cloud copy there is nothing to choose between, so A's coins go up and this sync
        // succeeds whatever choice the row scripts.
        ASSERT_EQ(Sync(), SyncResult::Success);
        leave(a);
        const std::string firstStamp = ServerStamp();
        ASSERT_EQ(a.stamp, firstStamp);

        use(b);
        // Leaves only B's requests in the list, so that index 1 below is the second request of B's
        // own sync.
        backend_->ClearRequests();
        Sync();
        leave(b);
        EXPECT_EQ(Paths()[1], "/mirrane/UpdateDeviceId");
        EXPECT_EQ(ServerDevice(), "dev-B");
        const std::string serverCoins = ServerItems()["Coins"].get<std::string>();
        // B's 8 reaches the server only on SelectClient. On SelectServer, None and Error, A's 5
        // stays there.
        EXPECT_EQ(serverCoins, c.serverTakesB ? R"({"coins":8})" : R"({"coins":5})");
        EXPECT_EQ(b.coins.at(-1), c.bTakesServer ? R"({"coins":5})" : R"({"coins":8})");
        EXPECT_EQ(a.coins.at(-1), R"({"coins":5})");
        EXPECT_EQ(a.stamp, firstStamp);
        if (c.serverTakesB) {
            EXPECT_NE(ServerStamp(), firstStamp);
            EXPECT_EQ(b.stamp, ServerStamp());
        } else {
            EXPECT_EQ(ServerStamp(), firstStamp);
            // B takes A's stamp only together with A's coins. After None or Error it holds neither
            // and still counts as not synced.
            EXPECT_EQ(b.stamp, c.bTakesServer ? firstStamp : "NONE");
        }
        // Nothing either side held is gone unless the other side was chosen.
        const bool aCopyLives = serverCoins == R"({"coins":5})" || b.coins.at(-1) == R"({"coins":5})";
        const bool bCopyLives = serverCoins == R"({"coins":8})" || b.coins.at(-1) == R"({"coins":8})";
        // Each line lets a copy vanish under one choice only. On SelectServer both sides hold 5
        // and B's 8 is gone; on None or Error the server holds 5 and B holds 8, so both copies
        // live.
        EXPECT_TRUE(aCopyLives || c.choice == ResolveDataConflictResult::SelectClient);
        EXPECT_TRUE(bCopyLives || c.choice == ResolveDataConflictResult::SelectServer);
    }
}

// Duplicate login.

class DuplicateLoginTest : public MirraneConflictTest {
  protected:
    void SetUp() override {
        MirraneConflictTest::SetUp();
        // The account the social identity belongs to.
        backend_->Seed({{"accounts", {{{"userId", "u-2"}, {"password", "p-u-2"}, {"accessToken", "t-2"}}}}});
        MirraneHelper::Init();
        // This is the resolver under test, not a scripted one. A choice scripted through
        // InstallResolver passes through it and comes out as a login result.
        VarnokHelper::SetDuplicateLoginResolver(std::make_shared<::Backend::DuplicateLoginResolver>());
    }
    // The steps are static, so they are dropped before the base is torn down and cannot reach into
    // a later test.
    void TearDown() override {
        ::Backend::DuplicateLoginResolver::SetSteps(std::nullopt);
        MirraneConflictTest::TearDown();
    }
    // Calls the installed resolver directly and so skips the readiness wait, which does not
    // succeed in this game. u-1 is the device's own account and u-2 the one the social identity
    // belongs to.
    ResolveDuplicateLoginResult Resolve() {
        auto resolving = VarnokHelper::InstalledResolver()->Execute("u-1", "t-1", "u-2", "t-2");
        auto choice = Await(resolving, 0.1);
        // Two enums of the same name live in different namespaces. The cast through int holds only
        // while their numeric values match.
        return static_cast<ResolveDuplicateLoginResult>(static_cast<int>(choice));
    }
    // The second half of a resolution. It registers and writes or uploads, so the user and token
    // that are set when it is called decide which account is touched.
    bool After(::Backend::ResolveDuplicateLoginResult result) {
        auto finishing = VarnokHelper::InstalledResolver()->ProcessAfterResolve(result);
        return Await(finishing, 0.1);
    }
    // What the account service does on a server choice before it asks the resolver to finish.
    void SignInAsServerAccount() {
        VarnokHelper::SetUserId("u-2");
        VarnokHelper::SetAccessToken("t-2");
    }
};

TEST_F(DuplicateLoginTest, InThisGameTheResolverIsNeverReadyAndTheSyncReportsError) {
    // A server choice is put in place beforehand, yet the sync below reports Error: an attempt
    // that timed out must not leave an older choice standing.
    MirraneHelper::SetTempResolveDuplicateLoginResult(ResolveDuplicateLoginResult::SelectServer);
    auto resolving =
        VarnokHelper::ResolveDuplicateLogin(::Backend::LoginBridge::TYPE::GOOGLE, "u-1", "t-1", "u-2", "t-2");
    EXPECT_FALSE(Await(resolving, 0.1));
    EXPECT_EQ(Lines("MirraneHelper.IsReadyToResolveDuplicateLogin dataConflictResolver is null").size(), 15u);
    EXPECT_EQ(Lines("--------------------- Varnok :: WaitUnitlReadyToResolve : timeout !!").size(), 1u);
    EXPECT_TRUE(Requests().empty());
    // The sync itself succeeds while the choice says Error. Listeners get the two separately and
    // have to look at both.
    EXPECT_EQ(Sync(LoginResult::SuccessWithResolveDuplicateLogin), SyncResult::Success);
    EXPECT_EQ(completions_,
              (std::vector<Completion>{{SyncResult::Success, ResolveDataConflictResult::Error}}));
}

TEST_F(DuplicateLoginTest, AnAccountWithoutDataKeepsTheDeviceWithoutComparing) {
    AddKinds();
    auto resolver = InstallResolver();
    EXPECT_EQ(Resolve(), ResolveDuplicateLoginResult::SelectClient);
    EXPECT_EQ(resolver->asked, 0);
    // The resolver is not even polled: with no data under u-2 there is nothing to compare, and the
    // device's copy wins at once.
    EXPECT_EQ(resolver->polls, 0);
    // The lookup goes out with the other account's token, although this process is still signed in
    // as u-1.
    EXPECT_EQ(HeaderOf(Requests().at(0), "Authorization"), "Bearer t-2");
}

TEST_F(DuplicateLoginTest, AServerChoiceWritesItsDataAndStampOnlyAfterTheRegistration) {
    AddKinds();
    SeedServer({{"Coins", R"({"coins":77})"}}, "u-2", "s-2");
    engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, "s-own");
    auto resolver = InstallResolver();
    resolver->choice = ResolveDataConflictResult::SelectServer;
    EXPECT_EQ(Resolve(), ResolveDuplicateLoginResult::SelectServer);
    EXPECT_EQ(resolver->shownServerStamp, "s-2");
    // Items and stamp wait in memory between the choice and the registration. Until then the
    // device still belongs to u-1, and its stored data and stamp must keep matching that account.
    EXPECT_TRUE(MirraneHelper::HasTempServerData());
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-own") << "held beside the items, not stored yet";
    EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");

    SignInAsServerAccount();
    EXPECT_TRUE(After(::Backend::ResolveDuplicateLoginResult::SelectServer));
    EXPECT_EQ(ServerDevice("u-2"), "dev-1");
    EXPECT_EQ(coins_->local, (std::map<std::int32_t, std::string>{{-1, R"({"coins":77})"}}));
    // The server's copy held only Coins, so the device's stages are removed with the write rather
    // than left over from the old account.
    EXPECT_TRUE(stages_->local.empty());
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-2");
    EXPECT_FALSE(MirraneHelper::HasTempServerData());
}

TEST_F(DuplicateLoginTest, AFailedRegistrationOrWriteDropsItemsAndStampTogether) {
    AddKinds();
    struct Case {
        const char* name;
        ordered_json items;
        bool refuse;
        const char* line;
    };
    // The two cases fail on either side of the registration: in the first the server refuses it,
    // in the second it passes but Gems is a kind that this device cannot write.
    const Case cases[] = {
        {"registration refused",
         {{"Coins", R"({"coins":77})"}},
         true,
         "Mirrane :: UpdateDeviceId fail !! : result : failure / reason : "},
        {"nothing writable",
         {{"Gems", R"({"gems":1})"}},
         false,
         "could not be written; its stamp is not stored"},
    };
    auto resolver = InstallResolver();
    resolver->choice = ResolveDataConflictResult::SelectServer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedServer(c.items, "u-2", "s-2");
        engine::PlayerPrefs::SetString(MirraneHelper::LastUpdatedAtKey, "s-own");
        // The round before ended signed in as u-2, and each resolution has to start from the
        // device's own account.
        VarnokHelper::SetUserId("u-1");
        VarnokHelper::SetAccessToken("t-1");
        console_.Clear();
        ASSERT_EQ(Resolve(), ResolveDuplicateLoginResult::SelectServer);
        SignInAsServerAccount();
        if (c.refuse) {
            // Added after Resolve, so the refusal can hit only the finishing step and not the
            // choice.
            auto fault = On("/UpdateDeviceId", FaultKind::ResultWord);
            fault.result = "failure";
            backend_->AddFault(fault);
        }
        EXPECT_FALSE(After(::Backend::ResolveDuplicateLoginResult::SelectServer));
        EXPECT_FALSE(Lines(c.line).empty()) << c.line;
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-own");
        EXPECT_FALSE(MirraneHelper::HasTempServerData());
        EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");
        // A later write has nothing to take.
        EXPECT_EQ(MirraneHelper::SaveTempServerDataToClient(), TivraConstants::Fail);
        EXPECT_FALSE(Lines("SaveToClient :: dataObjects is null").empty());
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "s-own");
        // A refusal left in place could fail the registration of the second case, which is meant
        // to get past it and fail at the write.
        backend_->ClearFaults();
    }
}

TEST_F(DuplicateLoginTest, AClientChoiceReplacesTheDevicesOwnAccount) {
    AddKinds();
    SeedServer({{"Coins", R"({"coins":77})"}}, "u-2", "s-2");
    auto resolver = InstallResolver();
    resolver->choice = ResolveDataConflictResult::SelectClient;
    EXPECT_EQ(Resolve(), ResolveDuplicateLoginResult::SelectClient);
    EXPECT_EQ(resolver->asked, 1);
    // The sign-in stays on u-1 here, so the device's data goes to its own account, and u-2 keeps
    // its 77.
    EXPECT_TRUE(After(::Backend::ResolveDuplicateLoginResult::SelectClient));
    EXPECT_EQ(ServerItems("u-1")["Coins"], R"({"coins":5})");
    EXPECT_EQ(ServerItems("u-2")["Coins"], R"({"coins":77})");
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
    // An Error outcome leaves nothing to finish, and that is reported as a failure.
    EXPECT_FALSE(After(::Backend::ResolveDuplicateLoginResult::Error));

    for (auto choice : {ResolveDataConflictResult::None, ResolveDataConflictResult::Error}) {
        resolver->choice = choice;
        // A login has no separate result for an undecided player, so None and Error both end as
        // Error.
        EXPECT_EQ(Resolve(), ResolveDuplicateLoginResult::Error);
    }
}

TEST_F(DuplicateLoginTest, TheAccountsOutcomeIsConsumedByOneSync) {
    struct Case {
        bool success;
        ::Backend::ResolveDuplicateLoginResult raised;
        ResolveDataConflictResult reported;
    };
    // With success set, a raised Error is reported as SelectClient. Without it the raised value is
    // ignored: SelectServer comes out as Error.
    const Case cases[] = {
        {true, ::Backend::ResolveDuplicateLoginResult::Error, ResolveDataConflictResult::SelectClient},
        {true, ::Backend::ResolveDuplicateLoginResult::SelectClient, ResolveDataConflictResult::SelectClient},
        {true, ::Backend::ResolveDuplicateLoginResult::SelectServer, ResolveDataConflictResult::SelectServer},
        {false, ::Backend::ResolveDuplicateLoginResult::SelectServer, ResolveDataConflictResult::Error},
    };
    for (const Case& c : cases) {
        VarnokHelper::OnCompleteResolveDuplicateLogin().Raise(c.success, c.raised);
        completions_.clear();
        Sync(LoginResult::SuccessWithResolveDuplicateLogin);
        // The second sync finds the outcome already used and reports Error. This also means that
        // no row can pass on what an earlier row left behind.
        Sync(LoginResult::SuccessWithResolveDuplicateLogin);
        EXPECT_EQ(completions_,
                  (std::vector<Completion>{{SyncResult::Success, c.reported},
                                           {SyncResult::Success, ResolveDataConflictResult::Error}}));
    }
    // Eight syncs have run by now, and none of them contacted the server: after a resolved
    // duplicate login, a sync only reports the outcome.
    EXPECT_TRUE(Requests().empty());
}

// Upload.

class UploadTest : public MirraneConflictTest {
  protected:
    void SetUp() override {
        MirraneConflictTest::SetUp();
        // Both handlers capture the fixture and fill its lists, so they may be called only while
        // the test object lives.
        Extern::MirraneExtern::OnUploadClientData().Add(
            [this](const WireMap& map) { mirrored_.push_back(map); });
        MirraneHelper::OnFailUploadData().Add(
            [this](UploadFailReason reason) { failures_.push_back(reason); });
    }
    std::int32_t Upload(std::string key, std::int32_t index) {
        auto uploading = MirraneHelper::UploadClientData(std::move(key), index);
        return Settle(uploading);
    }
    // The entry's answer, then frames until nothing is in flight.
    std::int32_t Settle(engine::Task<std::int32_t>& task) {
        // The answer says that the upload was started, not that the server accepted it. A refused
        // upload also answers Success, and its failure arrives through failures_.
        EXPECT_TRUE(task.IsCompleted()) << "answers as soon as the work is started";
        std::int32_t answer = task.IsCompleted() ? task.Result() : TivraConstants::Fail;
        // Waiting for the requests and the lock together lets the checks that follow see the
        // server's answer fully handled.
        testing_support::NetworkFramesUntil(
            pump_, [] { return engine::WebRequests::InFlightCount() == 0 && !ExchangeLock::IsHeld(); });
        return answer;
    }
    std::vector<WireMap> mirrored_;
    std::vector<UploadFailReason> failures_;
};

TEST_F(UploadTest, BeforeAnySyncNothingIsSentButTheFacadeHearsOfIt) {
    AddKinds();
    // Success although nothing is sent: being too early is logged but is not reported to the
    // caller as a failure.
    EXPECT_EQ(Upload("Coins", -1), TivraConstants::Success);
    EXPECT_FALSE(Lines("MirraneHelper :: UploadClientDataInternal : not ready : False / True").empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(mirrored_, (std::vector<WireMap>{WireMap{{"Coins", R"({"coins":5})"}}}));

    EXPECT_EQ(Upload("Gems", -1), TivraConstants::Success);
    // A kind that is not registered contributes no item, yet the event is still raised, with an
    // empty map.
    EXPECT_EQ(mirrored_.back(), WireMap{});
    EXPECT_TRUE(Requests().empty());
}

TEST_F(UploadTest, ItemsTravelUnderTheirKeysAndTheAnswerDecides) {
    AddKinds();
    ASSERT_EQ(Sync(), SyncResult::Success);
    backend_->ClearRequests();
    stages_->local[3] = R"({"best":33})";
    EXPECT_EQ(Upload("Stage", 3), TivraConstants::Success);
    ASSERT_EQ(Paths(), (std::vector<std::string>{"/mirrane/UpdateData"}));
    // The brackets and the @ of the key stay as they are, while the JSON is percent-encoded with
    // lowercase hex digits: {"best":33} becomes %7b%22best%22%3a33%7d.
    EXPECT_EQ(Requests()[0].body, "deviceId=dev-1&maps[Stage@3]=%7b%22best%22%3a33%7d");
    EXPECT_EQ(ServerItems()["Stage@3"], R"({"best":33})");
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
    EXPECT_FALSE(Lines("--------- Mirrane :: set LastUpdatedAt : " + ServerStamp()).empty());
    EXPECT_FALSE(
        Lines("MirraneHelper :: UploadClientDataInternal : UpdateData response : success / ").empty());

    backend_->ClearRequests();
    auto several =
        MirraneHelper::UploadClientDatas(std::vector<UploadClientDataParam>{{"Coins", -1}, {"Stage", 1}});
    EXPECT_EQ(Settle(several), TivraConstants::Success);
    EXPECT_EQ(Requests().at(0).body,
              "deviceId=dev-1&maps[Coins]=%7b%22coins%22%3a5%7d&maps[Stage@1]=%7b%22best%22%3a10%7d");
    EXPECT_EQ(mirrored_.back(), (WireMap{{"Coins", R"({"coins":5})"}, {"Stage@1", R"({"best":10})"}}));

    // One item named twice: nothing goes out, and the entry reports the failure.
    backend_->ClearRequests();
    auto twice =
        MirraneHelper::UploadClientDatas(std::vector<UploadClientDataParam>{{"Coins", -1}, {"Coins", -1}});
    // This is the one upload here whose own answer is Fail, because the request cannot be built
    // and so no work is started.
    EXPECT_EQ(Settle(twice), TivraConstants::Fail);
    EXPECT_TRUE(Requests().empty());

    struct Refusal {
        const char* reason;
        UploadFailReason mapped;
    };
    // The reason text alone picks the mapping, and unlisted text falls to Unknown. The first and
    // third texts are close, so keep their wording and the trailing space of the first when
    // editing.
    const Refusal refusals[] = {{"Error occured in update server data ", UploadFailReason::ServerUpdateFail},
                                {"Invalid input", UploadFailReason::NeedUpdateClient},
                                {"Error occured in update data", UploadFailReason::NeedHelpContact},
                                {"something else", UploadFailReason::Unknown}};
    const std::string stamp = MirraneHelper::LastUpdatedAt();
    for (const Refusal& r : refusals) {
        auto fault = On("/UpdateData", FaultKind::ResultWord);
        fault.result = "failure";
        fault.reason = r.reason;
        backend_->AddFault(fault);
        failures_.clear();
        EXPECT_EQ(Upload("Coins", -1), TivraConstants::Success);
        EXPECT_EQ(failures_, std::vector<UploadFailReason>{r.mapped}) << r.reason;
        // The server stored nothing for a refused upload, so the device must keep the stamp of its
        // last accepted data.
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), stamp);
    }
}

TEST_F(UploadTest, ADeviceThatIsNotCurrentIsToldItsSessionExpired) {
    AddKinds();
    ASSERT_EQ(Sync(), SyncResult::Success);
    // Another device took the account over.
    SeedServer({{"Coins", "{}"}});
    EXPECT_EQ(Upload("Coins", -1), TivraConstants::Success);
    // A refusal because of the device has its own mapping, so the game can tell a takeover on
    // another device from a failed update.
    EXPECT_EQ(failures_, std::vector<UploadFailReason>{UploadFailReason::SessionExpired});
    EXPECT_FALSE(Lines("UpdateData response : failure / Unauthorized device").empty());
}

TEST_F(UploadTest, UploadsStartedTogetherKeepTheNewestStamp) {
    AddKinds();
    ASSERT_EQ(Sync(), SyncResult::Success);
    // The first answer comes back slowly, after the second upload could have been served.
    auto slow = On("/UpdateData", FaultKind::Drip);
    slow.milliseconds = 4;
    backend_->AddFault(slow);
    backend_->ClearRequests();
    // Both uploads are started before a single frame runs, so the second is waiting while the
    // first answer drips in.
    auto first = MirraneHelper::UploadClientData("Coins", -1);
    auto second = MirraneHelper::UploadClientData("Stage", 1);
    Settle(first);
    Settle(second);
    ASSERT_EQ(Paths(), (std::vector<std::string>{"/mirrane/UpdateData", "/mirrane/UpdateData"}));
    // If the first upload's late answer were handled last, its older stamp would overwrite the
    // newer one, and the next sync would see a conflict that does not exist.
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
}

}  // namespace
}  // namespace mirrane_tests
