/*
 * Shows one help panel at a time, built from an engine template. Both public show methods go
 * through Show, which closes the old panel, instantiates the new one, fills in the metadata text
 * and wires the buttons. The panel on screen and its template name live in one static record that
 * Showing reads and Close clears.
 */
#include "sdk/helpshift/HelpshiftPanels.h"

#include <memory>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"

namespace Helpshift {

namespace {

struct Current {
    engine::Ref<engine::GameObject> panel;
    std::string name;
};

Current& Shown() {
    static Current current;
    return current;
}

engine::Button* ButtonAt(engine::GameObject* root, const char* path) {
    engine::Transform* node = root->transform()->Find(path);
    return node != nullptr ? node->gameObject()->GetComponent<engine::Button>() : nullptr;
}

// The old panel is closed before the template is looked up, so a missing template leaves nothing
// on screen. The text and both buttons are optional: a template without one of these nodes still
// shows.
bool Show(const char* templateName, const nlohmann::json& config) {
    HelpshiftPanels::Close();
    engine::GameObject* root = engine::Instantiate(templateName);
    if (root == nullptr) {
        engine::Console::LogError(std::string("Helpshift: no template ") + templateName);
        return false;
    }
    root->SetName(templateName);
    engine::DontDestroyOnLoad(root);
    Shown() = {engine::Ref<engine::GameObject>(root), templateName};
    if (engine::Transform* metadata = root->transform()->Find(HelpshiftPanels::MetadataPath)) {
        if (auto* text = metadata->gameObject()->GetComponent<engine::Text>())
            text->SetText(HelpshiftPanels::MetadataText(config));
    }
    if (auto* close = ButtonAt(root, HelpshiftPanels::ClosePath))
        close->onClick.Add([] { HelpshiftPanels::Close(); });
    if (auto* contact = ButtonAt(root, HelpshiftPanels::ContactPath)) {
        // The panel being replaced is destroyed at the end of the frame, after this click.
        contact->onClick.Add([config] { HelpshiftPanels::ShowConversation(config); });
    }
    // Comes after the metadata text is set, so the forced update takes it in.
    engine::Canvas::ForceUpdateCanvases();
    return true;
}

}  // namespace

bool HelpshiftPanels::ShowFaq(const nlohmann::json& config) {
    return Show(FaqTemplate, config);
}

bool HelpshiftPanels::ShowConversation(const nlohmann::json& config) {
    return Show(ConversationTemplate, config);
}

std::string HelpshiftPanels::Showing() {
    return Shown().panel ? Shown().name : std::string();
}

// {"customMetadata": {"level": 7, "name": "Ann"}} gives "level: 7" and "name: Ann" on two lines.
// Strings are taken as they are, since dump() would put quotes round them; other values appear as
// JSON text.
std::string HelpshiftPanels::MetadataText(const nlohmann::json& config) {
    if (!config.is_object() || !config.contains("customMetadata") || !config["customMetadata"].is_object())
        return "";
    std::string lines;
    for (const auto& [key, value] : config["customMetadata"].items()) {
        if (!lines.empty()) lines += "\n";
        lines += key + ": " + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return lines;
}

// Without a panel this only clears the record, so Show can call it unconditionally.
void HelpshiftPanels::Close() {
    if (Shown().panel) engine::Destroy(Shown().panel);
    Shown() = {};
}

}  // namespace Helpshift
