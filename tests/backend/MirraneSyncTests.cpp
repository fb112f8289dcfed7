// The cloud-save sync engine, the data-kind contract and the outside facade against the
// local back-end, with two test kinds: "Coins" (one un-indexed item) and "Stage" (indexed).
#include <gtest/gtest.h>

#include <map>

#include "backend/mirrane/ExchangeLock.h"
#include "backend/mirrane/MirraneExtern.h"
#include "backend/mirrane/MirraneHelper.h"
#include "engine/core/Startup.h"
#include "engine/tasks/CancellationToken.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/ScreenLock.h"
#include "tests/backend/MirraneTestFixture.h"

namespace mirrane_tests {
namespace {

using account_tests::HeaderOf;
using Backend::LoginBridge;
using Backend::LoginResult;
using Backend::VarnokHelper;
using nlohmann::ordered_json;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using namespace TivraPlatform::Mirrane;
using Extern::MirraneExtern;

class TextItem : public DataObjectBase {
  public:
    explicit TextItem(std::string text) : text_(std::move(text)) {}
    std::string ToJsonStr() const override { return text_; }

  private:
    std::string text_;
};

// A kind over a map of index to JSON text; every call it gets is counted.
class TestKind : public DataConverterBase {
  public:
    TestKind(std::string key, bool indexed) : key_(std::move(key)), indexed_(indexed) {}

    std::string Key() const override { return key_; }
    bool IsReadyToSync() const override { return ready; }
    // Records whether the screen lock was held at the latest load, so a test can check after a
    // sync that the lock covered the reading of local data. A missing index gives null, which the
    // additional-info wrapper passes on.
    DataObjectPtr LoadFromClient(std::int32_t index) override {
        lockedWhileLoading = Navlor::ScreenLock::IsLock();
        auto found = local.find(index);
        if (found == local.end()) return nullptr;
        return std::make_shared<TextItem>(found->second);
    }
    // The size kept is that of the whole incoming map, across all kinds. Everything local goes, so
    // items the new data does not name do not survive.
    void ClearDataBeforeSaveToClient(const DataObjects& all) override {
        cleared.push_back(all.size());
        local.clear();
    }
    void SaveToClient(const DataObjectPtr& data) override {
        local[data->Index] = data->ToJsonStr();
        saved.push_back(data->Key);
    }
    // Checks the text with accept, which does not throw on bad JSON, and keeps it verbatim instead
    // of re-serializing it. Tests can therefore compare stored items as exact strings.
    DataObjectPtr LoadFromJsonStr(const std::string& json) override {
        if (!nlohmann::json::accept(json)) return nullptr;
        return std::make_shared<TextItem>(json);
    }
    // The forced failure wins over everything else. An un-indexed kind defers to the base class;
    // an indexed one answers the fixed list if there is one, which is how a test feeds in
    // duplicates such as {1, 1}. Otherwise the map's ascending keys are used, such as 1 and 3 for
    // the stages.
    std::optional<std::vector<std::int32_t>> GetAllClientDataIndices() override {
        if (failCount) return std::nullopt;
        if (!indexed_) return DataConverterBase::GetAllClientDataIndices();
        if (!indices.empty()) return indices;
        std::vector<std::int32_t> out;
        for (const auto& [index, text] : local) out.push_back(index);
        return out;
    }

    std::map<std::int32_t, std::string> local;
    std::vector<std::int32_t> indices;  // not empty: answered instead of the map's
    bool ready = true;
    bool failCount = false;
    bool lockedWhileLoading = false;
    std::vector<std::size_t> cleared;
    std::vector<std::string> saved;

  private:
    // Placed before the "@" in item keys, as in "Stage@3"; an un-indexed item has the kind's key
    // alone.
    std::string key_;
    bool indexed_;
};

// Pairs the two arguments of one completion event. The defaulted comparison lets a test check the
// whole list of completions, order included, with a single EXPECT_EQ.
struct Completion {
    SyncResult sync;
    ResolveDataConflictResult resolve;
    bool operator==(const Completion&) const = default;
};

class MirraneSyncTest : public MirraneTest {
  protected:
    // The static state is reset before the asset, the login, the device id and the completion
    // handler are put in place. No kind is registered here, so a test that does not call AddKinds
    // syncs with none.
    void SetUp() override {
        MirraneTest::SetUp();
        Reset();
        WriteCloudAsset();
        LogIn();
        engine::PlayerPrefs::SetString(MirraneHelper::DeviceIdKey, "dev-1");
        MirraneHelper::OnCompleteDataSync().Add([this](SyncResult sync, ResolveDataConflictResult resolve) {
            completions_.push_back({sync, resolve});
        });
    }
    void Reset() {
        MirraneHelper::ResetForTests();
        MirraneExtern::ResetForTests();
        Navlor::ScreenLock::ResetForTests();
    }
    // Both kinds registered, with a coin record and two stages.
    void AddKinds() {
        coins_->local[-1] = R"({"coins":5})";
        stages_->local[1] = R"({"best":10})";
        stages_->local[3] = R"({"best":30})";
        MirraneHelper::AddDataConverter(coins_);
        MirraneHelper::AddDataConverter(stages_);
    }
    // The flag picks the entry point and the login type that goes with it: GOOGLE for a social
    // login, NONE for the one at start. The call returns once the sync has completed.
    SyncResult Sync(LoginResult result = LoginResult::Success, bool social = false) {
        auto syncing = social ? MirraneHelper::SyncWithSocialLoginResult(result, LoginBridge::TYPE::GOOGLE)
                              : MirraneHelper::SyncWithInitLoginResult(result, LoginBridge::TYPE::NONE);
        return Await(syncing, 0.1);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : Requests()) paths.push_back(request.path);
        return paths;
    }
    // Takes the stamp from the back-end's dumped state, independently of what the device has
    // stored. An empty string means there is no entry for "u-1".
    std::string ServerStamp() {
        const nlohmann::json state = backend_->DumpState();
        for (const auto& entry : state["cloudData"])
            if (entry["userId"] == "u-1") return entry["lastUpdatedAt"].get<std::string>();
        return {};
    }
    Fault On(const std::string& endpoint, FaultKind kind) {
        Fault fault;
        fault.method = "POST";
        fault.path = "/mirrane" + endpoint;
        fault.kind = kind;
        return fault;
    }
    // Keeps the members in the order they were sent, and ordered_json compares in that order too,
    // so an equality check on a whole body also pins the member order. An index past the recorded
    // requests throws.
    ordered_json BodyOf(std::size_t request) { return ordered_json::parse(Requests().at(request).body); }

    std::shared_ptr<TestKind> coins_ = std::make_shared<TestKind>("Coins", false);
    std::shared_ptr<TestKind> stages_ = std::make_shared<TestKind>("Stage", true);
    std::vector<Completion> completions_;
};

// Accepts 36 characters in the 8-4-4-4-12 grouping, with lower-case hex digits and hyphens at 8,
// 13, 18 and 23, followed by the suffix of nine characters: 45 in all. Upper-case digits are
// refused.
bool IsDeviceId(const std::string& id) {
    static const std::string suffix = "_DEVICEID";
    // The length is tested first because compare throws when its start lies past the end of the
    // string; it also keeps the indexing in the loop within bounds.
    if (id.size() != 36 + suffix.size() || id.compare(36, suffix.size(), suffix) != 0) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = id[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Reading the id does not create one: without a stored value it reads "NONE" until Init runs. Init
// writes only when nothing is stored and does not check the form of what it finds, so "kept"
// survives although it does not look like a made id.
TEST_F(MirraneSyncTest, AFreshInstallMakesADeviceIdOnceAndAStoredOneStays) {
    engine::PlayerPrefs::DeleteKey(MirraneHelper::DeviceIdKey);
    EXPECT_EQ(MirraneHelper::DeviceId(), "NONE");
    MirraneHelper::Init();
    const std::string made = engine::PlayerPrefs::GetString(MirraneHelper::DeviceIdKey);
    EXPECT_TRUE(IsDeviceId(made)) << made;
    MirraneHelper::Init();
    EXPECT_EQ(MirraneHelper::DeviceId(), made);
    engine::PlayerPrefs::SetString(MirraneHelper::DeviceIdKey, "kept");
    MirraneHelper::Init();
    EXPECT_EQ(MirraneHelper::DeviceId(), "kept");
}

TEST_F(MirraneSyncTest, TheGameAtStartMakesOnlyTheDeviceIdAndSendsNothing) {
    engine::PlayerPrefs::DeleteKey(MirraneHelper::DeviceIdKey);
    // Hooks registered earlier are dropped so that the phase runs just the two registered below;
    // they are dropped again afterwards so that none stays behind for a later test.
    engine::Startup::ClearForTests();
    MirraneConfig::RegisterStartupHooks();
    MirraneHelper::RegisterStartupHooks();
    engine::Startup::RunPhase(engine::LoadPhase::AfterAssembliesLoaded);
    // The condition is never true, so frames keep running until the time limit ends them. That
    // gives a request started by a hook the chance to show up before the list is checked for
    // emptiness.
    testing_support::NetworkFramesUntil(
        pump_, [] { return false; }, 0.5, std::chrono::milliseconds(300));
    engine::Startup::ClearForTests();
    EXPECT_TRUE(IsDeviceId(MirraneHelper::DeviceId()));
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(MirraneHelper::IsSyncInitialized());
    EXPECT_TRUE(MirraneHelper::IsDataObjectReady()) << "no kind in this game";
}

// Each way of allowing a sync is tried with the others off, so that each is shown to be enough
// alone. A sync that is not allowed still raises its completion, with NotAllowed and None, but
// does not count as initialized.
TEST_F(MirraneSyncTest, SyncIsAllowedByTheFlagTheSectionOrASocialLoginAndOtherwiseSendsNothing) {
    EXPECT_FALSE(MirraneHelper::IsAllowedDataSync());
    EXPECT_EQ(Sync(), SyncResult::NotAllowed);
    EXPECT_EQ(completions_,
              (std::vector<Completion>{{SyncResult::NotAllowed, ResolveDataConflictResult::None}}));
    EXPECT_FALSE(MirraneHelper::IsSyncInitialized());
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(Lines("MirraneHelper :: if you want sync, you'll need a social login").empty());

    MirraneHelper::SetUseAlwaysSync(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(MirraneHelper::UseAlwaysSyncKey), 1);
    EXPECT_TRUE(MirraneHelper::IsAllowedDataSync());
    // The flag goes back off before the login type is set; otherwise the next check would pass
    // because of the flag.
    MirraneHelper::SetUseAlwaysSync(false);
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::GOOGLE);
    EXPECT_TRUE(MirraneHelper::IsAllowedDataSync());
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::NONE);
    EXPECT_FALSE(MirraneHelper::IsAllowedDataSync());
    // The login type is NONE and the flag is off by now, so useAnonymousSync in the rewritten
    // section is left as the reason for the allowance. The cached config is reset before the asset
    // is written again.
    NewCloudProcess();
    ::Backend::ConfigManager::ResetForTests();
    WriteCloudAsset([](ordered_json& section) { section["useAnonymousSync"] = true; });
    EXPECT_TRUE(MirraneHelper::IsAllowedDataSync());
}

// The readiness check stops at the first kind that is not ready and logs that one alone. The wait
// repeats the check once a second of game time and answers false, not an error, when it runs out.
TEST_F(MirraneSyncTest, ReadinessNamesTheFirstKindNotReadyAndTheWaitGivesUpAfterFifteenSeconds) {
    AddKinds();
    EXPECT_TRUE(MirraneHelper::IsReadyToSync());
    coins_->ready = false;
    stages_->ready = false;
    console_.Clear();
    EXPECT_FALSE(MirraneHelper::IsDataObjectReady());
    EXPECT_EQ(Lines("Mirrane :: Coins is false").size(), 1u);
    EXPECT_TRUE(Lines("Mirrane :: Stage is false").empty());

    // With Coins ready, Stage becomes the kind that blocks, so its line should appear once for
    // each of the 15 checks.
    coins_->ready = true;
    console_.Clear();
    auto waiting = MirraneHelper::WaitUntilReadyToSync();
    int frames = 0;
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_,
        [&] {
            // The condition is evaluated as frames are pumped, so counting its calls measures game
            // time: at 0.25 seconds a frame, 15 seconds take 60 frames.
            ++frames;
            return waiting.IsCompleted();
        },
        0.25));
    EXPECT_FALSE(waiting.Result());
    EXPECT_EQ(Lines("Mirrane :: WaitUntilReadyToSync : wait ..").size(), 15u);
    EXPECT_EQ(Lines("Mirrane :: Stage is false").size(), 15u);
    EXPECT_EQ(Lines("--------------------- Mirrane :: WaitUnitlReadyToSync : timeout !!").size(), 1u);
    // Counts move in steps of 0.25 seconds: 59 frames make 14.75 and fail, 60 make 15 and pass.
    EXPECT_GE(frames * 0.25, 14.9) << "15 waits of a second of game time";

    // Now every kind is ready and the flag allows the sync, which leaves the login helper's own
    // readiness as the cause of the failure.
    stages_->ready = true;
    VarnokHelper::SetIsReady(false);
    MirraneHelper::SetUseAlwaysSync(true);
    EXPECT_EQ(Sync(), SyncResult::Fail);
    EXPECT_FALSE(Lines("MirraneHelper :: Sync Fail. IsReady is false").empty());
    EXPECT_TRUE(Requests().empty());
}

// Follows one device through three syncs: a first upload, a repeat with equal data, and one after
// a local change. The later stages depend on the server copy and the stamp left by the first.
TEST_F(MirraneSyncTest, AFirstSyncUploadsEverythingAndStoresTheStamp) {
    AddKinds();
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::GOOGLE);
    ASSERT_EQ(engine::PlayerPrefs::GetInt(MirraneHelper::UseAlwaysSyncKey), 0);
    std::vector<std::string> order;
    // The handler records the flag's value at the moment of the event. It was 0 before the sync,
    // so "success:1" shows that a successful sync turns the flag on before the success event is
    // raised, and that this event comes before the completion.
    MirraneHelper::OnSuccessDataSync().Add([&] {
        order.push_back("success:" +
                        std::to_string(engine::PlayerPrefs::GetInt(MirraneHelper::UseAlwaysSyncKey)));
    });
    MirraneHelper::OnCompleteDataSync().Add(
        [&](SyncResult, ResolveDataConflictResult) { order.push_back("complete"); });
    EXPECT_EQ(Sync(), SyncResult::Success);
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"/mirrane/LoadDataIfNotEqual", "/mirrane/ReplaceDataIfNotEqual"}));
    // The device has never synced, so it sends "NONE" as its stamp. The count of 3 is one coin
    // record plus two stages.
    EXPECT_EQ(BodyOf(0), ordered_json::parse(R"({"deviceId":"dev-1","lastUpdatedAt":"NONE","keyCounts":3})"));
    // The form escapes the JSON values with lower-case hex but leaves the brackets and the "@" of
    // the field names as they are. Items come in key order, Coins first and then the stages by
    // index.
    EXPECT_EQ(Requests()[1].body,
              "deviceId=dev-1&lastUpdatedAt=NONE&clientData[Coins]=%7b%22coins%22%3a5%7d&clientData[Stage@1]="
              "%7b%22best%22%3a10%7d&clientData[Stage@3]=%7b%22best%22%3a30%7d");
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
    EXPECT_NE(MirraneHelper::LastUpdatedAt(), "NONE");
    EXPECT_EQ(order, (std::vector<std::string>{"success:1", "complete"}));
    EXPECT_EQ(completions_,
              (std::vector<Completion>{{SyncResult::Success, ResolveDataConflictResult::None}}));
    EXPECT_TRUE(MirraneHelper::IsSyncInitialized());
    EXPECT_FALSE(Lines("Mirrane :: SyncWithInitLoginResult : invoke callback with : Success, NONE").empty());
    EXPECT_FALSE(Lines("Mirrane :: SyncWithInitLoginResult end ?").empty());
    EXPECT_FALSE(Lines("--------- Mirrane :: set LastUpdatedAt : " + ServerStamp()).empty());

    // The server now equals the device: nothing changes.
    const std::string stamp = MirraneHelper::LastUpdatedAt();
    backend_->ClearRequests();
    // Goes through the social entry point this time. One load is enough, since an equal answer
    // needs no replace, and the stored stamp stays the same.
    EXPECT_EQ(Sync(LoginResult::Success, true), SyncResult::Success);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/mirrane/LoadDataIfNotEqual"}));
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), stamp);
    EXPECT_TRUE(coins_->cleared.empty());
    EXPECT_FALSE(Lines("Mirrane ::SyncWithSocialLoginResult : Success, GOOGLE").empty());
    EXPECT_FALSE(Lines("Mirrane :: SyncWithSocialLoginResult end ?").empty());

    // A real difference waits for the conflict step: nothing is written on either side.
    stages_->local[4] = R"({"best":40})";
    backend_->ClearRequests();
    EXPECT_EQ(Sync(), SyncResult::Fail);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/mirrane/LoadDataIfNotEqual"}));
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), stamp);
    EXPECT_TRUE(stages_->cleared.empty());
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "no conflict step is installed"));
}

// A fault replaces the result word of one endpoint per case. Cases on the replace endpoint let the
// load run normally first, so they test the second half of the exchange; cases on the load
// endpoint end before any replace.
TEST_F(MirraneSyncTest, TheAnswerWordsOfALoadAndAReplaceDecideTheSync) {
    MirraneHelper::SetUseAlwaysSync(true);
    struct Case {
        const char* name;
        const char* endpoint;
        const char* word;
        SyncResult result;
        const char* line;  // null: none asked for
    };
    const Case cases[] = {
        {"no need", "/ReplaceDataIfNotEqual", "No Need for Data Sync", SyncResult::Success,
         "MirraneHelper :: No Need for Data Sync , "},
        {"replace refused", "/ReplaceDataIfNotEqual", "failure", SyncResult::Fail, nullptr},
        {"load failure", "/LoadDataIfNotEqual", "failure", SyncResult::Fail, nullptr},
        {"unsupported", "/LoadDataIfNotEqual", "weird", SyncResult::Fail,
         "not supported sync result : weird"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's fault, which could otherwise decide this case's sync as
        // well.
        backend_->ClearFaults();
        Fault fault = On(c.endpoint, FaultKind::ResultWord);
        fault.result = c.word;
        backend_->AddFault(fault);
        console_.Clear();
        EXPECT_EQ(Sync(), c.result);
        // Holds even for "No Need for Data Sync", which counts as a success of the sync but brings
        // no new stamp to the device.
        EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "NONE") << "only a replace's success stores the stamp";
        if (c.line != nullptr) {
            EXPECT_FALSE(Lines(c.line).empty()) << c.line;
        }
    }
    // Reads the console left by the last case, since each pass clears it at its start. The
    // unsupported word therefore has to stay last in the table.
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "not supported sync result : weird"));
}

TEST_F(MirraneSyncTest, LoginResultsOtherThanSuccessSendNothing) {
    MirraneHelper::SetUseAlwaysSync(true);
    EXPECT_EQ(Sync(LoginResult::NetworkError), SyncResult::Fail);
    EXPECT_FALSE(Lines("MirraneHelper :: Login callback result is .. NetworkError").empty());
    // A failed login still counts as an initialized sync, unlike a sync that was not allowed.
    EXPECT_TRUE(MirraneHelper::IsSyncInitialized());

    // Nothing has been set as the outcome of the duplicate login, so the completion carries Error,
    // while the sync itself is still a Success.
    EXPECT_EQ(Sync(LoginResult::SuccessWithResolveDuplicateLogin), SyncResult::Success);
    MirraneHelper::SetTempResolveDuplicateLoginResult(ResolveDuplicateLoginResult::SelectServer);
    EXPECT_EQ(Sync(LoginResult::SuccessWithResolveDuplicateLogin), SyncResult::Success);
    // The outcome set above is used up by one sync: the first call reports SelectServer, and this
    // one is back to Error.
    EXPECT_EQ(Sync(LoginResult::SuccessWithResolveDuplicateLogin), SyncResult::Success);
    EXPECT_EQ(completions_,
              (std::vector<Completion>{{SyncResult::Fail, ResolveDataConflictResult::None},
                                       {SyncResult::Success, ResolveDataConflictResult::Error},
                                       {SyncResult::Success, ResolveDataConflictResult::SelectServer},
                                       {SyncResult::Success, ResolveDataConflictResult::Error}}));
    EXPECT_TRUE(Requests().empty());
}

// A sync takes the lock when it is free and gives it back at its end. When the lock is already
// held, the sync runs all the same and leaves it held.
TEST_F(MirraneSyncTest, TheScreenLockIsTakenOnlyWhenFree) {
    AddKinds();
    MirraneHelper::SetUseAlwaysSync(true);
    EXPECT_EQ(Sync(), SyncResult::Success);
    EXPECT_TRUE(coins_->lockedWhileLoading);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    Navlor::ScreenLock::Lock();
    EXPECT_EQ(Sync(), SyncResult::Success);
    EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "someone else's lock stays";
}

// Covers the path from a key to an item and back: "Stage@3" is split into kind and index for
// loading, and the index is joined on again for the item's own key. Index -1 stands for an
// un-indexed item and adds no suffix.
TEST_F(MirraneSyncTest, ItemsTakeTheirKeysFromTheirKindAndIndex) {
    AddKinds();
    auto single = stages_->LoadFromJsonStrWithSetAdditionalInfo("{}", -1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->Key, "Stage");
    auto third = MirraneHelper::ConvertJsonDataToDataObject("Stage@3", "{}");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Key, "Stage@3");
    EXPECT_EQ(third->Index, 3);
    EXPECT_EQ(third->ConverterKey, "Stage");
    auto zero = stages_->LoadFromClientWithSetAdditionalInfo(1);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->Key, "Stage@1");
    EXPECT_FALSE(stages_->LoadFromClientWithSetAdditionalInfo(7)) << "no such item";

    console_.Clear();
    // The kind is known but "x" is not a number, so the result is null with both an error and a
    // warning. An unknown kind, tried next, also gives null but logs no error.
    EXPECT_FALSE(MirraneHelper::ConvertJsonDataToDataObject("Stage@x", "{}"));
    EXPECT_TRUE(console_.Contains(
        engine::LogType::Error,
        "MirraneHelper.ConvertJsonDataToDataObject exception Input string was not in a correct format."));
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Warning, "MirraneHelper : ConvertJsonDataToDataObject exception"));
    console_.Clear();
    EXPECT_FALSE(MirraneHelper::ConvertJsonDataToDataObject("Other@1", "{}"));
    EXPECT_TRUE(console_.Messages(engine::LogType::Error).empty()) << "no kind, no report";

    auto wire = MirraneHelper::SerializeAllClientData();
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->size(), 3u);
    EXPECT_EQ(wire->begin()->first, "Coins");
    EXPECT_EQ(MirraneHelper::GetAllDataKeyCounts(), 3);
    // Both entries would get the key "Stage@1". The collection is refused as a whole rather than
    // losing one of them, and serializing, which needs that collection, fails with it.
    stages_->indices = {1, 1};
    EXPECT_FALSE(MirraneHelper::GetAllClientDataObjects()) << "two items with one key";
    EXPECT_FALSE(MirraneHelper::SerializeAllClientData());

    struct Refused {
        const char* key;
        const char* line;
    };
    // Covers a key already taken and three malformed ones. The "@" separates kind from index in
    // item keys, so a kind named "Stage@1" could not be told apart from item 1 of "Stage".
    const Refused refused[] = {
        {"Coins", "An item with the same key has already been added. Key: Coins"},
        {"Stage.x", "may hold only letters, digits"},
        {"Stage@1", "may hold only letters, digits"},
        {"", "may hold only letters, digits"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.key);
        console_.Clear();
        auto other = std::make_shared<TestKind>(r.key, false);
        // Acts as a probe: had the refused kind been added, it would make the readiness check
        // below answer false.
        other->ready = false;
        MirraneHelper::AddDataConverter(other);
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, r.line));
        EXPECT_TRUE(MirraneHelper::IsDataObjectReady()) << "the first stays, nothing else is added";
    }
    console_.Clear();
    MirraneHelper::AddDataConverter(nullptr);
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error, "MirraneHelper.AddDataConverter dataConverter is null"));
}

// SaveToClient checks the whole map before it clears anything, so a refused map costs the device
// no data. An accepted one replaces the contents of the registered kinds.
TEST_F(MirraneSyncTest, AMapIsWrittenWholeOrNotAtAll) {
    AddKinds();
    // Fills in by hand the kind, index and key that loading through a converter would set, with
    // the key built by the same ItemKey rule.
    auto item = [](const std::string& kind, std::int32_t index, const std::string& json) {
        auto made = std::make_shared<TextItem>(json);
        made->ConverterKey = kind;
        made->Index = index;
        made->Key = DataConverterBase::ItemKey(kind, index);
        return made;
    };
    auto refused = std::make_shared<DataObjects>();
    (*refused)["Coins"] = item("Coins", -1, "{}");
    (*refused)["Gems"] = item("Gems", -1, "{}");
    (*refused)["Stage@2"] = item("Stage", 2, "{}");
    EXPECT_EQ(MirraneHelper::SaveToClient(refused), TivraModule::TivraConstants::Fail);
    EXPECT_EQ(MirraneHelper::SaveToClient(std::make_shared<DataObjects>()),
              TivraModule::TivraConstants::Fail);
    EXPECT_EQ(MirraneHelper::SaveToClient(nullptr), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(coins_->cleared.empty());
    EXPECT_TRUE(stages_->cleared.empty());
    EXPECT_EQ(stages_->local.size(), 2u) << "the device's data is untouched";

    auto whole = std::make_shared<DataObjects>();
    (*whole)["Stage@2"] = item("Stage", 2, R"({"best":2})");
    (*whole)["Coins"] = item("Coins", -1, R"({"coins":9})");
    (*whole)["Stage@5"] = item("Stage", 5, R"({"best":5})");
    EXPECT_EQ(MirraneHelper::SaveToClient(whole), TivraModule::TivraConstants::Success);
    // Each kind is cleared once and sees the full map of 3 items, not its own share of 1 or 2.
    EXPECT_EQ(coins_->cleared, (std::vector<std::size_t>{3}));
    EXPECT_EQ(stages_->cleared, (std::vector<std::size_t>{3}));
    EXPECT_EQ(stages_->saved, (std::vector<std::string>{"Stage@2", "Stage@5"}));
    // Stages 1 and 3 are gone because the new map does not name them; what remains is exactly the
    // saved set.
    EXPECT_EQ(stages_->local,
              (std::map<std::int32_t, std::string>{{2, R"({"best":2})"}, {5, R"({"best":5})"}}));
    EXPECT_EQ(coins_->local.at(-1), R"({"coins":9})");

    // A wire map with an entry of a registered kind that does not load is refused whole;
    // entries of no kind are skipped.
    EXPECT_FALSE(MirraneHelper::DeserializeWithDataObjects(WireMap{{"Coins", "{}"}, {"Stage@x", "{}"}}));
    EXPECT_FALSE(
        MirraneHelper::DeserializeWithDataObjects(WireMap{{"Coins", "{}"}, {"Stage@1", "not json"}}));
    // Reading is more lenient than writing here: "Gems@1" is left out and Coins still loads,
    // whereas SaveToClient above refused a map with a Gems entry.
    auto skipped = MirraneHelper::DeserializeWithDataObjects(WireMap{{"Coins", "{}"}, {"Gems@1", "{}"}});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->size(), 1u);
    // The refused map is kept as JSON text under the corrupt-data key, so the server's copy is not
    // lost.
    EXPECT_FALSE(MirraneHelper::SaveExternalDataToClient(WireMap{{"Coins", "{}"}, {"Stage@x", "{}"}}));
    EXPECT_EQ(engine::PlayerPrefs::GetString(MirraneHelper::CorruptServerDataKey),
              R"({"Coins":"{}","Stage@x":"{}"})");
    EXPECT_EQ(coins_->cleared.size(), 1u) << "nothing cleared since";
}

// Server data that cannot be loaded must not reach the point where local items are cleared. The
// sync fails, the damaged copy is stored for later and the device keeps its coins.
TEST_F(MirraneSyncTest, ADamagedServerCopyIsSetAsideAndClearsNothing) {
    AddKinds();
    MirraneHelper::SetUseAlwaysSync(true);
    // Puts a server copy with a stamp of its own in place, in which Coins is sound and "Stage@x"
    // has no usable index. The sound entry is not applied on its own.
    backend_->Seed({{"cloudData",
                     {{{"userId", "u-1"},
                       {"lastUpdatedAt", "s0"},
                       {"deviceId", "dev-1"},
                       {"items", {{"Coins", R"({"coins":1})"}, {"Stage@x", "{}"}}}}}}});
    console_.Clear();
    EXPECT_EQ(Sync(), SyncResult::Fail);
    // The items are JSON texts inside a JSON object, so their quotes appear escaped in the stored
    // string.
    EXPECT_EQ(engine::PlayerPrefs::GetString(MirraneHelper::CorruptServerDataKey),
              R"({"Coins":"{\"coins\":1}","Stage@x":"{}"})");
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "it is kept under MIRRANE_SERVERDATA.corrupt"));
    EXPECT_TRUE(coins_->cleared.empty());
    EXPECT_EQ(coins_->local.at(-1), R"({"coins":5})");

    // Swaps the object of items for an array of its values. This is wrong in shape rather than in
    // one entry, yet it is kept in the same way, and it overwrites the copy stored just before.
    Fault wrong = On("/LoadDataIfNotEqual", FaultKind::WrongTypes);
    wrong.members = {{"serverData", TivraBackend::JsonSwap::Array}};
    backend_->AddFault(wrong);
    EXPECT_EQ(Sync(), SyncResult::Fail);
    EXPECT_EQ(engine::PlayerPrefs::GetString(MirraneHelper::CorruptServerDataKey),
              R"(["{\"coins\":1}","{}"])")
        << "the latest only";
    EXPECT_TRUE(coins_->cleared.empty());
    EXPECT_EQ(completions_.back(), (Completion{SyncResult::Fail, ResolveDataConflictResult::None}));
}

// Having no kinds and failing to count are different cases: the first is a valid count of 0 and
// the sync goes on, the second stops the sync before any request.
TEST_F(MirraneSyncTest, KeyCountsAreZeroWithoutKindsAndAFailedCountSendsNothing) {
    MirraneHelper::SetUseAlwaysSync(true);
    EXPECT_EQ(Sync(), SyncResult::Success);
    EXPECT_EQ(BodyOf(0)["keyCounts"], 0);
    // No clientData field is sent at all when there are no items; the form ends after the stamp.
    EXPECT_EQ(Requests()[1].body, "deviceId=dev-1&lastUpdatedAt=NONE") << "an empty clientData";

    AddKinds();
    // Makes the stage kind answer nullopt for its indices. One failing kind fails the total, so a
    // partial count of just the coins is not sent.
    stages_->failCount = true;
    backend_->ClearRequests();
    EXPECT_EQ(MirraneHelper::GetAllDataKeyCounts(), TivraModule::TivraConstants::Fail);
    EXPECT_EQ(Sync(), SyncResult::Fail);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error, "a data kind failed to count its items; nothing is sent"));
}

// The exchange lock covers the load and the replace as one unit. The second sync therefore loads
// after the first has stored its new stamp, finds its data equal to the server's and needs no
// replace.
TEST_F(MirraneSyncTest, TwoSyncsStartedTogetherReachTheServerOneAfterTheOther) {
    AddKinds();
    MirraneHelper::SetUseAlwaysSync(true);
    // Both calls are made before any frame is pumped, so they are in progress together.
    auto first = MirraneHelper::SyncWithInitLoginResult(LoginResult::Success, LoginBridge::TYPE::NONE);
    auto second = MirraneHelper::SyncWithSocialLoginResult(LoginResult::Success, LoginBridge::TYPE::GOOGLE);
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_, [&] { return first.IsCompleted() && second.IsCompleted(); }));
    EXPECT_EQ(first.Result(), SyncResult::Success);
    EXPECT_EQ(second.Result(), SyncResult::Success);
    // Three requests, not four. Without the lock the second load could go out before the first
    // replace and still carry the stamp "NONE".
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"/mirrane/LoadDataIfNotEqual", "/mirrane/ReplaceDataIfNotEqual",
                                        "/mirrane/LoadDataIfNotEqual"}));
    EXPECT_EQ(BodyOf(2)["lastUpdatedAt"], MirraneHelper::LastUpdatedAt())
        << "the second asked with the new stamp";
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), ServerStamp());
    EXPECT_FALSE(ExchangeLock::IsHeld());
}

// Each failed precondition turns into a plain false or an empty optional, with no request sent.
// The causes are tried one after another: a cancelled token, the login helper not ready, and a
// data kind not ready.
TEST_F(MirraneSyncTest, TheFacadeChecksItsPreconditionsBeforeAnyRequest) {
    AddKinds();
    engine::CancellationTokenSource cancelled;
    cancelled.Cancel();
    // Calls the four request methods with one token and reduces each answer to a bool; for the
    // download that is whether it returned a map.
    auto run = [&](engine::CancellationToken token) {
        std::vector<bool> answers;
        auto a = MirraneExtern::SendMyDeviceIdToServerAsync(token);
        answers.push_back(Await(a));
        auto b = MirraneExtern::ReplaceDataIfNotEqualAsync(WireMap{{"Coins", "{}"}}, token);
        answers.push_back(Await(b));
        auto c = MirraneExtern::UpdateDataAsync(WireMap{{"Coins", "{}"}}, token);
        answers.push_back(Await(c));
        auto d = MirraneExtern::DownloadServerGameDataAsync("t-1", token);
        answers.push_back(Await(d).has_value());
        return answers;
    };
    // A token cancelled before the call gives an ordinary negative answer. Cancelling while the
    // request is running ends the task as cancelled instead.
    EXPECT_EQ(run(cancelled.Token()), (std::vector<bool>{false, false, false, false}));
    VarnokHelper::SetIsReady(false);
    EXPECT_EQ(run({}), (std::vector<bool>{false, false, false, false}));
    // The login helper is ready again, so the not-ready stage kind is what stops the next calls.
    VarnokHelper::SetIsReady(true);
    stages_->ready = false;
    auto upload = MirraneExtern::ReplaceDataIfNotEqualAsync(WireMap{{"Coins", "{}"}}, {});
    EXPECT_FALSE(Await(upload)) << "a kind not ready";
    // This call sends nothing in any case; it writes to the device, and the empty `cleared` list
    // below shows that it stopped before touching local data.
    EXPECT_FALSE(MirraneExtern::ReplaceCurrentGameDataWithRequestedData(WireMap{{"Coins", "{}"}}));
    EXPECT_FALSE(
        Lines("MirraneExtension.ReplaceCurrentGameDataWithRequestedData::Failed/Not Ready to Sync").empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(stages_->cleared.empty());
}

// Takes the facade through upload, update, download and local replacement in turn. The steps build
// on each other: the download returns what the uploads left on the server, and the replacement
// then uses the downloaded map.
TEST_F(MirraneSyncTest, TheFacadeMovesWholeDataSets) {
    AddKinds();
    VarnokHelper::SetIsReady(true);
    VarnokHelper::SetAccessToken("t-1");
    auto sending = MirraneExtern::SendMyDeviceIdToServerAsync({});
    EXPECT_TRUE(Await(sending));
    EXPECT_FALSE(
        Lines("MirraneExtension.SendMyDeviceIdToServerAsync_response(result:success|reason:)").empty());

    auto replacing = MirraneExtern::ReplaceDataIfNotEqualAsync(WireMap{{"Coins", R"({"coins":7})"}}, {});
    EXPECT_TRUE(Await(replacing));
    auto form = Requests().back().body;
    // The local time in "MM/dd/yyyy HH:mm:ss", escaped.
    ASSERT_GT(form.size(), 40u);
    // The prefix is 29 characters long: 14 for "deviceId=dev-1", 1 for "&" and 14 for
    // "lastUpdatedAt=".
    EXPECT_EQ(form.substr(0, 29), "deviceId=dev-1&lastUpdatedAt=");
    // The stamp has 19 characters, and escaping its two slashes and two colons adds 2 each, which
    // makes 27. The separators then start at 2, 7, 14, 17 and 22; just these are compared, as the
    // digits depend on the clock.
    std::string stamp = form.substr(29, 27);
    EXPECT_EQ(stamp.substr(2, 3) + stamp.substr(7, 3) + stamp.substr(14, 1) + stamp.substr(17, 3) +
                  stamp.substr(22, 3),
              "%2f%2f+%3a%3a")
        << stamp;
    EXPECT_FALSE(Lines("MirraneExtension.UploadMyClientGameDataToServerAsync_response(result:success|reason:|"
                       "lastUpdatedAt:")
                     .empty());
    EXPECT_EQ(MirraneHelper::LastUpdatedAt(), "NONE") << "the facade stores no stamp";

    // The same word is judged differently by the two methods: a replace with nothing to do counts
    // as done and answers true, while an update answers false.
    Fault noNeed = On("/ReplaceDataIfNotEqual", FaultKind::ResultWord);
    noNeed.result = "No Need for Data Sync";
    Fault noNeedUpdate = On("/UpdateData", FaultKind::ResultWord);
    noNeedUpdate.result = "No Need for Data Sync";
    backend_->AddFault(noNeed);
    backend_->AddFault(noNeedUpdate);
    auto again = MirraneExtern::ReplaceDataIfNotEqualAsync(WireMap{{"Coins", "{}"}}, {});
    EXPECT_TRUE(Await(again));
    auto updating = MirraneExtern::UpdateDataAsync(WireMap{{"Coins", "{}"}}, {});
    EXPECT_FALSE(Await(updating));
    EXPECT_FALSE(Lines("MirraneExtension.UpdateDataAsync_response(result:No Need for Data Sync|").empty());

    backend_->ClearRequests();
    // The stored token differs from the one passed in, so the header checked below can only have
    // come from the argument.
    VarnokHelper::SetAccessToken("t-stale");
    auto downloading = MirraneExtern::DownloadServerGameDataAsync("t-1", {});
    auto downloaded = Await(downloading);
    ASSERT_TRUE(downloaded);
    // The server first got {"coins":7} and then "{}". The fault changed only the word of the
    // answer, so the later data was stored all the same.
    EXPECT_EQ(downloaded->at("Coins"), "{}") << "the last replace's data";
    EXPECT_EQ(HeaderOf(Requests()[0], "Authorization"), "Bearer t-1");
    EXPECT_EQ(BodyOf(0)["deviceId"], "dev-1");
    EXPECT_FALSE(
        Lines("MirraneExtension.DownloadServerGameDataAsyn::response(result:success|reason:|isEqual:False|")
            .empty());

    // Downloading only returns the data: the device still holds its own coin record and both
    // stages.
    auto local = MirraneExtern::GetAllClientGameData();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->size(), 3u);

    std::vector<std::string> raised;
    MirraneHelper::OnSuccessDataSync().Add([&] { raised.push_back("success"); });
    // Starts the record afresh, so that what is checked below comes from the replacement alone.
    completions_.clear();
    // Neither an empty map nor a missing one clears a kind or raises an event. Accepting either
    // would leave the device without its data.
    EXPECT_FALSE(MirraneExtern::ReplaceCurrentGameDataWithRequestedData(WireMap{}))
        << "an empty map wipes nothing";
    EXPECT_FALSE(MirraneExtern::ReplaceCurrentGameDataWithRequestedData(std::nullopt));
    EXPECT_TRUE(raised.empty());
    EXPECT_TRUE(completions_.empty());
    EXPECT_TRUE(coins_->cleared.empty());
    // The download holds only Coins, yet the stages are emptied too, since every registered kind
    // is cleared before the write. Success is raised once, and the completion reports SelectServer
    // because the server's data was taken.
    EXPECT_TRUE(MirraneExtern::ReplaceCurrentGameDataWithRequestedData(*downloaded));
    EXPECT_EQ(coins_->local.at(-1), "{}");
    EXPECT_TRUE(stages_->local.empty());
    EXPECT_EQ(raised, (std::vector<std::string>{"success"}));
    EXPECT_EQ(completions_,
              (std::vector<Completion>{{SyncResult::Success, ResolveDataConflictResult::SelectServer}}));
}

// Cancelling ends the caller's wait but does not withdraw the request, so the server may still act
// on it after the task has ended as cancelled.
TEST_F(MirraneSyncTest, ACancelledWaitEndsAsCancelledAndTheRequestRunsOn) {
    VarnokHelper::SetIsReady(true);
    Fault slow = On("/UpdateDeviceId", FaultKind::Delay);
    // The delay holds back the answer long enough for the cancellation to come while the request
    // is still open.
    slow.milliseconds = 200;
    backend_->AddFault(slow);
    engine::CancellationTokenSource source;
    auto sending = MirraneExtern::SendMyDeviceIdToServerAsync(source.Token());
    source.Cancel();
    ASSERT_TRUE(testing_support::NetworkFramesUntil(pump_, [&] { return sending.IsCompleted(); }));
    EXPECT_TRUE(sending.IsCanceled());
    // Pumps on until no request is in flight, so the one sent above finishes within this test; it
    // is then found recorded at the back-end.
    ASSERT_TRUE(
        testing_support::NetworkFramesUntil(pump_, [] { return engine::WebRequests::InFlightCount() == 0; }));
    EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
}  // namespace mirrane_tests
