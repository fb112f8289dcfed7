#include "backend/VarnokHelper.h"

#include <stdexcept>
#include <utility>

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

namespace {
struct State {
    std::vector<std::shared_ptr<DuplicateLoginResolver>> resolvers;
    std::vector<std::shared_ptr<LoginBridge>> bridges;
    engine::Event<LoginResult, LoginBridge::TYPE> completeInit;
    VarnokHelper::ReadyPort ready;
    std::optional<std::string> userId;
    bool isReady = false;
    TivraModule::ErrorReason deleteOutcome{false, "not supported"};
    int deleteCalls = 0;
    std::string deleteFailure;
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

std::optional<std::string> VarnokHelper::UserId() {
    return S().userId;
}

void VarnokHelper::SetUserId(std::optional<std::string> userId) {
    S().userId = std::move(userId);
}

bool VarnokHelper::IsReady() {
    return S().isReady;
}

void VarnokHelper::SetIsReady(bool ready) {
    S().isReady = ready;
}

engine::Task<TivraModule::ErrorReason> VarnokHelper::DeleteUser() {
    ++S().deleteCalls;
    TivraModule::ErrorReason outcome = S().deleteOutcome;
    // A server call: never answered within the caller's frame.
    std::string failure = S().deleteFailure;
    co_await engine::NextFrame();
    if (!failure.empty()) throw std::runtime_error(failure);
    co_return outcome;
}

void VarnokHelper::ScriptDeleteUserFailure(std::string failure) {
    S().deleteFailure = std::move(failure);
}

void VarnokHelper::ScriptDeleteUser(TivraModule::ErrorReason outcome) {
    S().deleteOutcome = std::move(outcome);
}

int VarnokHelper::DeleteUserCalls() {
    return S().deleteCalls;
}

void VarnokHelper::ResetForTests() {
    S().resolvers.clear();
    S().bridges.clear();
    S().completeInit.Clear();
    S().ready = {};
    S().userId.reset();
    S().isReady = false;
    S().deleteOutcome = {false, "not supported"};
    S().deleteCalls = 0;
    S().deleteFailure.clear();
}

}  // namespace Backend
