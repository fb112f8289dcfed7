/*
 * Answers store questions by passing them to one installed connection, with replaceable ports in
 * front of the payer, purchase and restore calls. The state is process-wide and sits in
 * function-local statics: the ports with the connection, an initialised flag and a log of store
 * openings. Calls with a port look there first and then at the connection; the others go straight
 * to the connection. Without either, each call has a fixed answer of its own, so callers need no
 * null test.
 */
#include "store/Coffero.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Store {

namespace {
struct Ports {
    Coffero::Port rich;
    Coffero::PurchasePort purchase;
    Coffero::RestorePort restore;
    std::shared_ptr<ICofferoConnection> connection;
};
// The statics are built on first use, and that first use also registers ResetForTests with
// TestResets. The three accessors register the same name and function, so whichever is touched
// first brings in the reset for the whole state.
Ports& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Coffero", &Coffero::ResetForTests);
    static Ports ports;
    return ports;
}
bool& Initialized() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Coffero", &Coffero::ResetForTests);
    static bool initialized = true;
    return initialized;
}
std::vector<Coffero::OpenStoreCall>& OpenStoreLog() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Coffero", &Coffero::ResetForTests);
    static std::vector<Coffero::OpenStoreCall> calls;
    return calls;
}
}  // namespace

std::int32_t Coffero::OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) {
    // Recorded before the connection is asked, so forwarded calls appear in the log as well as
    // those without a connection.
    OpenStoreLog().push_back({storeParam, reviewPage});
    if (auto connection = Current().connection) return connection->OpenStore(storeParam, reviewPage);
    TivraModule::Debugger::Log(
        fmt::format("Coffero.OpenStore({}, {})", storeParam ? *storeParam : "null", reviewPage));
    return TivraModule::TivraConstants::Success;
}

// Refers to the live log, not a snapshot: a later OpenStore may move its elements and
// ResetForTests empties it, so copy what must last.
const std::vector<Coffero::OpenStoreCall>& Coffero::OpenStoreCalls() {
    return OpenStoreLog();
}

void Coffero::SetConnection(std::shared_ptr<ICofferoConnection> connection) {
    Current().connection = std::move(connection);
}

std::shared_ptr<ICofferoConnection> Coffero::Connection() {
    return Current().connection;
}

engine::Task<InitializationOutput> Coffero::Initialize() {
    // The coroutine holds its own reference, so the connection outlives the wait even if
    // SetConnection replaces it meanwhile.
    std::shared_ptr<ICofferoConnection> connection = Current().connection;
    if (!connection) {
        co_await engine::NextFrame();
        InitializationOutput failed;
        // The ok field keeps its default of false. The initialised flag is not consulted, so this
        // fails even while IsInitialized answers true.
        failed.reason = Reason::Uninitialized;
        co_return failed;
    }
    engine::Task<InitializationOutput> answer = connection->Initialize();
    InitializationOutput output = co_await answer;
    co_return output;
}

// The flag counts only without a connection; while one is installed, SetInitialized does not
// change this answer.
bool Coffero::IsInitialized() {
    if (auto connection = Current().connection) return connection->IsInitialized();
    return Initialized();
}

// The port from SetPort is not asked here, so IsRich may be true through a port while this is
// false.
bool Coffero::IsRichOver24Hours() {
    auto connection = Current().connection;
    return connection && connection->IsRichOver24Hours();
}

// Without a connection the flag allows just two of the three states; Initializing can come only
// from a connection.
InitStateType Coffero::InitState() {
    if (auto connection = Current().connection) return connection->InitState();
    return Initialized() ? InitStateType::Initialized : InitStateType::None;
}

bool Coffero::IsPurchasing() {
    auto connection = Current().connection;
    return connection && connection->IsPurchasing();
}

// The listener is handed on and not kept here. Set without a connection it is dropped, and a
// connection installed later does not receive it, so call SetConnection first.
void Coffero::SetOnProcessPurchasePendingConsumables(ICofferoConnection::ProductHook listener) {
    if (auto connection = Current().connection)
        connection->SetOnProcessPurchasePendingConsumables(std::move(listener));
}

void Coffero::SetOnProcessPurchaseFail(ICofferoConnection::ProductHook listener) {
    if (auto connection = Current().connection) connection->SetOnProcessPurchaseFail(std::move(listener));
}

bool Coffero::UpdateServerPrices() {
    auto connection = Current().connection;
    return connection && connection->UpdateServerPrices();
}

// Without a connection this and the next three calls answer Fail, whereas OpenStore answers
// Success.
std::int32_t Coffero::DisableCashPurchase() {
    auto connection = Current().connection;
    return connection ? connection->DisableCashPurchase() : TivraModule::TivraConstants::Fail;
}

std::int32_t Coffero::DisableShopItemByPriceID(const std::string& priceId) {
    auto connection = Current().connection;
    return connection ? connection->DisableShopItemByPriceID(priceId) : TivraModule::TivraConstants::Fail;
}

std::int32_t Coffero::Refund(const std::string& priceId) {
    auto connection = Current().connection;
    return connection ? connection->Refund(priceId) : TivraModule::TivraConstants::Fail;
}

std::int32_t Coffero::SearchStore(const std::string& keyword) {
    auto connection = Current().connection;
    return connection ? connection->SearchStore(keyword) : TivraModule::TivraConstants::Fail;
}

std::optional<Purchasing::SubscriptionInfo> Coffero::GetSubscriptionInfoById(const std::string& id) {
    auto connection = Current().connection;
    return connection ? connection->GetSubscriptionInfoById(id) : std::nullopt;
}

std::vector<Purchasing::SubscriptionInfo> Coffero::GetSubscriptionInfoList() {
    auto connection = Current().connection;
    return connection ? connection->GetSubscriptionInfoList() : std::vector<Purchasing::SubscriptionInfo>{};
}

void Coffero::SetInitialized(bool initialized) {
    Initialized() = initialized;
}

// Also lets go of the connection, which is destroyed here if this was its last owner.
void Coffero::ResetForTests() {
    Current() = Ports{};
    Initialized() = true;
    OpenStoreLog().clear();
}

bool Coffero::IsRich() {
    // A copy is called, so the port may itself call SetPort. An installed port decides alone: its
    // false does not fall through to the connection.
    Port port = Current().rich;
    if (port) return port();
    auto connection = Current().connection;
    return connection && connection->IsRich();
}

void Coffero::SetPort(Port port) {
    Current().rich = std::move(port);
}

namespace {
// A port or the stand-in answer: never within the caller's frame, as a store answers from
// its own callbacks.
engine::Task<PurchaseOutput> PurchaseThroughPort(std::string productId) {
    // The port is looked up only after this frame, so one replaced in between is the one that
    // answers. If it was cleared, the purchase fails with Uninitialized and does not turn to the
    // connection.
    co_await engine::NextFrame();
    // A copy: the port may be replaced while its answer is pending.
    Coffero::PurchasePort port = Current().purchase;
    if (!port) {
        PurchaseOutput failed;
        failed.reason = Reason::Uninitialized;
        co_return failed;
    }
    // The port receives a reference to productId, which lives in this coroutine's frame and so
    // stays valid until the answer has arrived.
    engine::Task<PurchaseOutput> answer = port(productId);
    PurchaseOutput output = co_await answer;
    co_return output;
}

engine::Task<RestoreOutput> RestoreThroughPort() {
    co_await engine::NextFrame();
    Coffero::RestorePort port = Current().restore;
    if (!port) {
        RestoreOutput failed;
        failed.reason = Reason::Uninitialized;
        co_return failed;
    }
    engine::Task<RestoreOutput> answer = port();
    RestoreOutput output = co_await answer;
    co_return output;
}
}  // namespace

// The choice between connection and port path is made at the call. The connection's task is
// returned as it is, with no frame added here; a purchase port wins over the connection.
engine::Task<PurchaseOutput> Coffero::Purchase(std::string productId) {
    if (!Current().purchase && Current().connection)
        return Current().connection->Purchase(std::move(productId));
    return PurchaseThroughPort(std::move(productId));
}

engine::Task<RestoreOutput> Coffero::Restore() {
    if (!Current().restore && Current().connection) return Current().connection->Restore();
    return RestoreThroughPort();
}

void Coffero::SetPurchasePort(PurchasePort port) {
    Current().purchase = std::move(port);
}

void Coffero::SetRestorePort(RestorePort port) {
    Current().restore = std::move(port);
}

}  // namespace Store
