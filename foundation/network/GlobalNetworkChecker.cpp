/*
 * Holds one reachability routine for the whole process, together with the last state it reported
 * and the subscribers to that state. The setters start a routine whose callback is
 * NetworkStateChanged, which stores the finding and passes it on to the subscribers. All of it
 * lives in one function-local state object, reached through S(), whose first use also registers
 * the test reset.
 */
#include "foundation/network/GlobalNetworkChecker.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"

namespace TivraModule::Network {
namespace {

struct GlobalState {
    std::shared_ptr<CheckRoutine> routine;
    bool isReachable = false;
    bool isReceived = false;
    engine::Event<bool> onNetworkStateChanged;
};

GlobalState& S() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraModule::Network::GlobalNetworkChecker", &GlobalNetworkChecker::ResetForTests);
    static GlobalState state;
    return state;
}

}  // namespace

void GlobalNetworkChecker::Replace(std::shared_ptr<CheckRoutine> routine) {
    // The old routine is told to stop before its pointer is dropped, because another holder of the
    // shared pointer could keep it alive.
    if (S().routine) S().routine->StopUpdateLoop();
    S().routine = std::move(routine);
}

void GlobalNetworkChecker::SetCheckerWithHttpHead(std::string targetUrl, std::uint8_t maxTryCount,
                                                  float tryInterval, float reachableInterval) {
    Replace(CheckRoutine::Start<HeadCheckRoutine>(maxTryCount, tryInterval, reachableInterval, Key,
                                                  &GlobalNetworkChecker::NetworkStateChanged,
                                                  std::move(targetUrl)));
}

void GlobalNetworkChecker::SetCheckerWithEngineDefault(std::uint8_t maxTryCount, float tryInterval,
                                                       float reachableInterval) {
    Replace(CheckRoutine::Start<EngineDefaultCheckRoutine>(maxTryCount, tryInterval, reachableInterval, Key,
                                                           &GlobalNetworkChecker::NetworkStateChanged));
}

bool GlobalNetworkChecker::IsReachable() {
    return S().isReachable;
}

engine::EventToken GlobalNetworkChecker::AddOnNetworkStateChanged(Handler handler) {
    // Copied before the move below, so the handler can still be called here. That first call
    // happens before the token is returned, so the handler cannot use its token to unsubscribe
    // during it.
    Handler now = handler;
    engine::EventToken token = S().onNetworkStateChanged.Add(std::move(handler));
    if (S().isReceived && now) now(S().isReachable);
    return token;
}

void GlobalNetworkChecker::RemoveOnNetworkStateChanged(engine::EventToken token) {
    S().onNetworkStateChanged.Remove(token);
}

void GlobalNetworkChecker::NetworkStateChanged(bool isReachable) {
    // Stored before raising, so a handler that asks IsReachable, or subscribes another handler,
    // gets the new state.
    S().isReachable = isReachable;
    S().isReceived = true;
    S().onNetworkStateChanged.Raise(isReachable);
}

const std::shared_ptr<CheckRoutine>& GlobalNetworkChecker::Routine() {
    return S().routine;
}

void GlobalNetworkChecker::ResetForTests() {
    if (S().routine) S().routine->StopUpdateLoop();
    S().routine.reset();
    S().isReachable = false;
    S().isReceived = false;
    S().onNetworkStateChanged.Clear();
}

}  // namespace TivraModule::Network
