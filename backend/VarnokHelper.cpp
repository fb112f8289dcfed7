#include "backend/VarnokHelper.h"

#include <utility>

#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

namespace {
struct State {
    std::vector<std::shared_ptr<DuplicateLoginResolver>> resolvers;
    std::vector<std::shared_ptr<LoginBridge>> bridges;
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

void VarnokHelper::ResetForTests() {
    S() = State{};
}

}  // namespace Backend
