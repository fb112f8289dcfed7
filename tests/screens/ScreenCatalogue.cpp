/*
 * Judges rendered screens in two ways: pixel by pixel against stored PNG references, and by layout
 * rules measured on the live objects. Both report failures as text, so an empty string or an empty
 * list is a pass. CheckLayout turns positions into screen pixels with OnScreen and sizes into
 * canvas units with UnitScale and TextUnits. PopupOpeningStrip combines the two: it opens a popup,
 * captures frames, runs CheckLayout, joins the frames with SaveStrip, compares the strip with its
 * reference and then closes the popup. The catalogue rows and the reachable root are static, so
 * they last for the whole process.
 */
#include "tests/screens/ScreenCatalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/FileRead.h"
#include "engine/core/Screen.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/FontAsset.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRendering.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Selectable.h"
#include "navigation/core/PopupManager.h"
#include "presentation/popupanim/PopupAnimationUi.h"

#ifndef TIVRA_SCREEN_REFERENCES_DIR
// The fallback is a relative path, so it works only when the tests run from the directory that
// holds tests/. A build can define the macro with a full path instead.
#define TIVRA_SCREEN_REFERENCES_DIR "tests/screens/reference"
#endif

namespace screen_catalogue {
namespace fs = std::filesystem;
using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Texture2D;
using engine::Vector2;

// The list is a static inside the function, so it is built on first use and can be filled from
// static initialisers in other files, whatever order those run in.
std::vector<ScreenRow>& CatalogueRows() {
    static std::vector<ScreenRow> rows;
    return rows;
}

// Width by height in pixels, in three shapes: 9:16, the taller 9:20 and the wide 3:4.
const std::vector<ScreenSize>& LayoutSizes() {
    static const std::vector<ScreenSize> sizes{{1080, 1920}, {1080, 2400}, {1536, 2048}};
    return sizes;
}

std::string ReferenceDirectory() {
    return TIVRA_SCREEN_REFERENCES_DIR;
}

std::string OutputDirectory() {
    return (fs::path(testing_support::ScreenDriver::OutputDirectory()) / "screens").string();
}

// Only the exact value "1" switches to writing; "0", "true" or an empty value still compares. The
// null check comes first because a std::string cannot be built from a null pointer.
bool UpdatingReferences() {
    const char* value = std::getenv("TIVRA_UPDATE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

// Returns null both for a file that cannot be read and for one that does not decode.
// CompareWithReference reports either as a missing reference.
std::shared_ptr<Texture2D> LoadPng(const std::string& path) {
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) return nullptr;
    auto texture = std::make_shared<Texture2D>(1, 1);
    if (!texture->LoadImage(*bytes)) return nullptr;
    return texture;
}

// The fraction is the share of pixels whose worst channel is off by more than kChannelTolerance.
// The image is set only when the sizes match, so callers must look at sameSize before they use it.
Difference Compare(const Texture2D& actual, const Texture2D& reference) {
    Difference out;
    out.sameSize = actual.width() == reference.width() && actual.height() == reference.height();
    if (!out.sameSize) return out;
    const auto a = actual.GetPixels32();
    const auto b = reference.GetPixels32();
    // Two empty images have equal sizes and get past the first check, but would make the fraction
    // below a division by zero, so they count as a size mismatch.
    if (a.size() != b.size() || a.empty()) {
        out.sameSize = false;
        return out;
    }
    std::vector<Color32> diff(a.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The largest channel difference decides, not the sum: differences of 3, 0, 12 and 0 give
        // 12. Small noise spread over all channels therefore does not add up to a mismatch.
        int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                          std::abs(a[i].a - b[i].a)});
        if (d > kChannelTolerance) {
            ++differing;
            diff[i] = Color32(255, 0, 0, 255);
        } else {
            // A faded grey copy, so the red marks show where they are.
            auto grey = static_cast<std::uint8_t>(160 + (a[i].r + a[i].g + a[i].b) / 3 * 95 / 255);
            // The grey runs from 160 for black to 160 + 95 = 255 for white, so it fits a byte and
            // stays pale beside the red. A mean of 128 gives 160 + 47 = 207 in integer arithmetic.
            diff[i] = Color32(grey, grey, grey, 255);
        }
    }
    out.fraction = static_cast<double>(differing) / static_cast<double>(a.size());
    out.image = std::make_shared<Texture2D>(actual.width(), actual.height());
    out.image->SetPixels32(diff);
    return out;
}

std::string CompareWithReference(const Texture2D& shot, const std::string& name,
                                 const std::string& referenceDir) {
    std::error_code ec;
    // With an error_code the call does not throw, and a directory that already exists is not an
    // error.
    fs::create_directories(OutputDirectory(), ec);
    const std::string reference = (fs::path(referenceDir) / (name + ".png")).string();
    // In this mode nothing is compared: the render becomes the new reference, and only a failed
    // write is reported.
    if (UpdatingReferences()) {
        fs::create_directories(referenceDir, ec);
        return shot.SavePNG(reference) ? std::string()
                                       : name + ": could not write the reference " + reference;
    }
    auto stored = LoadPng(reference);
    if (!stored) return name + ": no reference image " + reference + " (TIVRA_UPDATE_REFERENCES=1 writes it)";
    Difference d = Compare(shot, *stored);
    if (!d.sameSize)
        return fmt::format("{}: the render is {} x {}, the reference {} x {}", name, shot.width(),
                           shot.height(), stored->width(), stored->height());
    // The limit itself still passes; only a larger share of differing pixels goes on to write a
    // difference image.
    if (d.fraction <= kMaxDifferingFraction) return {};
    // The difference image goes to the output directory and not beside the reference, so a failing
    // run adds nothing to the stored images.
    const std::string diffPath = (fs::path(OutputDirectory()) / (name + "_diff.png")).string();
    d.image->SavePNG(diffPath);
    return fmt::format(
        "{}: {:.2f} % of the pixels differ from the reference (at most {:.1f} %); difference image {}", name,
        d.fraction * 100, kMaxDifferingFraction * 100, diffPath);
}

namespace {

// Turns an sRGB channel from 0 to 1 into linear light, as the WCAG contrast formula asks: dark
// values are divided, the rest follow a power curve. 0.5 becomes about 0.214.
double Channel(float c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The three weights add up to 1, so white gives 1 and black 0. Alpha is ignored, which is why
// CheckLayout blends a translucent text colour with its background first.
double Luminance(Color c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
// The order of the arguments does not matter. Equal colours give 1, and black against white gives
// 1.05 / 0.05 = 21.
double ContrastRatio(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels per reference unit under the object's root canvas.
float UnitScale(const GameObject* go) {
    auto* canvas = go->GetComponentInParent<engine::Canvas>(true);
    if (canvas == nullptr) return 1;
    float scale = canvas->rootCanvas()->scaleFactor();
    // Callers divide by this value, so a scale of zero or less, as on a canvas not yet laid out,
    // is replaced by 1.
    return scale > 0 ? scale : 1;
}

// A text's size in reference units: its world scale against its root canvas's, so the same
// whether the canvas is drawn over the screen or through a camera.
float TextUnits(const engine::Text* t) {
    float own = t->transform()->lossyScale().y;
    if (auto* canvas = t->gameObject()->GetComponentInParent<engine::Canvas>(true)) {
        float root = canvas->rootCanvas()->transform()->lossyScale().y;
        // A size of 36 on a text scaled like its root gives 36, and on one shrunk to half the
        // root's scale 18. The bound is tiny because a canvas drawn through a camera can have a
        // very small world scale; it only keeps out a division by zero.
        if (root > 1e-9f) return t->fontSize() * own / root;
    }
    return t->fontSize() * own / UnitScale(t->gameObject());
}

// A world point of the object's canvas in screen pixels: through the camera the canvas is
// drawn with, as the renderer does, else as it is (an overlay's world is the screen).
engine::Vector2 OnScreen(const GameObject* go, engine::Vector3 world) {
    // Stays null for an overlay canvas, for a camera canvas without an active camera, and for a
    // world canvas when there is no main camera. World x and y then count as pixels.
    const engine::Camera* camera = nullptr;
    if (auto* canvas = go->GetComponentInParent<engine::Canvas>(true)) {
        engine::Canvas* root = canvas->rootCanvas();
        if (root->renderMode() == engine::RenderMode::ScreenSpaceCamera) {
            engine::Camera* own = root->worldCamera();
            if (own != nullptr && own->isActiveAndEnabled()) camera = own;
        } else if (root->renderMode() == engine::RenderMode::WorldSpace) {
            camera = engine::Camera::main();
        }
    }
    if (camera == nullptr) return {world.x, world.y};
    engine::Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// An active object can still be invisible because a canvas above it is switched off, so both are
// asked.
bool Shown(const GameObject* go) {
    return go->activeInHierarchy() && engine::CanvasRendering::CanvasChainEnabled(go);
}

// Fully transparent and empty texts are left out, since they have nothing to read. Only enabled
// texts are listed, and TextFreeFrame relies on that when it switches them back on.
std::vector<engine::Text*> ShownTexts() {
    std::vector<engine::Text*> out;
    for (engine::Text* t : engine::FindObjectsOfType<engine::Text>())
        if (t->enabled() && Shown(t->gameObject()) && t->EffectiveColor().a > 0 && !t->text().empty())
            out.push_back(t);
    return out;
}

// A control's path from its screen's root, for failure lines.
std::string PathOf(const GameObject* go) {
    std::string path = go->GetName();
    for (engine::Transform* t = go->transform()->parent(); t != nullptr; t = t->parent()) {
        if (t->parent() == nullptr) break;  // the scene's parent object (PageParent, Popup Parent)
        // Names are put in front while climbing, so a button under PageParent, MainScene and Panel
        // reads "MainScene/Panel/Button". An object without a parent gives just its own name.
        path = t->gameObject()->GetName() + "/" + path;
    }
    return path;
}

// The screen box of a rect, in pixels.
engine::Rect WorldRect(engine::RectTransform* rt) {
    auto corners = rt->GetWorldCorners();
    std::vector<engine::Vector2> c;
    // All four corners are converted and the box taken over them, because in a rotated rect any
    // corner may be the outermost one.
    for (const auto& corner : corners) c.push_back(OnScreen(rt->gameObject(), corner));
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return engine::Rect::MinMaxRect(x0, y0, x1, y1);
}

// The screen box of a text's visible glyphs (its rect when it has none).
engine::Rect GlyphBox(engine::Text* text) {
    const engine::TextInfo& info = text->textInfo();
    bool any = false;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Stops at the character count or the length of the array, whichever is smaller, so entries
    // past the count are not read and a short array is not overrun.
    for (int i = 0; i < info.characterCount && i < static_cast<int>(info.characterInfo.size()); ++i) {
        const auto& ch = info.characterInfo[i];
        if (!ch.isVisible) continue;
        // Two opposite corners are enough for the box of an upright glyph, and taking minimum and
        // maximum below also copes with a mirrored one.
        for (engine::Vector3 local : {ch.bottomLeft, ch.topRight}) {
            engine::Vector2 p = OnScreen(text->gameObject(), text->transform()->TransformPoint(local));
            // The first point seeds the box. Starting from the zeros above would stretch each box
            // to the screen's origin.
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    if (!any) return WorldRect(text->rectTransform());
    return engine::Rect::MinMaxRect(x0, y0, x1, y1);
}

// Averages the pixels under a box, rounded outwards to whole pixels: x from 10.3 to 12.2 reads
// columns 10, 11 and 12. The clamps keep the area inside the frame and at least one pixel wide and
// high, even for a box wholly off screen. The frame itself must not be empty.
Color MeanColour(const Texture2D& frame, const engine::Rect& box) {
    int x0 = std::clamp(static_cast<int>(std::floor(box.xMin())), 0, frame.width() - 1);
    int x1 = std::clamp(static_cast<int>(std::ceil(box.xMax())), x0 + 1, frame.width());
    int y0 = std::clamp(static_cast<int>(std::floor(box.yMin())), 0, frame.height() - 1);
    int y1 = std::clamp(static_cast<int>(std::ceil(box.yMax())), y0 + 1, frame.height());
    auto pixels = frame.GetPixels(x0, y0, x1 - x0, y1 - y0);
    double r = 0, g = 0, b = 0;
    for (const Color& p : pixels) {
        r += p.r;
        g += p.g;
        b += p.b;
    }
    // Without pixels the divisor is 1, so the result is black and not a division by zero.
    double n = pixels.empty() ? 1.0 : static_cast<double>(pixels.size());
    return Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1);
}

// A disabled control's caption is dimmed on purpose; the contrast rule asks readable text of
// plain text and controls that can be used, not of inactive ones.
bool OnInactiveControl(GameObject* go) {
    auto* control = go->GetComponentInParent<engine::Selectable>(true);
    // A text with no control above it is plain text and is never exempt here.
    return control != nullptr && !control->IsInteractable();
}

// The numbers on board cells are part of the cells' drawn look (the board's look is the
// reference every screen follows), scaled with the cell; the rules for running text do not
// apply to them, nor the control size rule to a cell's own parts (a bomb is as big as its
// cell allows).
bool OnBoardPiece(const GameObject* go) {
    // The object itself is looked at first, then its ancestors. The rfind call with position 0
    // tests a prefix only: "BoardTile7" matches and "MyBoardTile" does not.
    for (const engine::Transform* t = go->transform(); t != nullptr; t = t->parent())
        if (t->gameObject()->GetName().rfind("BoardTile", 0) == 0) return true;
    return false;
}

// An object counts as being under itself. The touch check needs that, as a raycast may hit the
// control's own graphic or a child such as its caption.
bool IsUnder(const GameObject* hit, const GameObject* control) {
    for (const engine::Transform* t = hit->transform(); t != nullptr; t = t->parent())
        if (t->gameObject() == control) return true;
    return false;
}

}  // namespace

// Gives the screen without its texts, so that the colour behind each one can be measured. It pumps
// a real frame, so animations move on by one; call it on a settled screen whose texts outlive that
// frame.
std::shared_ptr<Texture2D> TextFreeFrame(testing_support::ScreenFixture& fixture) {
    auto texts = ShownTexts();
    for (engine::Text* t : texts) t->SetEnabled(false);
    fixture.pump().Frame();
    auto frame = fixture.screen().Capture();
    // Only the texts hidden above are switched back on, so one that was disabled before stays
    // disabled.
    for (engine::Text* t : texts) t->SetEnabled(true);
    // Brings the canvases up to date with the texts enabled again, before a caller measures
    // glyphs.
    engine::Canvas::ForceUpdateCanvases();
    return frame;
}

namespace {
// A Ref and not a raw pointer, so a root destroyed in the meantime reads as unset and the check
// falls back to the popup or the whole screen.
engine::Ref<GameObject>& ReachableRoot() {
    static engine::Ref<GameObject> root;
    return root;
}
}  // namespace

// Narrows the contrast and touch rules to the controls under root, ahead of any open popup. The
// setting is static and stays until it is replaced, so pass null to lift it.
void SetReachableScope(GameObject* root) {
    ReachableRoot() = root;
}

// Applies the rules chosen in which and collects every failure instead of stopping at the first,
// each line naming the screen, its size and the control. The contrast rule pumps a frame through
// TextFreeFrame; the others read the objects as they stand.
std::vector<std::string> CheckLayout(testing_support::ScreenFixture& fixture, const std::string& label,
                                     const LayoutCheck& which) {
    std::vector<std::string> failures;
    const std::string where =
        fmt::format("{} at {} x {}", label, engine::Screen::width(), engine::Screen::height());
    auto fail = [&](const std::string& control, const std::string& what) {
        failures.push_back(where + ": " + control + ": " + what);
    };
    // Rects and glyph positions are read directly below, so pending layout has to be applied
    // first.
    engine::Canvas::ForceUpdateCanvases();
    const auto texts = ShownTexts();

    if (which.resources) {
        for (const auto& line : fixture.console().Lines()) {
            // Everything above a plain log line counts, warnings included, from the last time the
            // console was cleared. Callers clear it first so that they are not blamed for older
            // lines.
            if (line.type == engine::LogType::Log) continue;
            fail("(log)", "resource miss logged: " + line.message);
        }
        for (engine::Text* t : texts) {
            auto font = t->font();
            if (!font) {
                fail(PathOf(t->gameObject()), "no font");
                // Without a font there is nothing to ask about glyphs, so the next text is taken.
                continue;
            }
            for (const auto& ch : t->textInfo().characterInfo) {
                // The space and the control characters before it, such as a line break, draw
                // nothing and need no glyph.
                if (ch.character <= U' ') continue;
                if (!font->HasCharacter(ch.character))
                    fail(PathOf(t->gameObject()),
                         fmt::format("font {} has no glyph for U+{:04X}", font->GetName(),
                                     static_cast<std::uint32_t>(ch.character)));
            }
        }
    }
    if (which.textInRect) {
        for (engine::Text* t : texts) {
            const engine::Rect rect = t->rectTransform()->rect();
            const engine::TextInfo& info = t->textInfo();
            // A glyph's box takes in its side bearing and antialiased edge: a "T" set flush
            // left overhangs by a few hundredths of the font size without any ink outside.
            const float kSlack = 0.5f + 0.04f * t->fontSize();
            for (int i = 0; i < info.characterCount && i < static_cast<int>(info.characterInfo.size()); ++i) {
                const auto& ch = info.characterInfo[i];
                if (!ch.isVisible) continue;
                // Glyph corners and rect are both in the text's local space, so scale and camera
                // play no part. At font size 50 the slack is 0.5 + 2 = 2.5 units.
                if (ch.bottomLeft.x < rect.xMin() - kSlack || ch.topRight.x > rect.xMax() + kSlack ||
                    ch.bottomLeft.y < rect.yMin() - kSlack || ch.topRight.y > rect.yMax() + kSlack) {
                    fail(PathOf(t->gameObject()),
                         fmt::format("text \"{}\" spills out of its {:.0f} x {:.0f} rect", t->GetParsedText(),
                                     rect.width, rect.height));
                    // One line per text is enough; a long caption would otherwise report each
                    // letter that spills.
                    break;
                }
            }
        }
    }
    if (which.textSize) {
        for (engine::Text* t : texts) {
            if (OnBoardPiece(t->gameObject())) continue;
            float units = TextUnits(t);
            // The 0.01 absorbs float rounding from the scale division, so a text set to exactly 24
            // passes.
            if (units < 24 - 0.01f)
                fail(PathOf(t->gameObject()), fmt::format("text size {:.1f} units, under 24", units));
        }
    }
    if (which.contrast && !texts.empty()) {
        auto plain = TextFreeFrame(fixture);
        // With a popup open the page behind its dimming is not read: only the popup's texts.
        const GameObject* shown = ReachableRoot()                                 ? ReachableRoot().Get()
                                  : Navlor::PopupManager::CurrentPopup() != nullptr ? fixture.Scope()
                                                                                    : nullptr;
        for (engine::Text* t : texts) {
            // When the capture failed there is no background to measure, and the rule is left out
            // for all texts.
            if (!plain) break;
            if (OnInactiveControl(t->gameObject()) || OnBoardPiece(t->gameObject())) continue;
            // Null means that no scope is set and no popup is open, so every text on the screen is
            // judged.
            if (shown != nullptr && !IsUnder(t->gameObject(), shown)) continue;
            engine::Rect box = GlyphBox(t);
            Color background = MeanColour(*plain, box);
            Color colour = t->EffectiveColor();
            // What the eye sees is the text colour mixed with the background by its alpha: white
            // at 0.5 over black is judged as mid grey, not as white.
            Color shown(colour.r * colour.a + background.r * (1 - colour.a),
                        colour.g * colour.a + background.g * (1 - colour.a),
                        colour.b * colour.a + background.b * (1 - colour.a), 1);
            float units = TextUnits(t);
            // Large text may have less contrast, as in WCAG: 3:1 from 40 units up and 4.5:1 below
            // that.
            double need = units >= 40 ? 3.0 : 4.5;
            double ratio = ContrastRatio(shown, background);
            if (ratio < need)
                fail(PathOf(t->gameObject()),
                     fmt::format("text contrast {:.2f}:1, under {:.1f}:1", ratio, need));
        }
    }
    if (which.touchTargets) {
        engine::ScreenRect safe = engine::Screen::safeArea();
        engine::Rect safeRect(safe.x, safe.y, safe.width, safe.height);
        // With a popup open only its controls can be reached.
        const GameObject* scope = ReachableRoot()                                 ? ReachableRoot().Get()
                                  : Navlor::PopupManager::CurrentPopup() != nullptr ? fixture.Scope()
                                                                                    : nullptr;
        for (engine::Selectable* s : engine::FindObjectsOfType<engine::Selectable>()) {
            GameObject* go = s->gameObject();
            // A control that is hidden or cannot be used takes no touches, so size and reach do
            // not matter for it.
            if (!s->enabled() || !Shown(go) || !s->IsInteractable()) continue;
            if (scope != nullptr && !IsUnder(go, scope)) continue;
            auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
            if (rt == nullptr) continue;
            engine::Rect box = WorldRect(rt);
            float unit = UnitScale(go);
            const std::string path = PathOf(go);
            // Pixels are divided by the canvas scale, so 120 pixels at a scale of 1.5 are 80 units
            // and pass. Board pieces are excused from the size only; the safe area and reach
            // checks below still apply to them.
            if (!OnBoardPiece(go) && (box.width / unit < 80 - 0.01f || box.height / unit < 80 - 0.01f))
                fail(path, fmt::format("touch target {:.0f} x {:.0f} units, under 80 x 80", box.width / unit,
                                       box.height / unit));
            if (box.xMin() < safeRect.xMin() - 0.5f || box.xMax() > safeRect.xMax() + 0.5f ||
                box.yMin() < safeRect.yMin() - 0.5f || box.yMax() > safeRect.yMax() + 0.5f)
                fail(path, "outside the safe area");
            // The first hit is the one a tap would reach. It has to be the control or something
            // inside it; anything else lies on top and would take the tap.
            auto hits = engine::EventSystem::RaycastAll(box.center());
            const GameObject* top = hits.empty() ? nullptr : hits.front().gameObject.Get();
            if (top == nullptr || !IsUnder(top, go))
                fail(path, "not the topmost touch target at its centre (" +
                               (top != nullptr ? PathOf(top) : std::string("nothing")) + " is)");
        }
    }
    if (which.popupPanels) {
        for (Navlor::IPopupHandler* popup : Navlor::PopupManager::GetOpenedPopups()) {
            auto* component = dynamic_cast<engine::Component*>(popup);
            // A handler that is not a component has no transform to search, and a popup without a
            // child called "Panel" is skipped in the same way.
            if (component == nullptr) continue;
            engine::Transform* panel = component->transform()->Find("Panel");
            auto* rt = panel != nullptr ? dynamic_cast<engine::RectTransform*>(panel) : nullptr;
            if (rt == nullptr) continue;
            engine::Rect box = WorldRect(rt);
            // Measured against the whole screen and not the safe area, with half a pixel allowed
            // for rounding.
            if (box.xMin() < -0.5f || box.yMin() < -0.5f || box.xMax() > engine::Screen::width() + 0.5f ||
                box.yMax() > engine::Screen::height() + 0.5f)
                fail(PathOf(panel->gameObject()), "the popup's panel is not wholly on screen");
        }
    }
    return failures;
}

// A null rect gives an empty box, so callers can pass on the result of a failed lookup.
engine::Rect ScreenRectOf(engine::RectTransform* rect) {
    return rect != nullptr ? WorldRect(rect) : engine::Rect{};
}

// Joins the frames into one PNG, left to right and top to bottom. Every cell takes its shape from
// the first frame, so a frame of another shape is stretched to fit. Fewer than one column means
// all in one row.
bool SaveStrip(const std::vector<std::shared_ptr<Texture2D>>& frames, const std::string& path, int cellHeight,
               int columns) {
    // Checked before any arithmetic, as the sizes below divide by the first frame's height and the
    // cells are sampled from each frame.
    if (frames.empty() || cellHeight < 1) return false;
    for (const auto& f : frames)
        if (!f || f->width() < 1 || f->height() < 1) return false;
    if (columns < 1) columns = static_cast<int>(frames.size());
    // Division rounded up: 7 frames in 3 columns give (7 + 2) / 3 = 3 rows, the last one partly
    // empty.
    const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
    // A 1080 x 1920 frame at a cell height of 480 becomes 270 wide. The minimum of 1 keeps a very
    // narrow frame from vanishing.
    const int cellWidth = std::max(1, frames.front()->width() * cellHeight / frames.front()->height());
    constexpr int kGap = 8;
    // There is a gap before each cell and one after the last, hence columns + 1: seven cells of
    // 270 take 1890 + 64 = 1954 pixels.
    const int width = columns * cellWidth + (columns + 1) * kGap;
    const int height = rows * cellHeight + (rows + 1) * kGap;
    std::vector<Color32> out(static_cast<std::size_t>(width) * height, Color32(40, 40, 48, 255));
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const auto& frame = *frames[n];
        const auto pixels = frame.GetPixels32();
        int col = static_cast<int>(n) % columns;
        int row = rows - 1 - static_cast<int>(n) / columns;  // row 0 at the bottom: the first frames on top
        int ox = kGap + col * (cellWidth + kGap), oy = kGap + row * (cellHeight + kGap);
        for (int y = 0; y < cellHeight; ++y) {
            // Nearest-pixel sampling: with 1920 source rows in 480, row y reads row 4y. The min
            // keeps the index inside the frame.
            int sy = std::min(frame.height() - 1, y * frame.height() / cellHeight);
            for (int x = 0; x < cellWidth; ++x) {
                int sx = std::min(frame.width() - 1, x * frame.width() / cellWidth);
                out[static_cast<std::size_t>(oy + y) * width + ox + x] =
                    pixels[static_cast<std::size_t>(sy) * frame.width() + sx];
            }
        }
    }
    Texture2D strip(width, height);
    strip.SetPixels32(out);
    std::error_code ec;
    // A bare file name has no parent, and there is then no directory to create.
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    return strip.SavePNG(path);
}

namespace {

// Null when the popup is not a component, has no slide animation, or the animation has no target.
// Accepts a null popup too, because dynamic_cast passes null through.
engine::RectTransform* SlidingPanel(Navlor::IPopupHandler* popup) {
    auto* component = dynamic_cast<engine::Component*>(popup);
    if (component == nullptr) return nullptr;
    auto* slide = component->GetComponent<TivraModule::PopupAnimationUi>();
    return slide != nullptr ? slide->Target() : nullptr;
}

// Null when no open popup has the name, which makes it the test for both "has opened" and "has
// gone".
Navlor::IPopupHandler* OpenNamed(const std::string& name) {
    for (Navlor::IPopupHandler* popup : Navlor::PopupManager::GetOpenedPopups())
        if (popup != nullptr && popup->GetName() == name) return popup;
    return nullptr;
}

}  // namespace

// Captures seven frames: the screen before, the popup's first frame, four moments of the slide and
// the settled popup. An early return means there was nothing to film and leaves out the closing
// check.
std::vector<std::string> PopupOpeningStrip(testing_support::ScreenFixture& f, const std::string& popup,
                                           std::any param, const std::string& name,
                                           const LayoutCheck& which) {
    std::vector<std::string> failures;
    auto fail = [&](const std::string& what) { failures.push_back(name + ": " + what); };
    constexpr double kStep = 1.0 / 30.0;
    f.pump().Frame();
    // Cleared after a frame has run, so lines from whatever came before are not counted against
    // this popup.
    f.console().Clear();
    std::vector<std::shared_ptr<Texture2D>> frames{f.screen().Capture()};
    Navlor::PopupManager::Show(popup, std::move(param), Navlor::CloseCallback());
    // Loading the popup takes frames before it shows.
    if (!f.pump().Until([&] { return OpenNamed(popup) != nullptr; }, 120, kStep)) {
        fail("the popup did not open");
        return failures;
    }
    engine::RectTransform* panel = SlidingPanel(OpenNamed(popup));
    if (panel == nullptr) {
        fail("the popup has no sliding panel");
        return failures;
    }
    frames.push_back(f.screen().Capture());
    // Position and changing state are read in the frame where the popup first shows. Any later,
    // the slide would already have moved the panel.
    const engine::Vector2 first = panel->anchoredPosition();
    const bool changingAtFirst = Navlor::PopupManager::IsChanging();
    double at = 0;
    for (double next : {0.1, 0.2, 0.3, 0.45}) {
        // The list holds times since the popup showed, and only the step between them is pumped:
        // 0.1, 0.1, 0.1 and 0.15 seconds.
        f.pump().Seconds(next - at, kStep);
        at = next;
        frames.push_back(f.screen().Capture());
    }
    if (!f.Settle()) fail("the popup did not settle");
    // The resource rule in CheckLayout therefore sees only lines logged from the settled popup on.
    f.console().Clear();
    f.pump().Frame();
    frames.push_back(f.screen().Capture());
    const engine::Vector2 settled = panel->anchoredPosition();
    // The slide comes from one screen height away, in canvas units at least that many pixels.
    const float height = static_cast<float>(engine::Screen::height());
    if (!changingAtFirst) fail("the popup was up at once, without its opening animation");
    // At least half a screen height is asked for, 960 on a screen 1920 high, since the popup may
    // already have moved a little by its first captured frame.
    if (std::fabs(first.y - settled.y) < 0.5f * height)
        fail(fmt::format("the panel's first frame was {:.0f} units from its place, not sliding in",
                         std::fabs(first.y - settled.y)));
    for (const auto& failure : CheckLayout(f, name, which)) failures.push_back(failure);
    for (const auto& frame : frames)
        if (frame == nullptr) fail("a frame was not captured");
    // The strip is compared only when all else passed, so in update mode a faulty opening is not
    // stored as the reference.
    if (failures.empty()) {
        const std::string path = (fs::path(OutputDirectory()) / "catalogue" / (name + ".png")).string();
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        // Saved and read back, so the strip compared has been through the same PNG encoding as the
        // stored reference.
        auto strip = SaveStrip(frames, path, 480) ? LoadPng(path) : nullptr;
        if (strip == nullptr)
            fail("the strip could not be saved");
        else if (std::string compared = CompareWithReference(*strip, name); !compared.empty())
            failures.push_back(compared);
    }

    // The close slides the panel away before the popup goes.
    Navlor::PopupManager::Close(std::any(), false);
    float farthest = 0;
    int closingFrames = 0;
    // A closed popup may leave the list while the manager is still changing, so the loop waits for
    // both.
    while (OpenNamed(popup) != nullptr || Navlor::PopupManager::IsChanging()) {
        // Gives up after 120 frames, two seconds at this step, so a popup that will not close
        // becomes a failure below and not a hang.
        if (++closingFrames > 120) break;
        f.pump().Frame(1.0 / 60.0);
        farthest = std::max(farthest, std::fabs(panel->anchoredPosition().y - settled.y));
    }
    if (OpenNamed(popup) != nullptr) fail("the popup did not close");
    // Uses the greatest distance reached from the settled place, the same half-height measure as
    // for the opening.
    if (farthest < 0.5f * height)
        fail(fmt::format("the panel moved {:.0f} units at most while closing, not sliding out", farthest));
    return failures;
}

}  // namespace screen_catalogue
