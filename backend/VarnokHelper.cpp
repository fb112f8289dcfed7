#include "backend/VarnokHelper.h"

#include <utility>

#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

namespace {
struct State {
    std::vector<std::shared_ptr<DuplicateLoginResolver>> resolvers;
    std::vector<std::shared_ptr<LoginBridge>> bridges;
    engine::Event<LoginResult, LoginBridge::TYPE> completeInit;
    VarnokHelper::ReadyPort ready;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void VarnokHelper::SetDuplicateLoginResolver(std::shared_ptr<DuplicateLoginResolver> resolver) {
    if (!resolver) {
        TivraModule::TivraLogger::LogWarning("VarnokHelper.SetDuplicateLoginResolver resolver is null");
        return;
    }
    S().resolvers.push_back(std::move(resolver));
}

void VarnokHelper::AddLoginBridge(std::shared_ptr<LoginBridge> bridge) {
    if (!bridge) {
        TivraModule::TivraLogger::LogWarning("VarnokHelper.AddLoginBridge bridge is null");
        return;
    }
    S().bridges.push_back(std::move(bridge));
}

std::vector<std::shared_ptr<DuplicateLoginResolver>> VarnokHelper::ReceivedResolvers() {
    return S().resolvers;
}

std::vector<std::shared_ptr<LoginBridge>> VarnokHelper::LoginBridges() {
    return S().bridges;
}

engine::Event<LoginResult, LoginBridge::TYPE>& VarnokHelper::OnCompleteInit() {
    return S().completeInit;
}

engine::Task<bool> VarnokHelper::WaitReady() {
    // A copy: the port may be replaced while its answer is pending.
    ReadyPort port = S().ready;
    if (!port) co_return false;
    engine::Task<bool> answer = port();
    bool ready = co_await answer;
    co_return ready;
}

void VarnokHelper::SetReadyPort(ReadyPort port) {
    S().ready = std::move(port);
}

void VarnokHelper::ResetForTests() {
    S().resolvers.clear();
    S().bridges.clear();
    S().completeInit.Clear();
    S().ready = {};
}

}  // namespace Backend
