#include "analytics/ActionEventManager.h"

#include <map>

#include "foundation/diagnostics/Debugger.h"

namespace Analytics {

namespace {
struct State {
    std::map<std::string, std::int64_t, std::less<>> counters;
    std::vector<ActionEventManager::Added> added;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void ActionEventManager::SetActionEvent(const std::string& key) {
    S().counters.try_emplace(key, 0);
}

bool ActionEventManager::HasActionEvent(const std::string& key) {
    return S().counters.contains(key);
}

void ActionEventManager::AddValue(const std::string& key, std::int32_t value) {
    auto it = S().counters.find(key);
    if (it == S().counters.end()) {
        TivraModule::Debugger::Error("ActionEventManager.AddValue unknown action event key : " + key);
        return;
    }
    it->second += value;
    S().added.push_back({key, value});
}

std::int64_t ActionEventManager::GetValue(const std::string& key) {
    auto it = S().counters.find(key);
    return it == S().counters.end() ? 0 : it->second;
}

std::vector<ActionEventManager::Added> ActionEventManager::AddedValues() {
    return S().added;
}

void ActionEventManager::ResetForTests() {
    S() = State{};
}

}  // namespace Analytics
