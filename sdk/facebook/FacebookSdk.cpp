#include "sdk/facebook/FacebookSdk.h"

#include <utility>

#include "engine/core/Console.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace FacebookSdk {

namespace {

struct State {
    bool initialized = false;
    std::int32_t initCalls = 0;
    std::int32_t activations = 0;
};

State& S() {
    static State state;
    return state;
}

engine::Task<void> FinishInit(std::function<void()> onInitComplete) {
    co_await engine::NextFrame();
    S().initialized = true;
    if (onInitComplete) onInitComplete();
}

}  // namespace

bool FB::IsInitialized() {
    return S().initialized;
}

void FB::Init(std::function<void()> onInitComplete) {
    ++S().initCalls;
    engine::Forget(FinishInit(std::move(onInitComplete)));
}

void FB::ActivateApp() {
    ++S().activations;
    engine::Console::Log("FB.ActivateApp");
}

std::int32_t FB::InitCalls() {
    return S().initCalls;
}

std::int32_t FB::ActivateAppCalls() {
    return S().activations;
}

void FB::SetInitializedForTests(bool initialized) {
    S().initialized = initialized;
}

void FB::ResetForTests() {
    S() = State{};
}

}  // namespace FacebookSdk
