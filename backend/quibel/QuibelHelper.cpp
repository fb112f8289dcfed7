/*
 * Offers the game its profile and purchase data from the profile service and reports purchases and
 * social logins to it. Handlers on the login and data-sync events raise a shared ready flag;
 * operations that talk to the service first wait for that flag in WaitUntilReady, then fetch the
 * token and ids and call the service client. Raising the flag also starts a background task that
 * records in the help metadata whether the player has paid. AfterAssembliesLoaded must have run
 * for the events to raise the flag.
 */
#include "backend/QuibelHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "backend/VarnokHelper.h"
#include "backend/mirrane/MirraneHelper.h"
#include "backend/mirrane/ReadinessWait.h"
#include "backend/quibel/QuibelBackend.h"
#include "backend/quibel/QuibelConfig.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "tools/Help.h"

namespace Backend {
namespace {

namespace Quibel = TivraPlatform::Quibel;
using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::Mirrane::MirraneHelper;
using TivraPlatform::Mirrane::ResolveDataConflictResult;
using TivraPlatform::Mirrane::SyncResult;

// Sent as the social id when the player has none, so the field is filled in either case.
constexpr const char* kEmptySocialId = "empty";

struct State {
    bool isReady = false;
    std::optional<std::string> repoId;
    std::vector<std::string> reports;
    // Tokens of the three event subscriptions, kept so that a second setup or a test reset can
    // remove the handlers.
    std::optional<engine::EventToken> initToken;
    std::optional<engine::EventToken> socialToken;
    std::optional<engine::EventToken> syncToken;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::QuibelHelper", &QuibelHelper::ResetForTests);
    static State state;
    return state;
}

// The bridge of the saved social-login type; none without one.
std::shared_ptr<LoginBridge> Bridge() {
    return VarnokHelper::GetLoginBridge(VarnokHelper::LoggedInType());
}

// Gives "null response" both when no answer came and when an answer came without a reason, so the
// log line has text in either case.
std::string ReasonOf(const std::optional<std::string>& reason, bool answered) {
    return answered && reason ? *reason : std::string("null response");
}

}  // namespace

bool QuibelHelper::IsReady() {
    return S().isReady;
}

// Raising the flag starts the metadata update without waiting for it. The flag has to be set
// first, because that update itself goes through WaitUntilReady. Each call with true starts
// another update, even if the flag was already up; lowering the flag only logs.
void QuibelHelper::SetIsReady(bool value) {
    S().isReady = value;
    TivraLogger::Log(fmt::format("QuibelHelper :: IsReady set : {0}", value ? "True" : "False"));
    if (value) engine::Forget(SetPuToHelpMetaData());
}

// The part of the application identifier after its last dot: "com.sample.puzzle" gives "puzzle",
// and an identifier without a dot is used whole. Worked out once and kept until the test reset.
// The service requests carry it as the app's id, so a change here would make them name another
// app.
std::string QuibelHelper::RepoId() {
    if (!S().repoId) {
        const std::string identifier = engine::ApplicationInfo::identifier();
        const std::size_t dot = identifier.rfind('.');
        S().repoId = dot == std::string::npos ? identifier : identifier.substr(dot + 1);
    }
    return *S().repoId;
}

// Connects the three events that drive this code. Which one raises the flag depends on cloud save:
// without it the end of the login init is enough, with it the flag waits for a successful sync.
// The social login event does not touch the flag.
void QuibelHelper::AfterAssembliesLoaded() {
    TivraLogger::Log("QuibelHelper :: AfterAssembliesLoaded");
    State& s = S();
    auto& init = VarnokHelper::OnCompleteInit();
    auto& social = VarnokHelper::OnCompleteSocialLogin();
    auto& synced = MirraneHelper::OnCompleteDataSync();
    // Old handlers go before new ones are added; otherwise a second run would handle each event
    // twice and start the metadata update or the social update twice.
    if (s.initToken) init.Remove(*s.initToken);
    if (s.socialToken) social.Remove(*s.socialToken);
    if (s.syncToken) synced.Remove(*s.syncToken);
    // The login's outcome does not matter: without cloud save there is nothing to wait for.
    s.initToken = init.Add([](LoginResult, LoginBridge::TYPE) {
        // With cloud save allowed the sync handler below decides instead, so that the service is
        // not used before the choice between device and server data is settled.
        if (MirraneHelper::IsAllowedDataSync()) return;
        TivraLogger::Log("QuibelHelper :: not allowed mirrane sync. upload local data");
        SetIsReady(true);
    });
    // A login that had to resolve a duplicate counts as a success here. The update may start
    // before the flag is up, since it waits for readiness itself.
    s.socialToken = social.Add([](LoginResult result, LoginBridge::TYPE) {
        if (result == LoginResult::Success || result == LoginResult::SuccessWithResolveDuplicateLogin)
            engine::Forget(UpdateSocial());
    });
    s.syncToken = synced.Add([](SyncResult syncResult, ResolveDataConflictResult resolveResult) {
        // A sync that did not succeed leaves the flag as it was. If it was still down, operations
        // keep waiting until a later sync succeeds or their own wait runs out.
        if (syncResult != SyncResult::Success) {
            TivraLogger::Log(std::string("QuibelHelper :: OnCompleteDataSync : sync result is ") +
                             TivraPlatform::Mirrane::SyncResultName(syncResult));
            return;
        }
        switch (resolveResult) {
            case ResolveDataConflictResult::None:
                TivraLogger::Log("QuibelHelper :: OnCompleteDataSync : synced without a conflict");
                SetIsReady(true);
                break;
            case ResolveDataConflictResult::SelectClient:
                TivraLogger::Log("QuibelHelper :: OnCompleteDataSync : the device's data was kept");
                SetIsReady(true);
                break;
            case ResolveDataConflictResult::SelectServer:
                TivraLogger::Log("QuibelHelper :: OnCompleteDataSync : the server's data was taken");
                SetIsReady(true);
                break;
            // The one outcome of a successful sync that does not raise the flag: it is still open
            // which data holds.
            case ResolveDataConflictResult::Error:
                TivraLogger::Log("QuibelHelper :: OnCompleteDataSync : the conflict was not resolved");
                break;
        }
    });
}

void QuibelHelper::RegisterStartupHooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "QuibelHelper.AfterAssembliesLoaded",
                              [] { AfterAssembliesLoaded(); });
}

// Gate in front of the service calls. It yields true only when a service url is configured, the
// flag came up during the wait and the login helper is ready as well. Operations must give up on
// false.
engine::Task<bool> QuibelHelper::WaitUntilReady() {
    TivraLogger::Log("Quibel :: WaitUntilReady");
    std::optional<std::string> url = Quibel::QuibelConfig::Url();
    // Without a url no wait could help, so the answer is false at once. This also keeps requests
    // from going out to an address that is only a path.
    if (!url || url->empty()) co_return false;
    engine::Task<bool> waiting = TivraPlatform::Mirrane::WaitRounds(
        [] { return S().isReady; },
        {"Quibel :: WaitUntilReady : wait complete", "Quibel :: WaitUntilReady : wait ..",
         "--------------------- Quibel :: WaitUnitlReady : timeout !!"});
    bool ready = co_await waiting;
    // The login helper is asked after the wait, so its state at that moment counts, not the one
    // from when the wait began.
    co_return ready&& VarnokHelper::IsReady();
}

// Reads the records the service holds for this app and the player's social id. Nothing means that
// the wait, the request or the service's result word failed. Callers must keep that apart from an
// empty list, which is an answer.
engine::Task<std::optional<std::vector<QuibelHelper::QuibelData>>> QuibelHelper::GetRawData() {
    using Answer = std::optional<std::vector<QuibelData>>;
    return GuardAsync(GuardStyle::Game, "GetRawData", Answer(), []() -> engine::Task<Answer> {
        engine::Task<bool> waiting = WaitUntilReady();
        if (!co_await waiting) {
            TivraLogger::Log("QuibelHelper :: GetData Fail. IsReady is false");
            co_return std::nullopt;
        }
        // Starts out as a request without a social id. It stays that way when the player has no
        // social login, the bridge is missing or the bridge gives an empty id.
        Quibel::ReadRequest request{RepoId(), kEmptySocialId};
        std::string proof;
        if (VarnokHelper::IsSocialLoggedIn()) {
            std::shared_ptr<LoginBridge> bridge = Bridge();
            std::optional<std::string> id = bridge ? bridge->UniqueId() : std::nullopt;
            if (id && !id->empty()) {
                // The id and its proof are set together, so a real id is not sent without asking
                // the bridge for the proof that belongs to it.
                request.socialId = *id;
                proof = bridge->SocialProof();
            }
        }
        engine::Task<std::optional<Quibel::ReadResponse>> reading =
            Quibel::Backend::Read(VarnokHelper::AccessToken(), std::move(request), std::move(proof));
        std::optional<Quibel::ReadResponse> answer = co_await reading;
        if (!answer || answer->result.value_or("") != Quibel::SuccessWord) co_return std::nullopt;
        co_return answer->user;
    });
}

// The player's records merged into one. Nothing comes back when the read failed and also when none
// of the records is the player's own, so a caller cannot tell the two apart.
engine::Task<std::optional<QuibelHelper::QuibelData>> QuibelHelper::GetData() {
    using Answer = std::optional<QuibelData>;
    return GuardAsync(GuardStyle::Game, "GetData", Answer(), []() -> engine::Task<Answer> {
        engine::Task<std::optional<std::vector<QuibelData>>> reading = GetRawData();
        std::optional<std::vector<QuibelData>> raw = co_await reading;
        if (!raw) co_return std::nullopt;
        co_return MergeRawData(*raw);
    });
}

// Merges in two passes. The first adds up purchases over all records, whoever owns them, and marks
// the result rich if one of them is. The second takes the item, data map and dates from the
// player's own record. Counts of 2 for the player and 3 for another record give 5, with the
// player's own last purchase.
std::optional<QuibelHelper::QuibelData> QuibelHelper::MergeRawData(const std::vector<QuibelData>& raw) {
    QuibelData merged;
    merged.userId = VarnokHelper::UserId();
    merged.repoId = RepoId();
    for (const QuibelData& record : raw) {
        merged.isRich = merged.isRich || record.isRich;
        // Counts of several records could pass what a count holds: kept at the largest.
        const std::int64_t count = std::int64_t{merged.purchaseCount} + record.purchaseCount;
        // The sum is formed in 64 bits and then cut back: 2147483647 plus 1 stays 2147483647 where
        // a 32-bit addition would overflow.
        merged.purchaseCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            count, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        merged.purchaseSum += record.purchaseSum;
    }
    for (const QuibelData& record : raw) {
        // The first record with the player's id wins and ends the search; further ones with the
        // same id have counted only in the totals.
        if (record.userId != merged.userId) continue;
        merged.lastPurchaseItem = record.lastPurchaseItem;
        merged.dataMap = record.dataMap;
        merged.createdAt = record.createdAt;
        merged.updatedAt = record.updatedAt;
        merged.lastPurchaseAt = record.lastPurchaseAt;
        return merged;
    }
    // Reached for an empty list too. The totals gathered above are dropped, because without an own
    // record there are no details to go with them.
    TivraLogger::Log("Quibel :: MergeRawData : could not found my data");
    return std::nullopt;
}

// Shared start of the operations that need a social login: waits for readiness, then checks the
// login, then fetches the bridge. A null result means stop, and the reason is already logged under
// the operation's name. The login is checked after the wait, so one that completes meanwhile still
// counts.
engine::Task<std::shared_ptr<LoginBridge>> QuibelHelper::ReadySocialBridge(std::string operation) {
    const std::string prefix = "QuibelHelper :: " + operation + " Fail. ";
    engine::Task<bool> waiting = WaitUntilReady();
    if (!co_await waiting) {
        TivraLogger::Log(prefix + "IsReady is false");
        co_return nullptr;
    }
    if (!VarnokHelper::IsSocialLoggedIn()) {
        TivraLogger::Log(prefix + "IsSocialLoggedIn is false");
        co_return nullptr;
    }
    std::shared_ptr<LoginBridge> bridge = Bridge();
    // A saved login type may have no bridge, so being logged in does not prove that there is one.
    // The null is passed on after the log line.
    if (!bridge) TivraLogger::Log(prefix + "bridge is null");
    co_return bridge;
}

// Reads the values kept for the player's social id rather than for this app; the request therefore
// carries no app id. Without a social login the result is nothing and no request is sent.
engine::Task<std::optional<QuibelHelper::GlobalData>> QuibelHelper::GetGlobalData() {
    using Answer = std::optional<GlobalData>;
    return GuardAsync(GuardStyle::Game, "GetGlobalData", Answer(), []() -> engine::Task<Answer> {
        engine::Task<std::shared_ptr<LoginBridge>> preparing = ReadySocialBridge("GetGlobalData");
        std::shared_ptr<LoginBridge> bridge = co_await preparing;
        if (!bridge) co_return std::nullopt;
        engine::Task<std::optional<Quibel::ReadAllResponse>> reading = Quibel::Backend::ReadAll(
            VarnokHelper::AccessToken(), Quibel::ReadAllRequest{bridge->UniqueId()}, bridge->SocialProof());
        std::optional<Quibel::ReadAllResponse> answer = co_await reading;
        if (!answer || answer->result.value_or("") != Quibel::SuccessWord) co_return std::nullopt;
        co_return answer->response;
    });
}

// Tells the service which social id belongs to the player in this app. Started by the social login
// event, and it sends nothing when ReadySocialBridge yields no bridge.
engine::Task<std::int32_t> QuibelHelper::UpdateSocial() {
    return GuardAsync(
        GuardStyle::Game, "UpdateSocial", TivraConstants::Fail, []() -> engine::Task<std::int32_t> {
            TivraLogger::Log("QuibelHelper :: UpdateSocial");
            engine::Task<std::shared_ptr<LoginBridge>> preparing = ReadySocialBridge("UpdateSocial");
            std::shared_ptr<LoginBridge> bridge = co_await preparing;
            if (!bridge) co_return TivraConstants::Fail;
            engine::Task<std::optional<Quibel::UpdateSocialResponse>> updating =
                Quibel::Backend::UpdateSocial(VarnokHelper::AccessToken(),
                                              Quibel::UpdateSocialRequest{RepoId(), bridge->UniqueId()},
                                              bridge->SocialProof());
            std::optional<Quibel::UpdateSocialResponse> answer = co_await updating;
            if (!answer || answer->result.value_or("") != Quibel::SuccessWord)
                TivraLogger::Log(
                    "QuibelHelper :: UpdateSocial Fail. response result is not success. reason : " +
                    ReasonOf(answer ? answer->reason : std::nullopt, answer.has_value()));
            co_return TivraConstants::Success;
        });
}

engine::Task<std::int32_t> QuibelHelper::UpdatePurchase(std::string purchaseItem, std::string purchasePrice) {
    // Recorded before anything can fail or wait, so the list also holds purchases whose request
    // never went out. Item "gems" at price "4.99" is kept as "gems 4.99".
    S().reports.push_back(purchaseItem + " " + purchasePrice);
    return GuardAsync(
        GuardStyle::Game, "UpdatePurchase", TivraConstants::Fail,
        [purchaseItem, purchasePrice]() -> engine::Task<std::int32_t> {
            // Set ahead of the wait: the purchase alone proves that the player pays, whether or
            // not the service can be reached.
            Tools::Help::SetCustomMetaData(QUIBEL_PU_KEY, "true");
            engine::Task<bool> waiting = WaitUntilReady();
            if (!co_await waiting) {
                TivraLogger::Log("QuibelHelper :: UpdatePurchase Fail. IsReady is false");
                co_return TivraConstants::Fail;
            }
            engine::Task<std::optional<Quibel::UpdatePurchaseResponse>> updating =
                Quibel::Backend::UpdatePurchase(
                    VarnokHelper::AccessToken(),
                    Quibel::UpdatePurchaseRequest{RepoId(), purchaseItem, purchasePrice});
            std::optional<Quibel::UpdatePurchaseResponse> answer = co_await updating;
            if (!answer || answer->result.value_or("") != Quibel::SuccessWord)
                TivraLogger::Log(
                    "QuibelHelper :: UpdatePurchase Fail. response result is not success. reason : " +
                    ReasonOf(answer ? answer->reason : std::nullopt, answer.has_value()));
            co_return TivraConstants::Success;
        });
}

// True from one purchase on. The value is a float and is cut first, so 0.9 counts as 0 and gives
// false while 1.7 counts as 1 and gives true. Missing data, a missing entry, infinity and
// not-a-number all give false.
bool QuibelHelper::IsPayingByGlobalData(const std::optional<GlobalData>& global) {
    if (!global) return false;
    auto found = global->find("purchaseCount");
    if (found == global->end()) return false;
    // Cut toward zero without an integer cast, which a huge count would overflow.
    return std::isfinite(found->second) && std::trunc(found->second) >= 1.0f;
}

// Works out whether the player has ever paid and stores it as "true" or "false" in the help
// metadata. Without a social login the merged count of GetData decides, with one the purchase
// count of the global data. If the data cannot be had, the player is stored as not paying.
engine::Task<std::int32_t> QuibelHelper::SetPuToHelpMetaData() {
    return GuardAsync(
        GuardStyle::Game, "SetPuToHelpMetaData", TivraConstants::Fail, []() -> engine::Task<std::int32_t> {
            TivraLogger::Log("QuibelHelper :: SetPuToHelpMetaData");
            bool paying = false;
            if (!VarnokHelper::IsSocialLoggedIn()) {
                engine::Task<std::optional<QuibelData>> reading = GetData();
                std::optional<QuibelData> data = co_await reading;
                paying = data && data->purchaseCount >= 1;
            } else {
                engine::Task<std::optional<GlobalData>> reading = GetGlobalData();
                std::optional<GlobalData> global = co_await reading;
                paying = IsPayingByGlobalData(global);
                if (global && global->contains("purchaseCount"))
                    TivraLogger::Log(
                        fmt::format("QuibelHelper :: SetPuToHelpMetaData :: has purchaseCount : isPU ? : {0}",
                                    paying ? "True" : "False"));
            }
            Tools::Help::SetCustomMetaData(QUIBEL_PU_KEY, paying ? "true" : "false");
            co_return TivraConstants::Success;
        });
}

// The live list, not a copy: what a caller clears or adds here changes the shared state.
std::vector<std::string>& QuibelHelper::Reports() {
    return S().reports;
}

void QuibelHelper::ResetForTests() {
    State& s = S();
    s.isReady = false;
    s.repoId.reset();
    s.reports.clear();
    // The handlers are removed while their tokens are still held. Clearing the tokens first would
    // leave the handlers subscribed with no way to remove them.
    if (s.initToken) VarnokHelper::OnCompleteInit().Remove(*s.initToken);
    if (s.socialToken) VarnokHelper::OnCompleteSocialLogin().Remove(*s.socialToken);
    if (s.syncToken) MirraneHelper::OnCompleteDataSync().Remove(*s.syncToken);
    s.initToken.reset();
    s.socialToken.reset();
    s.syncToken.reset();
}

}  // namespace Backend
