#include "backend/AccountDeletionHelper.h"

#include <utility>

namespace Backend {

namespace {
struct State {
    bool confirmed = false;
    std::vector<std::string> calls;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

engine::Task<bool> AccountDeletionHelper::Show() {
    S().calls.emplace_back("Show");
    co_return S().confirmed;
}

engine::Task<void> AccountDeletionHelper::ShowCompleteAndQuitPopup() {
    S().calls.emplace_back("ShowCompleteAndQuitPopup");
    co_return;
}

engine::Task<void> AccountDeletionHelper::ShowFailPopup(TivraModule::ErrorReason reason) {
    S().calls.push_back("ShowFailPopup(" + reason.reason + ")");
    co_return;
}

void AccountDeletionHelper::ScriptShow(bool confirmed) {
    S().confirmed = confirmed;
}

const std::vector<std::string>& AccountDeletionHelper::Calls() {
    return S().calls;
}

void AccountDeletionHelper::ResetForTests() {
    S() = State{};
}

}  // namespace Backend
