/*
 * Builds the script tests' screen from a JSON template and gives its button a behaviour that shows
 * the number of taps. BuildScreen registers the component type and then the template, and
 * instantiates it last, because the template refers to the component by its registered name. From
 * then on control passes to the button's click listener, which looks up its sibling "Count" by
 * name, rewrites its text and recolours the button. The names in the JSON are therefore shared
 * with the listener and with the scripts that tap them.
 */
#include "tests/screens/ScriptFixtureScreen.h"

#include <string>

#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"

namespace script_fixture {
namespace {

class TapCounter : public engine::Behaviour {
  protected:
    void Start() override {
        auto* button = GetComponent<engine::Button>();
        // With no Button on the same object there is nothing to listen to, so the component stays
        // idle.
        if (button == nullptr) return;
        // The listener captures this and counts in taps_, so it must not outlive the component;
        // both sit on the same object.
        button->onClick.Add([this] {
            ++taps_;
            // "Count" is a sibling, so the search starts from the parent. A missing object or Text
            // just leaves the count unshown.
            if (engine::Transform* count = transform()->parent()->Find("Count"))
                if (auto* text = count->gameObject()->GetComponent<engine::Text>())
                    text->SetText("Taps: " + std::to_string(taps_));
            if (auto* image = GetComponent<engine::Image>())
                image->SetColor(engine::Color(0.2f, 0.7f, 0.35f, 1));
        });
    }

  private:
    int taps_ = 0;
};

// Background and Count are not raycast targets, so they don't take taps meant for the controls. At
// 360 x 640 the canvas scale is 360/1080 = 640/1920 = 1/3, which makes Play about 173 x 60 pixels.
constexpr const char* kScreen = R"json({
  "name": "ScriptScreen", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"renderMode": "ScreenSpaceOverlay"}},
                 {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                   "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}},
                 {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": [0.1, 0.14, 0.28, 1], "raycastTarget": false}}]},
    {"name": "Count", "transform": {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [800, 140]},
     "components": [{"type": "Text", "properties": {"text": "Taps: 0", "fontSize": 96, "alignment": "Center",
                                                    "color": [1, 0.95, 0.82, 1], "raycastTarget": false}}]},
    {"name": "Play", "transform": {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [520, 180]},
     "components": [{"type": "Image", "properties": {"color": [0.95, 0.55, 0.15, 1]}}, {"type": "Button"},
                    {"type": "ScriptTapCounter"}]},
    {"name": "Target", "transform": {"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [300, 300]},
     "components": [{"type": "Image", "properties": {"color": [0.3, 0.35, 0.5, 1]}}]}]
})json";

}  // namespace

engine::GameObject* BuildScreen() {
    // The registry outlives a single screen, and the tests build this one more than once in a
    // process, so the type is registered just the first time.
    if (!engine::TemplateRegistry::IsComponentRegistered("ScriptTapCounter"))
        engine::TemplateRegistry::RegisterComponent<TapCounter>("ScriptTapCounter");
    engine::TemplateRegistry::RegisterTemplate("ScriptScreen", kScreen);
    engine::GameObject* screen = engine::Instantiate("ScriptScreen");
    // Sets the exact root name that paths such as "ScriptScreen/Play" start with.
    if (screen != nullptr) screen->SetName("ScriptScreen");
    return screen;
}

}  // namespace script_fixture
