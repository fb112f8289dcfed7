#include "analytics/ActionEventManager.h"

#include <map>

#include "foundation/diagnostics/Debugger.h"

namespace Analytics {

namespace {
struct State {
    std::map<std::string, std::int64_t, std::less<>> counters;
    std::vector<ActionEventManager::Added> added;
    std::vector<std::shared_ptr<ActionEvent>> events;
    std::shared_ptr<IActionEventConfigHelper> configHelper;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void ActionEventManager::SetActionEvent(const std::string& key) {
    S().counters.try_emplace(key, 0);
}

void ActionEventManager::SetActionEvent(std::shared_ptr<ActionEvent> actionEvent) {
    if (!actionEvent) {
        TivraModule::Debugger::Warning("ActionEventManager.SetActionEvent actionEvent is null");
        return;
    }
    auto [it, added] = S().counters.try_emplace(actionEvent->Key(), 0);
    if (added) S().events.push_back(std::move(actionEvent));
}

std::vector<std::shared_ptr<ActionEvent>> ActionEventManager::ActionEvents() {
    return S().events;
}

void ActionEventManager::SetActionEventConfigHelper(std::shared_ptr<IActionEventConfigHelper> configHelper) {
    if (!configHelper) {
        TivraModule::Debugger::Warning("ActionEventManager.SetActionEventConfigHelper configHelper is null");
        return;
    }
    S().configHelper = std::move(configHelper);
}

std::shared_ptr<IActionEventConfigHelper> ActionEventManager::ActionEventConfigHelper() {
    return S().configHelper;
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
