#include "tests/puzzle/game/ScriptedPopup.h"

#include <fmt/format.h>

#include "engine/core/Template.h"
#include "navigation/core/PopupManager.h"

namespace game_test {

std::vector<ScriptedPopup::Opening>& ScriptedPopup::Openings() {
    static std::vector<Opening> openings;
    return openings;
}

std::vector<std::string> ScriptedPopup::OpenedNames() {
    std::vector<std::string> names;
    for (const auto& opening : Openings()) names.push_back(opening.name);
    return names;
}

std::map<std::string, std::deque<std::any>>& ScriptedPopup::Answers() {
    static std::map<std::string, std::deque<std::any>> answers;
    return answers;
}

namespace {
int pendingCloses = 0;
std::map<std::string, std::any>& Defaults() {
    static std::map<std::string, std::any> defaults;
    return defaults;
}
}  // namespace

void ScriptedPopup::SetDefault(const std::string& name, std::any answer) {
    Defaults()[name] = std::move(answer);
}

int ScriptedPopup::PendingCloses() {
    return pendingCloses;
}

void ScriptedPopup::Reset() {
    pendingCloses = 0;
    Defaults().clear();
    Openings().clear();
    Answers().clear();
}

void ScriptedPopup::RegisterTemplates() {
    engine::TemplateRegistry::RegisterComponent<ScriptedPopup>("ScriptedPopup");
    for (const char* name : {"ResumePopup", "OutOfMovesPopup", "DailyMissionPopup", "ClearPopup", "RatePopup",
                             "SendFeedbackPopup"}) {
        engine::TemplateRegistry::RegisterTemplate(
            name, fmt::format(R"({{"name": "{}", "transform": {{"type": "RectTransform"}},
                "components": [{{"type": "Canvas"}}, {{"type": "ScriptedPopup"}}]}})",
                              name));
    }
}

void ScriptedPopup::OnDidEnter(const std::any& param) {
    PopupHandler::OnDidEnter(param);
    Openings().push_back({GetName(), param});
    auto& queue = Answers()[GetName()];
    if (!queue.empty()) {
        answer_ = std::move(queue.front());
        queue.pop_front();
    } else if (auto it = Defaults().find(GetName()); it != Defaults().end()) {
        answer_ = it->second;
    } else {
        return;
    }
    closing_ = true;
    ++pendingCloses;
}

void ScriptedPopup::Update() {
    PopupHandler::Update();
    // A close asked while the stack is still changing would be ignored.
    if (!closing_ || Navlor::PopupManager::IsChanging()) return;
    closing_ = false;
    --pendingCloses;
    Navlor::PopupManager::CloseByName(GetName(), answer_, false);
}

}  // namespace game_test
