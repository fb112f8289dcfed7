/*
 * Draws an alert on its own canvas over the game and reports at most one reply. Present works out
 * a scale from the screen size, builds curtain, panel, texts, links and buttons with the Make
 * helpers, and wires the answer buttons and the back key to one shared reply function. That
 * function takes the callback, destroys the dialog and then calls back. Present does not wait for
 * the answer, so the handlers keep copies of what they need.
 */
#include "platform/desktop/DesktopAlertDialog.h"

#include <algorithm>
#include <memory>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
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

// The game's look, as its screen kit draws it: the kit's sprites when the game registered
// them, its colours either way.
constexpr Color kPanel{43 / 255.f, 48 / 255.f, 63 / 255.f, 1};
constexpr Color kTeal{13 / 255.f, 191 / 255.f, 173 / 255.f, 1};
constexpr Color kSlate{70 / 255.f, 76 / 255.f, 96 / 255.f, 1};
constexpr Color kInk{24 / 255.f, 28 / 255.f, 40 / 255.f, 1};
constexpr Color kLink{0, 191 / 255.f, 175 / 255.f, 1};
// Laid out for a 720 x 1280 screen, scaled to the real one.
constexpr Vector2 kReference{720, 1280};

// Centres are screen positions in pixels, not offsets from the parent: a link's label is given the
// same centre as the link itself.
GameObject* MakeRect(const char* name, GameObject* parent, Vector2 centre, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetPosition({centre.x, centre.y, 0});
    return go;
}

// `tint` colours the kit's sprite (its panel sprite is drawn white); `plain` fills the rect
// when the game registered no sprites.
engine::Image* MakeImage(GameObject* go, const char* sprite, Color tint, Color plain) {
    auto* image = go->AddComponent<engine::Image>();
    if (image->SetSpriteByName(sprite)) {
        image->SetType(engine::Image::Type::Sliced);
        image->SetColor(tint);
    } else {
        image->SetColor(plain);
    }
    return image;
}

engine::Text* MakeText(const char* name, GameObject* parent, Vector2 centre, Vector2 size,
                       const std::string& text, float fontSize, Color color, const char* font = nullptr) {
    auto* label = MakeRect(name, parent, centre, size)->AddComponent<engine::Text>();
    if (font != nullptr) label->SetFontByName(font);
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetAlignment(engine::TextAlignmentOptions::Center);
    label->SetEnableWordWrapping(true);
    // Text lies over buttons and links, so it must let taps through to them.
    label->SetRaycastTarget(false);
    return label;
}

// The back key answers Cancel, as a device's alert is cancelled.
class BackKeyCancels final : public engine::Behaviour {
  public:
    std::function<void()> cancel;

  protected:
    void Update() override {
        // `cancel` is assigned only after the component is added, hence the check for an empty
        // function.
        if (cancel && engine::Input::GetKeyDown(engine::KeyCode::Escape)) cancel();
    }
};

}  // namespace

void DesktopAlertDialog::Present(const Alert& alert, std::function<void(Reply)> answer) {
    GameObject* root = GameObject::Create(RootName);
    root->AddComponent<engine::RectTransform>();
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(SortingOrder);
    root->AddComponent<engine::GraphicRaycaster>();
    // A scene load would otherwise destroy the dialog while it still waits for its answer.
    engine::DontDestroyOnLoad(root);

    Vector2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    // The smaller ratio keeps the layout inside the screen: 1080 x 1920 gives 1.5, while 1920 x
    // 1080 gives min(2.67, 0.84) = 0.84.
    const float s = std::min(screen.x / kReference.x, screen.y / kReference.y);
    Vector2 centre{screen.x / 2, screen.y / 2};
    // Texts and URLs pair by index; surplus ones on either side are left out.
    const std::size_t links = std::min(alert.linkTexts.size(), alert.urls.size());
    // Two links make 548 units; at scale 1.5 on a 1920 high screen that is 822 pixels, from bottom
    // 549 to top 1371.
    const float height = 420 + 64.f * static_cast<float>(links);
    const float top = centre.y + height * s / 2;
    const float bottom = centre.y - height * s / 2;

    // The curtain takes every tap outside the panel, so nothing behind the dialog answers.
    MakeRect("Curtain", root, centre, screen)->AddComponent<engine::Image>()->SetColor(Color{0, 0, 0, 0.6f});
    GameObject* panel = MakeRect("Panel", root, centre, {620 * s, height * s});
    MakeImage(panel, "Kit/Panel", kPanel, kPanel);
    GameObject* ribbon = MakeRect("Ribbon", panel, {centre.x, top - 8 * s}, {520 * s, 100 * s});
    MakeImage(ribbon, "Kit/Ribbon", Color::white(), kTeal)->SetRaycastTarget(false);
    MakeText("Title", panel, {centre.x, top - 4 * s}, {420 * s, 70 * s}, alert.title, 40 * s, kInk,
             "Comfortaa-Bold");
    const float messageTop = top - 70 * s;
    // The lowest 150 units are for the buttons, and each link takes the 64 it added to the height,
    // so the message keeps 420 - 70 - 150 = 200 units however many links there are.
    const float messageBottom = bottom + (150 + 64.f * static_cast<float>(links)) * s;
    MakeText("Message", panel, {centre.x, (messageTop + messageBottom) / 2},
             {560 * s, messageTop - messageBottom}, alert.message, 28 * s, Color::white());

    // One answer only: the first button (or back key) wins, later ones in the same frame do nothing.
    auto pending = std::make_shared<std::function<void(Reply)>>(std::move(answer));
    engine::Ref<GameObject> self(root);
    auto reply = [pending, self](Reply value) {
        // The callback is moved out and the shared slot emptied before anything else runs, so a
        // second reply, even from inside the callback, finds nothing. Calling it last lets it
        // present another alert.
        auto callback = std::move(*pending);
        *pending = nullptr;
        if (self) engine::Destroy(self.Get());
        if (callback) callback(value);
    };
    root->AddComponent<BackKeyCancels>()->cancel = [reply] { reply(Reply::Cancel); };

    // Each link text opens its page in the browser; the dialog stays.
    if (links > 0) {
        GameObject* list = MakeRect("Links", panel, centre, {560 * s, 64.f * links * s});
        for (std::size_t i = 0; i < links; ++i) {
            const std::string name = "Link" + std::to_string(i);
            // Rows are measured up from the panel's bottom, with 32 as half a row: of two links
            // the first sits at 246 units and the second at 182.
            const float y = bottom + (150 + 64.f * static_cast<float>(links - i) - 32) * s;
            GameObject* link = MakeRect(name.c_str(), list, {centre.x, y}, {520 * s, 60 * s});
            // Fully transparent, but it gives the button a surface for taps.
            link->AddComponent<engine::Image>()->SetColor(Color{0, 0, 0, 0});
            MakeText("Label", link, {centre.x, y}, {520 * s, 60 * s}, alert.linkTexts[i], 30 * s, kLink);
            // The URL is copied, since `alert` is a reference that may be gone when the tap comes.
            link->AddComponent<engine::Button>()->onClick.Add(
                [url = alert.urls[i]] { engine::ApplicationInfo::OpenURL(url); });
        }
    }

    auto addButton = [&](const char* name, float x, const std::string& text, Reply value) {
        const float y = bottom + 70 * s;
        GameObject* go = MakeRect(name, panel, {x, y}, {250 * s, 96 * s});
        const bool positive = value == Reply::Positive;
        MakeImage(go, positive ? "Kit/ButtonTeal" : "Kit/ButtonDark", Color::white(),
                  positive ? kTeal : kSlate);
        auto* button = go->AddComponent<engine::Button>();
        MakeText("Label", go, {x, y + 4 * s}, {220 * s, 80 * s}, text, 34 * s,
                 positive ? kInk : Color::white(), "Comfortaa-Bold");
        // Captured by value because a click comes after Present has returned, when its locals are
        // gone.
        button->onClick.Add([reply, value] { reply(value); });
    };
    // Without a negative text there is one centred button. Otherwise the 250 wide buttons sit 140
    // to either side of the centre, leaving 30 units between them.
    if (alert.negativeButton.empty()) {
        addButton("Positive", centre.x, alert.positiveButton, Reply::Positive);
    } else {
        addButton("Negative", centre.x - 140 * s, alert.negativeButton, Reply::Negative);
        addButton("Positive", centre.x + 140 * s, alert.positiveButton, Reply::Positive);
    }
    // Lays the new canvas out now and not at the next regular update.
    engine::Canvas::ForceUpdateCanvases();
}

}  // namespace TivraPlatform
