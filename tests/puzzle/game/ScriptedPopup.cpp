#include "tests/puzzle/game/ScriptedPopup.h"

#include <fmt/format.h>

#include "engine/core/Template.h"

namespace game_test {

void ScriptedPopup::RegisterTemplates() {
    // Repeated calls register the component once but the templates each time.
    if (!engine::TemplateRegistry::IsComponentRegistered("ScriptedPopup"))
        engine::TemplateRegistry::RegisterComponent<ScriptedPopup>("ScriptedPopup");
    for (const char* name : {"ResumePopup", "OutOfMovesPopup", "DailyMissionPopup", "ClearPopup", "RatePopup",
                             "SendFeedbackPopup"}) {
        // Doubled braces are fmt's escape for literal ones; the single {} takes the name.
        engine::TemplateRegistry::RegisterTemplate(
            name, fmt::format(R"({{"name": "{}", "transform": {{"type": "RectTransform"}},
                "components": [{{"type": "Canvas"}}, {{"type": "ScriptedPopup"}}]}})",
                              name));
    }
}

}  // namespace game_test
