/*
 * Answers the free continue question from the installed port if there is one, and from a local
 * flag otherwise.
 */
#include "flow/facades/UIUX.h"

#include <utility>

#include "engine/core/TestResets.h"

namespace Flow {

namespace {
struct State {
    std::shared_ptr<IUIUXPort> port;
    bool freeContinue = false;
};
State& Current() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add("Flow::UIUX", &UIUX::ResetForTests);
    static State state;
    return state;
}
}  // namespace

bool UIUX::isFreeContinueUser() {
    // The local copy keeps the port alive even if the call replaces it.
    if (std::shared_ptr<IUIUXPort> port = Current().port) return port->IsFreeContinueUser();
    return Current().freeContinue;
}

void UIUX::SetFreeContinueUser(bool value) {
    if (std::shared_ptr<IUIUXPort> port = Current().port) {
        port->SetFreeContinueUser(value);
        return;
    }
    // Reached only without a port, so values written through a port never change this flag.
    Current().freeContinue = value;
}

void UIUX::SetPort(std::shared_ptr<IUIUXPort> port) {
    Current().port = std::move(port);
}

void UIUX::ResetForTests() {
    Current() = State{};
}

}  // namespace Flow
