// Catalogue row of the play-screen effects: one sheet of their states, each effect started
// so that it has run its own time when the frame is taken, then game time is stopped. (The
// fireworks draw through the world's particle renderer, under the overlay pages; their
// burst is tested in the effects' own tests.)
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/PointerEventData.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/ButtonScaleUp.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/effects/PopScore.h"
#include "presentation/localization/LocalizationHelper.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;
using Json = nlohmann::ordered_json;
using Screens::Kit::ScreenKit;

// Builds one page as JSON, shows it, and starts the effects on it at staggered times so that they
// reach their wanted ages together on the last frame. The small builders return nodes,
// SheetChildren() collects them into the page's text, and Starts() lists what to start and how
// long before the end. ShowSheet() registers and shows the page, then steps through the frames and
// runs the starts that fall due. The two lists are tied only by node names, so a node renamed in
// one must be renamed in the other.
Json Place(const std::string& name, float x, float y, Json node = Json::object()) {
    node["name"] = name;
    node["transform"]["type"] = "RectTransform";
    node["transform"]["anchoredPosition"] = {x, y};
    return node;
}

// Both anchors are set to the parent's centre, so x and y are offsets from there.
Json Included(const std::string& include, const std::string& name, float x, float y, float scale = 1) {
    return {{"include", include},
            {"name", name},
            {"transform",
             {{"anchorMin", {0.5, 0.5}},
              {"anchorMax", {0.5, 0.5}},
              {"anchoredPosition", {x, y}},
              {"scale", {scale, scale, 1}}}}};
}

Json Caption(const std::string& text, float y) {
    Json node = Place("Caption " + text, 0, y);
    node["transform"]["sizeDelta"] = {1000, 48};
    node["components"] = {{{"type", "Text"},
                           {"properties",
                            {{"text", text},
                             {"font", ScreenKit::DisplayFont},
                             {"fontSize", 34},
                             {"alignment", "Center"},
                             {"color", "Text"},
                             {"raycastTarget", false}}}}};
    return node;
}

// The "active" key is written only when the node is to start hidden, as the pulse and wobble nodes
// do until their start activates them.
Json Sprite(const std::string& name, const std::string& sprite, float x, float y, float w, float h,
            bool active = true, const std::string& color = "Text") {
    Json node = Place(name, x, y);
    node["transform"]["sizeDelta"] = {w, h};
    if (!active) node["active"] = false;
    // The outer braces make a list holding one component, so callers can push further components
    // onto it.
    node["components"] = {
        {{"type", "Image"},
         {"properties",
          {{"sprite", sprite}, {"color", color}, {"raycastTarget", false}, {"preserveAspect", true}}}}};
    return node;
}

// A band in a frame of the play page's width, shown at `scale`.
Json Band(const std::string& name, float x, float y, float scale) {
    Json frame = Place(name, x, y);
    frame["transform"]["sizeDelta"] = {1080, 300};
    // The scale sits on the frame and shrinks the included band with it. At 0.48 the 1080 wide
    // frame takes about 518, so two frames centred at -270 and 270 fit side by side.
    frame["transform"]["scale"] = {scale, scale, 1};
    frame["children"] = Json::array({{{"include", "BandLucky7"}, {"name", "Band"}}});
    return frame;
}

// Lays the sheet out from y 900 down to -840, each caption above the nodes it describes. The nodes
// that Starts() acts on get unique names, since it finds them by name.
std::string SheetChildren() {
    Json c = Json::array();
    Json back = Place("Backdrop", 0, 0);
    back["transform"]["anchorMin"] = {0, 0};
    back["transform"]["anchorMax"] = {1, 1};
    back["transform"]["sizeDelta"] = {0, 0};
    back["components"] = {
        {{"type", "Image"}, {"properties", {{"sprite", "Kit/Backdrop"}, {"color", "Text"}}}}};
    c.push_back(back);
    c.push_back(Caption("Counting: mid-count and at its end", 900));
    for (const char* name : {"CountMid", "CountEnd"}) {
        c.push_back(
            Included("KitCountLabel", name, std::string(name) == "CountMid" ? -250.0f : 250.0f, 820, 1.1f));
    }
    c.push_back(Caption("Score at 0, 0.5 and 0.69 s", 720));
    const float scoreX[] = {-340, 0, 340};
    for (int i = 0; i < 3; ++i) {
        // The included pops all have the name "Pop", so the numbered holder is what tells the
        // three apart.
        Json holder = Place(fmt::format("ScoreAt{}", i), scoreX[i], 560);
        holder["transform"]["sizeDelta"] = {300, 120};
        holder["children"] = Json::array({{{"include", "PopScore"}, {"name", "Pop"}}});
        c.push_back(holder);
    }
    c.push_back(Caption("Combo badges 2c to 10c", 470));
    for (int n = 2; n <= 10; ++n) {
        const int i = n - 2;
        // Badges 2 to 6 fill the upper line from x -440 to 440. Badges 7 to 10 go on the lower one
        // from -330 to 330, which keeps the four centred: n = 7 gives i = 5 and x = -330.
        const float x = i < 5 ? -440.0f + i * 220.0f : -330.0f + (i - 5) * 220.0f;
        const float y = i < 5 ? 370.0f : 220.0f;
        c.push_back(Sprite(fmt::format("Combo{}", n), fmt::format("{}c", n), x, y, 210, 150));
    }
    c.push_back(Caption("The band at its hold", 120));
    c.push_back(Band("BandHold0", -270, 30, 0.48f));
    c.push_back(Band("BandHold1", 270, 30, 0.48f));
    c.push_back(Band("BandHold2", -270, -130, 0.48f));
    c.push_back(Caption("Pressed, at its largest", -270));
    c.push_back(Included("KitSecondaryButton", "Pressed", 0, -370));
    c.push_back(Caption("Strips: the band, a pulse cycle, a wobble", -500));
    for (int i = 0; i < 5; ++i)
        c.push_back(Band(fmt::format("BandStrip{}", i), -430.0f + i * 215.0f, -580, 0.19f));
    for (int i = 0; i < 5; ++i) {
        Json gift =
            Sprite(fmt::format("Pulse{}", i), "Kit/GiftClosed", -430.0f + i * 215.0f, -700, 120, 120, false);
        // The node is still inactive here, so each copy's animation can begin at its own time,
        // when Starts() activates it.
        gift["components"].push_back({{"type", "AnimateScaleUpAndDown"}});
        c.push_back(gift);
    }
    for (int i = 0; i < 5; ++i) {
        Json soft = Sprite(fmt::format("Wobble{}", i), "Kit/Panel", -430.0f + i * 215.0f, -840, 130, 130,
                           false, "Teal");
        soft["components"].push_back(
            {{"type", "HexaPuddingAnimation"}, {"properties", {{"targetScale", {1.12, 0.86}}}}});
        c.push_back(soft);
    }
    return c.dump();
}

// Something to start `lead` seconds before the frame is taken.
struct Start {
    // In seconds, from 0 to 1.6, the length of the run in ShowSheet(). A clearly longer lead would
    // match no frame and the effect would not start.
    double lead;
    // Gets the page's root and looks its node up when it runs, since the page does not exist yet
    // when the list is made.
    std::function<void(engine::GameObject*)> run;
};

// Follows a path of names split by slashes, searching for each part below the object found for the
// one before. Gives null as soon as a part is not found. For a component type the result may sit
// on the last object or below it, which is how a holder's name leads to the effect included in it.
template <typename T>
T* Find(engine::GameObject* root, const std::string& path) {
    engine::GameObject* go = root;
    std::size_t from = 0;
    // After a trailing slash `from` equals the length, which substr() still accepts, giving an
    // empty name.
    while (go != nullptr && from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        go = ScreenKit::FindDescendant(
            go, path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    if (go == nullptr) return nullptr;
    // Decided at compile time, because a GameObject is not a component and the lookup below must
    // not be instantiated for it.
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        return go;
    } else {
        return go->GetComponentInChildren<T>(true);
    }
}

// The kit's count label with a counting animation on it.
Screens::CountAnimation* Counter(engine::GameObject* root, const std::string& name) {
    engine::GameObject* label = Find<engine::GameObject>(root, name);
    auto* count = label->GetComponent<Screens::CountAnimation>();
    // An animation already on the label is reused, so the label does not end up with two.
    return count != nullptr ? count : label->AddComponent<Screens::CountAnimation>();
}

std::vector<Start> Starts() {
    std::vector<Start> s;
    // The count is given 1.3 s, so a lead of 0.65 catches it half-way, while the 1.5 of the next
    // one leaves it finished.
    s.push_back(
        {0.65, [](engine::GameObject* r) { Counter(r, "CountMid")->Do(1234, 1.3f, false, "", "N0"); }});
    s.push_back(
        {1.5, [](engine::GameObject* r) { Counter(r, "CountEnd")->Do(1234, 1.3f, false, "", "N0"); }});
    const double scoreAge[] = {0.0, 0.5, 0.69};
    const engine::Color scoreColor[] = {
        {0.0f, 0.75f, 0.69f, 1}, {0.12f, 0.66f, 0.87f, 1}, {0.95f, 0.77f, 0.18f, 1}};
    for (int i = 0; i < 3; ++i) {
        // The index and colour are captured by value, since the loop and the local arrays are gone
        // when the start runs.
        s.push_back({scoreAge[i], [i, c = scoreColor[i]](engine::GameObject* r) {
                         auto* pop = Find<Screens::PopScore>(r, fmt::format("ScoreAt{}", i));
                         pop->SetTextColor(c);
                         pop->Do(0, 120 + 240 * i, {});
                     }});
    }
    for (int i = 0; i < 3; ++i) {
        s.push_back({0.7, [i](engine::GameObject* r) {
                         auto* band = Find<Screens::BandLucky7>(r, fmt::format("BandHold{}", i));
                         // Set before Do(), so that the three bands start with the indexes 0, 1
                         // and 2.
                         band->textIndex = i;
                         band->Do(0, {});
                     }});
    }
    // No pointer-up follows, so the button is still held when the frame is taken.
    s.push_back({0.25, [](engine::GameObject* r) {
                     engine::PointerEventData press;
                     Find<Screens::ButtonScaleUp>(r, "Pressed")->OnPointerDown(press);
                 }});
    // Ages for the strips, left to right: entry i belongs to the node numbered i, so each strip
    // reads as one effect at five moments.
    const double bandAge[] = {0.05, 0.3, 0.7, 1.05, 1.33};
    const double pulseAge[] = {0.0, 0.225, 0.45, 0.675, 1.2};
    const double wobbleAge[] = {0.0, 0.3, 0.6, 0.9, 1.2};
    for (int i = 0; i < 5; ++i) {
        s.push_back({bandAge[i], [i](engine::GameObject* r) {
                         Find<Screens::BandLucky7>(r, fmt::format("BandStrip{}", i))->Do(0, {});
                     }});
        s.push_back({pulseAge[i], [i](engine::GameObject* r) {
                         Find<engine::GameObject>(r, fmt::format("Pulse{}", i))->SetActive(true);
                     }});
        s.push_back({wobbleAge[i], [i](engine::GameObject* r) {
                         Find<engine::GameObject>(r, fmt::format("Wobble{}", i))->SetActive(true);
                     }});
    }
    return s;
}

void ShowSheet(ScreenFixture& f) {
    // The kit's look and its string setting, in the language the fixture was given.
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(ScreenKit::LocalizationSetting());
    // The language was read before the reset and is put back only after Initialize(), so the row
    // stays in the language it was run in.
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    // The page's JSON refers to templates, sprites and component types by name, so the kit and the
    // effects are set up before the page is built.
    ScreenKit::Register();
    Screens::EffectsModule::Install();
    testing_support::RegisterTestPage("EffectsSheet", SheetChildren());
    f.ShowPage("EffectsSheet");
    engine::GameObject* root = f.Scope();
    // Frames of 1/60 s up to the moment of the frame; each effect starts its lead before.
    constexpr int kFrames = 96;
    std::vector<Start> starts = Starts();
    // Runs 97 passes but only 96 frames. The last pass starts the effects with a lead of 0, and as
    // no frame follows they are seen at their very beginning.
    for (int frame = 0; frame <= kFrames; ++frame) {
        for (const Start& s : starts) {
            // Rounding to a whole frame makes the comparison exact, so a start runs once. A lead
            // of 0.65 gives (1.6 - 0.65) * 60 = 57, leaving 39 frames, or 0.65 s, to run.
            if (static_cast<int>(std::lround((kFrames / 60.0 - s.lead) * 60)) == frame) s.run(root);
        }
        if (frame < kFrames) f.pump().Frame();
    }
    // Left at 0 on return, so frames drawn afterwards do not advance game time and the ages set up
    // above hold.
    engine::Time::SetTimeScale(0);
}

// Only the function is stored during static initialisation; the sheet is built when the row is
// run.
const bool kRowsAdded = [] {
    CatalogueRows().push_back({"EffectsSheet", "default", ShowSheet});
    return true;
}();

}  // namespace
