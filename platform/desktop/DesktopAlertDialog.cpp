#include "platform/desktop/DesktopAlertDialog.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"

namespace TivraPlatform {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

constexpr Vector2 kPanelSize{600, 380};
constexpr Vector2 kButtonSize{220, 80};

GameObject* MakeRect(const char* name, GameObject* parent, Vector2 centre, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetPosition({centre.x, centre.y, 0});
    return go;
}

engine::Text* MakeText(const char* name, GameObject* parent, Vector2 centre, Vector2 size,
                       const std::string& text, float fontSize, Color color) {
    auto* label = MakeRect(name, parent, centre, size)->AddComponent<engine::Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetAlignment(engine::TextAlignmentOptions::Center);
    label->SetEnableWordWrapping(true);
    return label;
}

}  // namespace

void DesktopAlertDialog::Present(const Alert& alert, std::function<void(Reply)> answer) {
    GameObject* root = GameObject::Create(RootName);
    root->AddComponent<engine::RectTransform>();
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(SortingOrder);
    root->AddComponent<engine::GraphicRaycaster>();
    engine::DontDestroyOnLoad(root);

    Vector2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    Vector2 centre{screen.x / 2, screen.y / 2};
    // The curtain takes every tap outside the panel, so nothing behind the dialog answers.
    MakeRect("Curtain", root, centre, screen)->AddComponent<engine::Image>()->SetColor(Color{0, 0, 0, 0.6f});
    GameObject* panel = MakeRect("Panel", root, centre, kPanelSize);
    panel->AddComponent<engine::Image>()->SetColor(Color{0.96f, 0.96f, 0.96f, 1});
    MakeText("Title", panel, {centre.x, centre.y + 130}, {560, 60}, alert.title, 34,
             Color{0.1f, 0.1f, 0.1f, 1});
    MakeText("Message", panel, {centre.x, centre.y + 30}, {560, 140}, alert.message, 26,
             Color{0.2f, 0.2f, 0.2f, 1});

    // One answer only: the first button pressed wins, later presses in the same frame do nothing.
    auto pending = std::make_shared<std::function<void(Reply)>>(std::move(answer));
    engine::Ref<GameObject> self(root);
    auto addButton = [&](const char* name, float x, const std::string& text, Reply reply) {
        GameObject* go = MakeRect(name, panel, {x, centre.y - 120}, kButtonSize);
        go->AddComponent<engine::Image>()->SetColor(reply == Reply::Positive ? Color{0.2f, 0.5f, 0.9f, 1}
                                                                             : Color{0.7f, 0.7f, 0.7f, 1});
        auto* button = go->AddComponent<engine::Button>();
        MakeText("Label", go, {x, centre.y - 120}, kButtonSize, text, 28, Color::white());
        button->onClick.Add([pending, self, reply] {
            auto callback = std::move(*pending);
            *pending = nullptr;
            if (self) engine::Destroy(self.Get());
            if (callback) callback(reply);
        });
    };
    if (alert.negativeButton.empty()) {
        addButton("Positive", centre.x, alert.positiveButton, Reply::Positive);
    } else {
        addButton("Negative", centre.x - 140, alert.negativeButton, Reply::Negative);
        addButton("Positive", centre.x + 140, alert.positiveButton, Reply::Positive);
    }
    engine::Canvas::ForceUpdateCanvases();
}

}  // namespace TivraPlatform
