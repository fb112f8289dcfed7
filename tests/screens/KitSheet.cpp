/*
 * Builds a tree of UI nodes as JSON, registers it as a template and instantiates it, to show
 * either the shared widgets or the popup frame full of icons. Small helpers each return one node,
 * which is appended to a single child array, and that array is then wrapped in a canvas root.
 * Pressed, disabled and switched-off states are not in the JSON: they are set afterwards on the
 * live objects, found by name. Names given while building must therefore match those looked up
 * later.
 */
#include "tests/screens/KitSheet.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Toggle.h"
#include "screens/kit/ScreenKit.h"

namespace kit_test {

using Screens::Kit::ScreenKit;
using Json = nlohmann::ordered_json;

// Built on the first call and held through a pointer that is never deleted, so the returned
// reference stays valid even while other statics are being destroyed at exit.
const std::vector<TextSet>& CommonTextSets() {
    static const auto* sets = new std::vector<TextSet>{
        {"try_again", {"Try Again", "We have lost connection.\nPlease try again.", "OK"}},
        {"low_memory", {"Low Memory", "Not enough memory to play ads.", "OK"}},
        {"watch_video", {"Watch a video", "Watch a video to earn 40 coins!", "OK"}},
        {"load_fail",
         {"Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.", "OK"}},
    };
    return *sets;
}

namespace {

// Overrides are keyed by child name, then component type, then property. A null `size` leaves
// sizeDelta out of the node altogether.
Json Use(const std::string& include, const std::string& name, float x, float y,
         Json overrides = Json::object(), Json size = nullptr) {
    // Both anchors sit at the middle of the parent, so x and y are offsets from its centre.
    Json node = {
        {"include", include},
        {"name", name},
        {"transform", {{"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"anchoredPosition", {x, y}}}}};
    if (!size.is_null()) node["transform"]["sizeDelta"] = size;
    if (!overrides.empty()) node["overrides"] = overrides;
    return node;
}

// The name is the sprite without its first four characters, so "Kit/Coin" becomes "Coin"; a sprite
// string shorter than four makes substr throw. The extra braces round the component matter: they
// make "components" an array of one object, where a bare list of string-keyed pairs would turn
// into an object.
Json Icon(const std::string& sprite, float x, float y, float size = 84) {
    return {
        {"name", sprite.substr(4)},
        {"transform", {{"type", "RectTransform"}, {"anchoredPosition", {x, y}}, {"sizeDelta", {size, size}}}},
        {"components",
         {{{"type", "Image"}, {"properties", {{"sprite", sprite}, {"raycastTarget", false}}}}}}};
}

// All captions share one name, so they cannot be told apart by a lookup.
Json Caption(const std::string& text, float x, float y) {
    return {
        {"name", "Caption"},
        {"transform", {{"type", "RectTransform"}, {"anchoredPosition", {x, y}}, {"sizeDelta", {660, 48}}}},
        {"components",
         {{{"type", "Text"},
           {"properties",
            {{"text", text},
             {"font", "DejaVuSans"},
             {"fontSize", 24},
             {"color", "Text"},
             {"alignment", "MiddleLeft"}}}}}}};
}

Json LabelOverride(const std::string& text) {
    return {{"Label", {{"Text", {{"text", text}}}, {"LocalizationText", {{"skipChangeText", true}}}}}};
}

// Rows are placed by hand from y 600 down to -604, within the 640 either side of the centre that
// the 1280 reference height gives. A new row has to fit in that range.
void AddWidgets(Json& children) {
    children.push_back(Caption("Coin counter, badge, NEW, icon buttons", 0, 600));
    const char* counts[] = {"0", "1,234", "1,234,567"};
    for (int i = 0; i < 3; ++i) {
        children.push_back(Use("KitCoinCounter", fmt::format("Coins{}", i), -180, 530 - i * 90.0f,
                               {{"Count", {{"Text", {{"text", counts[i]}}}}}}));
    }
    children.push_back(Use("KitBadge", "Badge", 40, 540));
    children.push_back(Use("KitNewBadge", "NewBadge", 150, 540));
    children.push_back(Use("KitIconButton", "SettingsButton", 60, 430));
    children.push_back(
        Use("KitIconButton", "StoreButton", 180, 430, {{"Icon", {{"Image", {{"sprite", "Kit/Cart"}}}}}}));
    children.push_back(
        Use("KitIconButton", "HelpButton", 300, 430, {{"Icon", {{"Image", {{"sprite", "Kit/Question"}}}}}}));
    children.push_back(Use("KitCountLabel", "Score", 180, 330, {{"", {{"Text", {{"text", "12,480"}}}}}}));
    children.push_back(Caption("Buttons: normal, pressed, disabled", 0, 250));
    const char* kinds[][2] = {
        {"KitPrimaryButton", "Play"}, {"KitSecondaryButton", "Cancel"}, {"KitGoldButton", "Unlock"}};
    // Columns stand at x -230, 0 and 230, so a width of 212 leaves 18 between buttons. The names
    // join kind and state, as in "Play0", "Play1" and "Play2"; all three are built alike, and
    // ShowKitSheet later changes those ending in 1 and 2.
    for (int row = 0; row < 3; ++row) {
        for (int state = 0; state < 3; ++state) {
            children.push_back(Use(kinds[row][0], fmt::format("{}{}", kinds[row][1], state),
                                   -230 + state * 230.0f, 180 - row * 124.0f, LabelOverride(kinds[row][1]),
                                   {212, 104}));
        }
    }
    children.push_back(Caption("Toggle rows: on, off", 0, -136));
    children.push_back(Use("KitToggleRow", "SoundRow", 0, -214));
    // Nothing here turns the row off; ShowKitSheet does so after instantiation, finding it by this
    // name.
    children.push_back(Use(
        "KitToggleRow", "MusicRow", 0, -338,
        {{"Icon", {{"Image", {{"sprite", "Kit/NoteOff"}}}}},
         {"Label", {{"Text", {{"text", "Music"}}}, {"LocalizationText", {{"textKey", "SETTINGS_MUSIC"}}}}}}));
    children.push_back(Caption("Progress: 0, 58 and 100 %", 0, -420));
    const float values[] = {0.0f, 0.58f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        children.push_back(Use("KitProgressBar", fmt::format("Progress{}", i), 0, -476 - i * 64.0f,
                               {{"", {{"KitProgressBar", {{"value", values[i]}}}}}}));
    }
}

}  // namespace

// The template is registered afresh on each call because its content depends on `frame`. Returns
// null when instantiation fails.
engine::GameObject* ShowKitSheet(bool frame) {
    Json children = Json::array();
    // Anchors from 0 to 1 with a zero sizeDelta stretch the backdrop over its whole parent.
    children.push_back(
        {{"name", "Backdrop"},
         {"transform",
          {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}},
         {"components", {{{"type", "Image"}, {"properties", {{"sprite", "Kit/Backdrop"}}}}}}});
    // With the frame, the frame alone over the backdrop: widgets under its dimming would be
    // controls nobody can reach.
    if (!frame) {
        AddWidgets(children);
    } else {
        Json icons = Json::array();
        const char* names[] = {"Kit/Coin",      "Kit/CoinStack",  "Kit/Video",      "Kit/Question",
                               "Kit/SpeakerOn", "Kit/SpeakerOff", "Kit/NoteOn",     "Kit/NoteOff",
                               "Kit/Gear",      "Kit/Cart",       "Kit/Crown",      "Kit/Confetti",
                               "Kit/StarBurst", "Kit/Finger",     "Kit/GiftClosed", "Kit/GiftOpen",
                               "Kit/Dust",      "Kit/Lock",       "Kit/Check",      "Kit/Logo"};
        for (int i = 0; i < 20; ++i)
            icons.push_back(Icon(names[i], -216 + (i % 5) * 108.0f, 150 - (i / 5) * 104.0f));
        children.push_back({{"include", "KitPopupFrame"},
                            {"name", "Frame"},
                            {"into", "Panel/Body"},
                            {"overrides", {{"Panel", {{"transform", {{"sizeDelta", {620, 620}}}}}}}},
                            {"children", icons}});
    }
    Json sheet = {{"name", "KitSheet"},
                  {"transform", {{"type", "RectTransform"}}},
                  {"components",
                   {{{"type", "Canvas"}, {"properties", {{"renderMode", "ScreenSpaceOverlay"}}}},
                    {{"type", "CanvasScaler"},
                     {"properties",
                      {{"uiScaleMode", "ScaleWithScreenSize"},
                       {"referenceResolution", {720, 1280}},
                       {"screenMatchMode", "Expand"}}}},
                    {{"type", "GraphicRaycaster"}}}},
                  {"children", children}};
    engine::TemplateRegistry::RegisterTemplate("KitSheet", sheet.dump());
    engine::GameObject* made = engine::Instantiate("KitSheet");
    if (made == nullptr) return nullptr;
    // Pressed and disabled states, as the buttons would show them.
    for (const char* kind : {"Play", "Cancel", "Unlock"}) {
        // No press is simulated: the button's own pressed colour is painted straight on its image,
        // with light grey when there is no Button. The lookups are guarded because AddWidgets does
        // not run when `frame` is set.
        if (auto* pressed = ScreenKit::FindDescendant(made, fmt::format("{}1", kind))) {
            auto* button = pressed->GetComponent<engine::Button>();
            if (auto* image = pressed->GetComponent<engine::Image>())
                image->SetColor(button != nullptr ? button->colors().pressedColor
                                                  : engine::Color{0.8f, 0.8f, 0.8f, 1});
        }
        if (auto* disabled = ScreenKit::FindDescendant(made, fmt::format("{}2", kind))) {
            if (auto* button = disabled->GetComponent<engine::Button>()) button->SetInteractable(false);
        }
    }
    // The toggle is searched for inside MusicRow, since SoundRow comes from the same template and
    // a search from the root could reach its toggle instead.
    if (auto* music = ScreenKit::FindDescendant(made, "MusicRow")) {
        if (auto* toggle = ScreenKit::FindDescendant(music, "Toggle")->GetComponent<engine::Toggle>())
            toggle->SetIsOn(false);
    }
    return made;
}

}  // namespace kit_test
