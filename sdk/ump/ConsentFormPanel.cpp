/*
 * Shows one consent form built from a template and hands its result to the callback given to
 * Present. The object on screen and its callback share one static slot. A tap goes through Answer,
 * which empties the slot before it calls back, so the callback may present another panel. Close,
 * and a new Present, drop a pending callback without calling it.
 */
#include "sdk/ump/ConsentFormPanel.h"

#include <string>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/widgets/Button.h"
#include "sdk/ump/UserMessagingPlatform.h"

namespace Ump {

namespace {
struct Shown {
    engine::Ref<engine::GameObject> root;
    std::function<void(bool)> answer;
};
Shown& Current() {
    static Shown shown;
    return shown;
}
}  // namespace

bool ConsentFormPanel::Present(std::function<void(bool consent)> answer) {
    Close();
    engine::GameObject* root = engine::Instantiate(StandIn::TemplateName);
    if (root == nullptr) {
        engine::Console::LogError(std::string("UMP stand-in: no template ") + StandIn::TemplateName);
        return false;
    }
    root->SetName(StandIn::RootName);
    engine::DontDestroyOnLoad(root);
    Current() = {engine::Ref<engine::GameObject>(root), std::move(answer)};
    auto wire = [&](const char* path, bool consent) {
        engine::Transform* node = root->transform()->Find(path);
        // A template that lacks this node or its button is still shown, only without that choice.
        auto* button = node != nullptr ? node->gameObject()->GetComponent<engine::Button>() : nullptr;
        // Captures just the choice; Answer finds the panel through the static slot.
        if (button != nullptr) button->onClick.Add([consent] { Answer(consent); });
    };
    wire(StandIn::ConsentPath, true);
    wire(StandIn::RejectPath, false);
    engine::Canvas::ForceUpdateCanvases();
    return true;
}

bool ConsentFormPanel::Visible() {
    return static_cast<bool>(Current().root);
}

bool ConsentFormPanel::Answer(bool consent) {
    if (!Visible()) return false;
    // The first answer wins; a second tap in the same frame finds the panel gone.
    auto answer = std::move(Current().answer);
    Close();
    if (answer) answer(consent);
    return true;
}

void ConsentFormPanel::Close() {
    Shown& shown = Current();
    if (shown.root) engine::Destroy(shown.root.Get());
    shown = {};
}

}  // namespace Ump
