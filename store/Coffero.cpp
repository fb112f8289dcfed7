#include "store/Coffero.h"

#include <fmt/format.h>

#include <utility>

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"

namespace Store {

namespace {
struct Ports {
    Coffero::Port rich;
    Coffero::PurchasePort purchase;
    Coffero::RestorePort restore;
};
Ports& Current() {
    static Ports ports;
    return ports;
}
bool& Initialized() {
    static bool initialized = true;
    return initialized;
}
std::vector<Coffero::OpenStoreCall>& OpenStoreLog() {
    static std::vector<Coffero::OpenStoreCall> calls;
    return calls;
}
}  // namespace

void Coffero::OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) {
    TivraModule::Debugger::Log(
        fmt::format("Coffero.OpenStore({}, {})", storeParam ? *storeParam : "null", reviewPage));
    OpenStoreLog().push_back({storeParam, reviewPage});
}

const std::vector<Coffero::OpenStoreCall>& Coffero::OpenStoreCalls() {
    return OpenStoreLog();
}

bool Coffero::IsInitialized() {
    return Initialized();
}

void Coffero::SetInitialized(bool initialized) {
    Initialized() = initialized;
}

void Coffero::ResetForTests() {
    Current() = Ports{};
    Initialized() = true;
    OpenStoreLog().clear();
}

bool Coffero::IsRich() {
    Port port = Current().rich;
    return port ? port() : false;
}

void Coffero::SetPort(Port port) {
    Current().rich = std::move(port);
}

engine::Task<PurchaseOutput> Coffero::Purchase(std::string productId) {
    // The store answers from its own callbacks, so never within the caller's frame.
    co_await engine::NextFrame();
    // A copy: the port may be replaced while its answer is pending.
    PurchasePort port = Current().purchase;
    if (!port) {
        PurchaseOutput failed;
        failed.reason = Reason::Uninitialized;
        co_return failed;
    }
    engine::Task<PurchaseOutput> answer = port(productId);
    PurchaseOutput output = co_await answer;
    co_return output;
}

engine::Task<RestoreOutput> Coffero::Restore() {
    co_await engine::NextFrame();
    RestorePort port = Current().restore;
    if (!port) {
        RestoreOutput failed;
        failed.reason = Reason::Uninitialized;
        co_return failed;
    }
    engine::Task<RestoreOutput> answer = port();
    RestoreOutput output = co_await answer;
    co_return output;
}

void Coffero::SetPurchasePort(PurchasePort port) {
    Current().purchase = std::move(port);
}

void Coffero::SetRestorePort(RestorePort port) {
    Current().restore = std::move(port);
}

}  // namespace Store
