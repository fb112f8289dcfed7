// The cross-app user profile against the local back-end: the client's wire, readiness from
// the account's and cloud save's events (raised by the tests), the reads and their merge, the
// paying-user flag for the help desk, and every fault kind against each operation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/QuibelHelper.h"
#include "backend/mirrane/MirraneHelper.h"
#include "engine/core/Clock.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "server/SocialProof.h"
#include "tests/backend/MirraneTestFixture.h"
#include "tests/backend/ScriptedBridge.h"
#include "tools/Help.h"

namespace mirrane_tests {
namespace {

using account_tests::HeaderOf;
using account_tests::ScriptedBridge;
using ::Backend::LoginBridge;
using ::Backend::LoginResult;
using ::Backend::QuibelHelper;
using ::Backend::VarnokHelper;
using nlohmann::ordered_json;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using TivraModule::TivraConstants;
using TivraPlatform::Mirrane::MirraneHelper;
using TivraPlatform::Mirrane::ResolveDataConflictResult;
using TivraPlatform::Mirrane::SyncResult;
namespace Quibel = TivraPlatform::Quibel;

// Fixture for a device on which account u-1 is logged in and nothing has yet made the cross-app
// helper ready. Tests raise the account and sync events themselves, so they choose when readiness
// comes and which reads it starts.
class QuibelTest : public MirraneTest {
  protected:
    // The order counts: the base builds the back-end and clears the configs, Reset drops what an
    // earlier test left in the static helpers, and the asset and session must be in place before
    // an event makes the helper send anything.
    void SetUp() override {
        MirraneTest::SetUp();
        Reset();
        WriteCloudAsset();
        LogIn();
        // The proofs' clock.
        backend_->clock().Fix(engine::Clock::UtcNow());
        // Wherever a test calls Reset again, it repeats this call before raising events, because
        // readiness has to follow from events raised on a freshly reset helper.
        QuibelHelper::AfterAssembliesLoaded();
    }
    void TearDown() override {
        MirraneTest::TearDown();
        Reset();
    }
    // Clears the static state of the three helpers, including the help desk's flag, but leaves the
    // account session, the login bridge and the back-end's data alone. A test can therefore call
    // it mid-way to replay a start-up with the same login and records.
    void Reset() {
        QuibelHelper::ResetForTests();
        MirraneHelper::ResetForTests();
        Tools::Help::ResetForTests();
    }
    // Ready as after an account start-up without cloud save, or (a social login allows it)
    // after a first sync.
    void MakeReady() {
        // The handler for this event asks whether cloud save is allowed. If it is not, the helper
        // is ready here already; if it is, the sync event below decides.
        VarnokHelper::OnCompleteInit().Raise(LoginResult::Success, LoginBridge::TYPE::NONE);
        if (MirraneHelper::IsAllowedDataSync())
            MirraneHelper::OnCompleteDataSync().Raise(SyncResult::Success, ResolveDataConflictResult::None);
        // Becoming ready starts the read behind the paying-user flag. Letting it finish here keeps
        // that request out of the lists, faults and logs a test sets up next.
        Settle();
    }
    // Waits until no web request is in flight, then runs three more frames so that code awaiting
    // the last answer can finish too.
    void Settle() {
        testing_support::NetworkFramesUntil(pump_, [] { return engine::WebRequests::InFlightCount() == 0; });
        pump_.Frames(3);
    }
    // A Google login on this device with a proven id.
    std::shared_ptr<ScriptedBridge> SocialLogin(const std::string& id = "g-1") {
        // Returned as well as registered, so a test can compare the proof that went over the wire
        // with the one the bridge holds.
        auto bridge = std::make_shared<ScriptedBridge>(LoginBridge::TYPE::GOOGLE);
        bridge->id = id;
        bridge->loggedIn = true;
        // The proof runs out one hour from now. The back-end's clock stands still at the time of
        // SetUp, so the proof stays in date however long the test takes.
        bridge->proof = TivraBackend::SocialProof::Issue(account_tests::ProofKey, "GOOGLE", id,
                                                         engine::Clock::UtcNow() + std::chrono::hours(1));
        VarnokHelper::AddLoginBridge(bridge);
        VarnokHelper::SetLoggedInType(LoginBridge::TYPE::GOOGLE);
        return bridge;
    }
    // An answer of the route as given.
    void Answer(const std::string& path, const std::string& body) {
        // A fault of kind Status with code 200 is a canned success: the given body stands in for
        // what the route would have answered. `path` is the part after the user root, such as
        // "/Read".
        Fault fault;
        fault.method = "POST";
        fault.path = "/quibel/user" + path;
        fault.kind = FaultKind::Status;
        fault.status = 200;
        fault.body = body;
        fault.contentType = "application/json";
        backend_->AddFault(fault);
    }
    // `request` counts from the last ClearRequests. An index past the end throws, and so does
    // parsing an empty body, so a request sent without one must not be passed here.
    ordered_json BodyOf(std::size_t request) { return ordered_json::parse(Requests().at(request).body); }
    template <typename T>
    T Run(engine::Task<T> task) {
        return Await(task, 0.05);
    }
};

// Calls the client directly, below the helper, so no readiness is needed. The calls run in the
// order of the `wire` table further down and build on one another: the reads expect no purchase
// yet, and the purchase after them brings the count to 1.
TEST_F(QuibelTest, EachOperationPostsItsRecordUnderTheUserRoot) {
    const std::string repo = QuibelHelper::RepoId();
    EXPECT_EQ(repo, "hexmerge");
    EXPECT_EQ(Quibel::Backend::ApiRootUrl(), Origin() + "/quibel/user");
    EXPECT_EQ(Quibel::Backend::TimeOutSec(), 1.0f);

    auto created = Run(Quibel::Backend::Create("t-1"));
    ASSERT_TRUE(created);
    // Create has no record to send. The client logs that as an error, yet still posts the request
    // with an empty body and gets an answer.
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "Quibel :: Backend :: CallRestApi : requestJsonStr is null or empty"));
    EXPECT_EQ(Requests().back().body, "");
    // "empty" is a literal word on the wire that stands for having no social id; the helper sends
    // the same word when there is no social login.
    auto read = Run(Quibel::Backend::Read("t-1", {repo, "empty"}));
    ASSERT_TRUE(read && read->user);
    ASSERT_EQ(read->user->size(), 1u);
    const Quibel::QuibelData& own = read->user->front();
    EXPECT_EQ(own.userId, "u-1");
    EXPECT_EQ(own.repoId, repo);
    EXPECT_EQ(own.lastPurchaseAt, Quibel::QuibelDate{}) << "a date never set";
    EXPECT_GE(own.createdAt.year, 2024);
    auto all = Run(Quibel::Backend::ReadAll("t-1", {"empty"}));
    ASSERT_TRUE(all && all->response);
    EXPECT_EQ(all->response->at("purchaseCount"), 0.0f);
    // The price travels as the string "0.49" and comes back added to a float sum, hence the
    // tolerant comparison below.
    auto bought = Run(Quibel::Backend::UpdatePurchase("t-1", {repo, "gems", "0.49"}));
    ASSERT_TRUE(bought && bought->user);
    EXPECT_EQ(bought->user->purchaseCount, 1);
    EXPECT_FLOAT_EQ(bought->user->purchaseSum, 0.49f);
    // The fields left unset show how defaults are written: the ids as null and the three dates as
    // year 1 with seven fraction digits.
    Quibel::QuibelData replacement;
    replacement.lastPurchaseItem = "coins";
    replacement.dataMap = ordered_json{{"k", 1}};
    auto replaced = Run(Quibel::Backend::Replace("t-1", {repo, replacement}));
    ASSERT_TRUE(replaced && replaced->user);
    EXPECT_EQ(replaced->user->lastPurchaseItem, "coins");
    auto social = Run(Quibel::Backend::UpdateSocial("t-1", {repo, "g-1"}));
    ASSERT_TRUE(social);
    // A refusal is still a readable answer: the optional holds a value and its result word tells
    // the failure. Code that tests the optional alone would take this for success.
    EXPECT_EQ(social->result, "failure") << "a social id without its proof";

    // One row per call above, in the same order; a null body marks the call that sends none. The
    // table is compared by index, so a new call needs its row at the same place.
    const std::vector<std::pair<std::string, ordered_json>> wire = {
        {"/quibel/user/Create", nullptr},
        {"/quibel/user/Read", {{"repoId", repo}, {"socialId", "empty"}}},
        {"/quibel/user/ReadAll", {{"socialId", "empty"}}},
        {"/quibel/user/UpdatePurchase",
         {{"repoId", repo}, {"purchaseItem", "gems"}, {"purchaseSum", "0.49"}}},
        {"/quibel/user/Replace",
         {{"repoId", repo},
          {"newData",
           {{"userId", nullptr},
            {"repoId", nullptr},
            {"isRich", false},
            {"purchaseCount", 0},
            {"purchaseSum", 0.0},
            {"lastPurchaseItem", "coins"},
            {"dataMap", {{"k", 1}}},
            {"createdAt", "0001-01-01T00:00:00.0000000Z"},
            {"updatedAt", "0001-01-01T00:00:00.0000000Z"},
            {"lastPurchaseAt", "0001-01-01T00:00:00.0000000Z"}}}}},
        {"/quibel/user/UpdateSocial", {{"repoId", repo}, {"socialId", "g-1"}}},
    };
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), wire.size());
    for (std::size_t i = 0; i < wire.size(); ++i) {
        SCOPED_TRACE(wire[i].first);
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].path, wire[i].first);
        // Create's body is empty and would make the parser throw, so the row with null is skipped;
        // its empty body was checked right after the call.
        if (!wire[i].second.is_null()) {
            // ordered_json compares objects as sequences, so the order of the members is checked
            // along with their values.
            EXPECT_EQ(BodyOf(i), wire[i].second);
        }
        EXPECT_EQ(HeaderOf(requests[i], "Content-Type"), "application/json");
        // The user id was not passed to any call; the client takes it from the session that LogIn
        // filled.
        EXPECT_EQ(HeaderOf(requests[i], "userId"), "u-1");
        EXPECT_EQ(HeaderOf(requests[i], "Authorization"), "Bearer t-1");
        // No social login exists in this test, so even UpdateSocial goes out without a proof,
        // which is why it was refused.
        EXPECT_EQ(HeaderOf(requests[i], "X-Social-Proof"), "");
    }
}

// The quoted text is the one that, in a 401 answer, ends the session. Here it comes back as the
// purchased item of a successful record, so finding it in the body must not be enough to expire
// the session.
TEST_F(QuibelTest, ASuccessfulRecordQuotingTheSessionExpiryTextPasses) {
    const std::string quoted = "Invalid authentication credentials";
    auto bought = Run(Quibel::Backend::UpdatePurchase("t-1", {"hexmerge", quoted, "1"}));
    ASSERT_TRUE(bought && bought->user);
    EXPECT_EQ(bought->user->lastPurchaseItem, quoted);
    EXPECT_EQ(VarnokHelper::CurrentState(), ::Backend::LoginState::Connected);
    EXPECT_TRUE(Lines("Session Expired !!").empty());
}

TEST_F(QuibelTest, ADateInAnotherFormFailsTheRecord) {
    // The opening of a record up to the quote before the date; each case adds its date and closes
    // the JSON.
    const std::string user = R"({"userId":"u-1","repoId":"hexmerge","createdAt":")";
    struct Case {
        const char* date;
        bool reads;
    };
    // Accepted dates have a T, seven fraction digits and a Z. Real calendar limits hold as well:
    // 29 February passes in the leap year 2024, while 30 February and hour 24 fail.
    const Case cases[] = {{"2026-12-28T22:51:51.1234567Z", true},  {"2026-12-28T22:51:51Z", false},
                          {"2026-12-28 22:51:51.1234567Z", false}, {"2026-02-30T00:00:00.0000000Z", false},
                          {"2024-02-29T23:59:59.9999999Z", true},  {"2026-12-28T24:00:00.0000000Z", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        Answer("/Read", R"({"result":"success","reason":"","user":[)" + user + c.date + R"("}]})");
        console_.Clear();
        auto read = Run(Quibel::Backend::Read("t-1", {"hexmerge", "empty"}));
        // One bad date costs the whole answer, not just that field: the caller gets no value at
        // all.
        EXPECT_EQ(read.has_value(), c.reads);
        if (c.reads) {
            // Writing the date back gives the same text, so all seven fraction digits survive the
            // round trip.
            EXPECT_EQ(read->user->front().createdAt.ToString(), c.date);
        } else {
            EXPECT_TRUE(console_.Contains(engine::LogType::Error, "/quibel/user/Read ::fail deserialize : "));
        }
    }
}

TEST_F(QuibelTest, WithoutASectionEveryOperationFailsAtOnce) {
    WriteAsset(R"({"TargetEnv":"dev","configs":{"dev":{}}})");
    // Makes the client read the new asset instead of the config it may already hold. The helper
    // itself is not reset, so it still hears the events MakeReady raises.
    NewCloudProcess();
    // With no url configured the root is just the fixed suffix.
    EXPECT_EQ(Quibel::Backend::ApiRootUrl(), "/user");
    MakeReady();
    // Drops the flag MakeReady worked out, so the "true" checked below can only come from the
    // purchase.
    Tools::Help::ResetForTests();
    console_.Clear();
    auto buying = QuibelHelper::UpdatePurchase("gems", "0.49");
    // A single frame has to be enough: without a section the operation must not enter the
    // readiness wait, as the missing wait lines confirm.
    pump_.Frames(1);
    ASSERT_TRUE(buying.IsCompleted());
    EXPECT_EQ(buying.Result(), TivraConstants::Fail);
    // The purchase marks the user as paying before it knows whether it can be posted, so the flag
    // holds although the operation fails.
    EXPECT_EQ(Tools::Help::MetaData(QuibelHelper::QUIBEL_PU_KEY), "true");
    EXPECT_FALSE(Lines("QuibelHelper :: UpdatePurchase Fail. IsReady is false").empty());
    EXPECT_TRUE(Lines("Quibel :: WaitUntilReady : wait ..").empty());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(QuibelTest, ReadinessComesFromTheAccountsStartUpOrASuccessfulSync) {
    // Cloud save not allowed: ready at once, whatever the login's outcome.
    VarnokHelper::OnCompleteInit().Raise(LoginResult::TivraLoginFail, LoginBridge::TYPE::NONE);
    EXPECT_TRUE(QuibelHelper::IsReady());
    EXPECT_FALSE(Lines("QuibelHelper :: not allowed mirrane sync. upload local data").empty());
    // Counts the lines because the handler does not check whether it is ready already: a second
    // start-up event logs again and brings the count to 2.
    EXPECT_EQ(Lines("QuibelHelper :: IsReady set : True").size(), 1u);
    Settle();
    EXPECT_EQ(Tools::Help::MetaData(QuibelHelper::QUIBEL_PU_KEY), "false");
    // Again: set again, and the flag is worked out again.
    VarnokHelper::OnCompleteInit().Raise(LoginResult::Success, LoginBridge::TYPE::NONE);
    EXPECT_EQ(Lines("QuibelHelper :: IsReady set : True").size(), 2u);

    struct Case {
        SyncResult sync;
        ResolveDataConflictResult resolve;
        bool ready;
    };
    // Ready needs both a successful sync and a conflict result other than Error; whichever side
    // was selected makes no difference.
    const Case cases[] = {{SyncResult::Success, ResolveDataConflictResult::None, true},
                          {SyncResult::Success, ResolveDataConflictResult::SelectClient, true},
                          {SyncResult::Success, ResolveDataConflictResult::SelectServer, true},
                          {SyncResult::Success, ResolveDataConflictResult::Error, false},
                          {SyncResult::Fail, ResolveDataConflictResult::None, false},
                          {SyncResult::NotAllowed, ResolveDataConflictResult::None, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TivraPlatform::Mirrane::SyncResultName(c.sync)) + " " +
                     std::to_string(static_cast<int>(c.resolve)));
        Reset();
        QuibelHelper::AfterAssembliesLoaded();
        // Allows cloud save without a social login. It has to be set before the start-up event,
        // whose handler asks for it.
        MirraneHelper::SetUseAlwaysSync(true);
        VarnokHelper::OnCompleteInit().Raise(LoginResult::Success, LoginBridge::TYPE::NONE);
        EXPECT_FALSE(QuibelHelper::IsReady()) << "cloud save allowed: the sync decides";
        MirraneHelper::OnCompleteDataSync().Raise(c.sync, c.resolve);
        EXPECT_EQ(QuibelHelper::IsReady(), c.ready);
        Settle();
    }
}

// A sync that succeeds but ends in a conflict error leaves the helper waiting for good, so each
// operation runs into its own time-out.
TEST_F(QuibelTest, NeverReadyEveryOperationGivesUpAfterFifteenSeconds) {
    MirraneHelper::SetUseAlwaysSync(true);
    VarnokHelper::OnCompleteInit().Raise(LoginResult::Success, LoginBridge::TYPE::NONE);
    MirraneHelper::OnCompleteDataSync().Raise(SyncResult::Success, ResolveDataConflictResult::Error);
    auto buying = QuibelHelper::UpdatePurchase("gems", "0.49");
    EXPECT_EQ(Tools::Help::MetaData(QuibelHelper::QUIBEL_PU_KEY), "true") << "at once";
    EXPECT_EQ(Await(buying, 0.5), TivraConstants::Fail);
    // One wait line per second for fifteen seconds. The count is taken before GetData below, which
    // goes through a wait of its own.
    EXPECT_EQ(Lines("Quibel :: WaitUntilReady : wait ..").size(), 15u);
    EXPECT_EQ(Lines("--------------------- Quibel :: WaitUnitlReady : timeout !!").size(), 1u);
    EXPECT_FALSE(Lines("QuibelHelper :: UpdatePurchase Fail. IsReady is false").empty());
    // The purchase is reported even though it never reached the back-end.
    EXPECT_EQ(QuibelHelper::Reports(), (std::vector<std::string>{"gems 0.49"}));
    EXPECT_FALSE(Run(QuibelHelper::GetData()));
    EXPECT_FALSE(Lines("QuibelHelper :: GetData Fail. IsReady is false").empty());
    EXPECT_TRUE(Requests().empty());

    // Ready, but the account session is not: the operations still give up.
    Reset();
    QuibelHelper::AfterAssembliesLoaded();
    MakeReady();
    // The helper's own readiness stays set; taking away the account's is enough to make the
    // operation give up, with the same log line.
    VarnokHelper::SetIsReady(false);
    console_.Clear();
    EXPECT_EQ(Run(QuibelHelper::UpdateSocial()), TivraConstants::Fail);
    EXPECT_FALSE(Lines("QuibelHelper :: UpdateSocial Fail. IsReady is false").empty());
}

TEST_F(QuibelTest, ReadsMergeTheRecordsOfTheLinkedAccounts) {
    // Without a social login the read asks for the account's own records.
    MakeReady();
    // Forgets the read that becoming ready has made, so index 0 is the one asked for here.
    backend_->ClearRequests();
    ASSERT_TRUE(Run(QuibelHelper::GetRawData()));
    EXPECT_EQ(BodyOf(0), (ordered_json{{"repoId", "hexmerge"}, {"socialId", "empty"}}));
    EXPECT_FALSE(Run(QuibelHelper::GetGlobalData()));
    EXPECT_FALSE(Lines("QuibelHelper :: GetGlobalData Fail. IsSocialLoggedIn is false").empty());
    EXPECT_EQ(Run(QuibelHelper::UpdateSocial()), TivraConstants::Fail);
    EXPECT_FALSE(Lines("QuibelHelper :: UpdateSocial Fail. IsSocialLoggedIn is false").empty());
    // Still just the raw read: the two operations that need a social login gave up before sending
    // anything.
    EXPECT_EQ(Requests().size(), 1u);

    // Links u-2 and u-3 to the social id g-1 but leaves u-1 out, so its record can be found only
    // as the caller's own, and the link made at the end of the test shows as one more row.
    backend_->Seed(
        {{"accounts",
          {{{"userId", "u-2"}, {"password", "p-2"}, {"accessToken", "t-2"}},
           {{"userId", "u-3"}, {"password", "p-3"}, {"accessToken", "t-3"}}}},
         {"crossApp",
          {{{"userId", "u-1"},
            {"repoId", "hexmerge"},
            {"purchaseCount", 1},
            {"purchaseSum", 1.0},
            {"lastPurchaseItem", "own"},
            {"dataMap", {{"a", 1}}}},
           {{"userId", "u-2"},
            {"repoId", "hexmerge"},
            {"isRich", true},
            {"purchaseCount", 2},
            {"purchaseSum", 2.5},
            {"lastPurchaseItem", "other"}},
           {{"userId", "u-3"}, {"repoId", "hexmerge"}, {"purchaseCount", 3}, {"purchaseSum", 0.25}}}},
         {"crossAppSocial",
          {{{"userId", "u-2"}, {"socialId", "g-1"}}, {{"userId", "u-3"}, {"socialId", "g-1"}}}}});
    auto bridge = SocialLogin();
    backend_->ClearRequests();
    auto raw = Run(QuibelHelper::GetRawData());
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 3u);
    // The caller's own record comes first; the slice taken further down relies on that.
    EXPECT_FALSE((*raw)[0].isRich);
    EXPECT_TRUE((*raw)[1].isRich);
    EXPECT_EQ(BodyOf(0)["socialId"], "g-1");
    EXPECT_EQ(HeaderOf(Requests()[0], "X-Social-Proof"), bridge->proof);
    // Counts and sums are added over the records (1 + 2 + 3 = 6 and 1.0 + 2.5 + 0.25 = 3.75), and
    // one rich record makes the result rich. The id, last item and data map come from the caller's
    // own record.
    auto merged = QuibelHelper::MergeRawData(*raw);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->isRich);
    EXPECT_EQ(merged->purchaseCount, 6);
    EXPECT_FLOAT_EQ(merged->purchaseSum, 3.75f);
    EXPECT_EQ(merged->userId, "u-1");
    EXPECT_EQ(merged->lastPurchaseItem, "own");
    EXPECT_EQ(merged->dataMap, (ordered_json{{"a", 1}}));

    // Leaves out the first record, u-1's. Without it there is nothing to take the own fields from,
    // so the merge gives no value rather than the others' totals.
    std::vector<Quibel::QuibelData> others((*raw).begin() + 1, (*raw).end());
    EXPECT_FALSE(QuibelHelper::MergeRawData(others));
    EXPECT_FALSE(Lines("Quibel :: MergeRawData : could not found my data").empty());

    auto global = Run(QuibelHelper::GetGlobalData());
    ASSERT_TRUE(global);
    // The back-end's own total over the linked accounts agrees with the merge done on the device.
    EXPECT_EQ(global->at("purchaseCount"), 6.0f);
    EXPECT_EQ(Run(QuibelHelper::UpdateSocial()), TivraConstants::Success);
    EXPECT_EQ(Requests().back().path, "/quibel/user/UpdateSocial");
    EXPECT_EQ(backend_->DumpState()["crossAppSocial"].size(), 3u) << "u-1 linked too";
}

TEST_F(QuibelTest, ThePayingUserFlagFollowsTheCountsItReads) {
    // Without a social login: the merged count.
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        // Counts of 0 and 1 sit on either side of the threshold: one purchase is enough to be a
        // paying user.
        backend_->Seed(
            {{"crossApp", {{{"userId", "u-1"}, {"repoId", "hexmerge"}, {"purchaseCount", count}}}}});
        Reset();
        QuibelHelper::AfterAssembliesLoaded();
        MakeReady();
        EXPECT_EQ(Tools::Help::MetaData(QuibelHelper::QUIBEL_PU_KEY), count >= 1 ? "true" : "false");
    }
    // With one: the global "purchaseCount".
    SocialLogin();
    struct Case {
        const char* response;
        const char* flag;
        bool logged;
    };
    // 0.5 stays below the threshold of 1. 1e39 is beyond the largest float, about 3.4e38, and
    // counts as not paying, though the line is still logged. Without the member there is neither a
    // flag of "true" nor a line.
    const Case cases[] = {{R"({"purchaseCount":0.5})", "false", true},
                          {R"({"purchaseCount":1.0})", "true", true},
                          {R"({"purchaseCount":1e39})", "false", true},
                          {R"({"purchaseSum":3})", "false", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        Reset();
        QuibelHelper::AfterAssembliesLoaded();
        // Has to be in place before MakeReady, since becoming ready is what sends the ReadAll. The
        // login made before the loop outlasts Reset, so each round takes the global route.
        Answer("/ReadAll", std::string(R"({"result":"success","reason":"","response":)") + c.response + "}");
        console_.Clear();
        MakeReady();
        EXPECT_EQ(Tools::Help::MetaData(QuibelHelper::QUIBEL_PU_KEY), c.flag);
        EXPECT_EQ(Lines("QuibelHelper :: SetPuToHelpMetaData :: has purchaseCount : isPU ? : ").size(),
                  c.logged ? 1u : 0u);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(QuibelHelper::IsPayingByGlobalData(Quibel::GlobalData{{"purchaseCount", nan}}));
    EXPECT_FALSE(QuibelHelper::IsPayingByGlobalData(Quibel::GlobalData{{"purchaseCount", -inf}}));
    // Far beyond the range of an int but finite, so it must count as paying; the comparison has to
    // work on the float, not on a converted integer.
    EXPECT_TRUE(QuibelHelper::IsPayingByGlobalData(Quibel::GlobalData{{"purchaseCount", 3e30f}}));
    EXPECT_FALSE(QuibelHelper::IsPayingByGlobalData(std::nullopt));
}

// Runs the four operations against the eight fault kinds, 32 rounds, and asks of each round the
// right return value and a log line that names the cause.
TEST_F(QuibelTest, EveryFaultKindEndsEachOperationWithALogLine) {
    SocialLogin();
    MakeReady();
    struct Operation {
        const char* name;
        const char* path;
        std::function<bool()> run;  // whether it failed as expected
        // The helper's own line, expected on top of the client's; null for the two reads, where
        // only the client's line is checked.
        const char* line;
    };
    // The reads show a failure by giving no value. The two updates return Success once they have
    // had their turn at the back-end, even when the answer was bad, so there the log line is what
    // tells the failure.
    const Operation operations[] = {
        {"GetRawData", "/Read", [&] { return !Run(QuibelHelper::GetRawData()); }, nullptr},
        {"GetGlobalData", "/ReadAll", [&] { return !Run(QuibelHelper::GetGlobalData()); }, nullptr},
        {"UpdateSocial", "/UpdateSocial",
         [&] { return Run(QuibelHelper::UpdateSocial()) == TivraConstants::Success; },
         "QuibelHelper :: UpdateSocial Fail. response result is not success. reason : "},
        {"UpdatePurchase", "/UpdatePurchase",
         [&] { return Run(QuibelHelper::UpdatePurchase("gems", "0.49")) == TivraConstants::Success; },
         "QuibelHelper :: UpdatePurchase Fail. response result is not success. reason : "},
    };
    struct Kind {
        const char* name;
        // Fills in the kind of failure; the loop has already set the method and route.
        std::function<void(Fault&)> shape;
        const char* line;
    };
    // Cut connections, time-outs and error statuses all end in the client's error.text line, while
    // a readable answer with a refusing result word ends in the resultStr line. The
    // session-expired kind has to stay last, because the check after the loops looks at the state
    // it leaves.
    const Kind kinds[] = {
        {"status 500", [](Fault& f) { f.kind = FaultKind::Status; }, "Quibel :: Backend :: error.text : "},
        {"blank body",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::Blank;
         },
         "Quibel :: Backend :: resultStr is null or white space"},
        {"not JSON",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::NotJson;
         },
         "Quibel :: Backend :: resultStr : "},
        {"wrong types",
         [](Fault& f) {
             f.kind = FaultKind::WrongTypes;
             f.members = {{"result", TivraBackend::JsonSwap::Array}};
         },
         "::fail deserialize : "},
        {"refused",
         [](Fault& f) {
             f.kind = FaultKind::ResultWord;
             f.result = "failure";
         },
         "Quibel :: Backend :: resultStr : "},
        {"cut", [](Fault& f) { f.kind = FaultKind::Cut; }, "Quibel :: Backend :: error.text : "},
        {"time-out", [](Fault& f) { f.kind = FaultKind::Stall; }, "Quibel :: Backend :: error.text : "},
        {"session expired",
         [](Fault& f) {
             // Status 401 together with this detail text is what the client takes for an expired
             // session.
             f.kind = FaultKind::Status;
             f.status = 401;
             f.body = R"({"detail":"Invalid authentication credentials"})";
         },
         "Session Expired !!"},
    };
    for (const Operation& op : operations) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(op.name) + " / " + kind.name);
            Fault fault;
            fault.method = "POST";
            fault.path = std::string("/quibel/user") + op.path;
            kind.shape(fault);
            backend_->AddFault(fault);
            // The session-expired kind leaves the state at SessionExpired, so the next operation's
            // rounds need it set back.
            VarnokHelper::SetCurrentState(::Backend::LoginState::Connected);
            // Without this, a line from an earlier round with the same text would satisfy the
            // checks below.
            console_.Clear();
            EXPECT_TRUE(op.run());
            EXPECT_FALSE(Lines(kind.line).empty()) << kind.line;
            if (op.line != nullptr) {
                EXPECT_FALSE(Lines(op.line).empty()) << op.line;
            }
            // The time-out round leaves a request held on the back-end after the client has given
            // up at its one-second limit; it is let go before the faults are cleared for the next
            // round.
            backend_->ReleaseStalled();
            backend_->ClearFaults();
        }
    }
    EXPECT_EQ(VarnokHelper::CurrentState(), ::Backend::LoginState::SessionExpired);
}

}  // namespace
}  // namespace mirrane_tests
