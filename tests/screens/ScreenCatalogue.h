#pragma once
// The screen catalogue: page and popup states, each rendered and compared with its stored
// reference screenshot, and the layout checks run on the same frames. Screens add their
// rows to CatalogueRows(); the checks and comparisons are also used on their own by the
// harness tests.
//
// A render matches its reference when at most 0.5 % of the pixels differ by more than 8 in
// some channel: room for font rasterisation and rounding, not for a control that moved.
// TIVRA_UPDATE_REFERENCES=1 writes the references instead of comparing.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/ScreenFixture.h"

namespace screen_catalogue {

struct ScreenSize {
    int width, height;
    std::string Label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

struct ScreenRow {
    std::string screen;
    std::string state;
    // Brings the fixture to the state (shows the page, opens the popup, fills it in).
    std::function<void(testing_support::ScreenFixture&)> setup;
    // The setup reads drawn pixels (a capture): the frames before the shot are drawn too.
    bool drawsEveryFrame = false;
    // A row of one screen size (a landscape state): rendered and compared at that size only.
    std::optional<ScreenSize> size = std::nullopt;
    std::string Name() const { return screen + "_" + state; }
};

// For test names and failure output.
inline void PrintTo(const ScreenRow& row, std::ostream* os) {
    *os << row.Name();
}

// Every page and popup state, in the order they are rendered.
std::vector<ScreenRow>& CatalogueRows();

// 1080 x 1920 first: the reference size.
const std::vector<ScreenSize>& LayoutSizes();

constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferingFraction = 0.005;

std::string ReferenceDirectory();  // tests/screens/reference in the sources
std::string OutputDirectory();     // the build's test output folder, "screens" below it
bool UpdatingReferences();         // TIVRA_UPDATE_REFERENCES set to 1

std::shared_ptr<engine::Texture2D> LoadPng(const std::string& path);

struct Difference {
    bool sameSize = false;
    double fraction = 1;                       // of pixels beyond the channel tolerance
    std::shared_ptr<engine::Texture2D> image;  // the differing pixels in red over a faded copy
};
Difference Compare(const engine::Texture2D& actual, const engine::Texture2D& reference);

// Compares `shot` with `<referenceDir>/<name>.png` (or writes it when updating); on a
// difference writes `<name>_diff.png` to the output folder. Empty when it passes, else
// one line naming the row and the differing fraction.
std::string CompareWithReference(const engine::Texture2D& shot, const std::string& name,
                                 const std::string& referenceDir = ReferenceDirectory());

// What the layout checks look at.
struct LayoutCheck {
    bool resources = true;     // no template, sprite, font glyph or sound miss logged
    bool textInRect = true;    // glyph quads inside their text's rect
    bool textSize = true;      // at least 24 reference units
    bool contrast = true;      // 4.5:1 against the text-free frame, 3:1 from 40 units; not
                               // of a disabled control's caption (dimmed on purpose)
    bool touchTargets = true;  // 80 x 80 units, in the safe area, topmost at their centre
    bool popupPanels = true;   // each open popup's "Panel" wholly on screen
    static LayoutCheck FirstTwo() { return {true, true, false, false, false, false}; }
};

// An overlay above every page and popup (a developer console) that alone can be reached while
// it lives: the contrast and touch-target checks then look only under it. Null clears it; it
// clears itself when the object goes.
void SetReachableScope(engine::GameObject* root);

// The checks on the fixture's current frame; each failure is one line naming the screen
// label, the control and the size. `logged` are the console lines of the row so far.
std::vector<std::string> CheckLayout(testing_support::ScreenFixture& fixture, const std::string& label,
                                     const LayoutCheck& which = {});

// The current frame drawn with every text hidden; the texts are shown again, drawn by the
// next frame.
std::shared_ptr<engine::Texture2D> TextFreeFrame(testing_support::ScreenFixture& fixture);

// A rect's box on screen in pixels, through the camera its canvas is drawn with (as the
// layout checks measure).
engine::Rect ScreenRectOf(engine::RectTransform* rect);

// Frames side by side in one PNG, each scaled to `cellHeight` pixels high.
bool SaveStrip(const std::vector<std::shared_ptr<engine::Texture2D>>& frames, const std::string& path,
               int cellHeight = 480, int columns = 0);

// A popup opening with its slide as the popup manager opens it, over the page the fixture
// shows: the page alone, the first frame with the popup up, then frames 0.1, 0.2, 0.3 and
// 0.45 s on, then the popup settled. Saved as one strip `<name>.png` beside the catalogue
// and compared with its reference; the settled frame gets the layout checks of `which`.
// Then the popup is closed, which must also slide. Each failure is one line.
std::vector<std::string> PopupOpeningStrip(testing_support::ScreenFixture& fixture, const std::string& popup,
                                           std::any param, const std::string& name,
                                           const LayoutCheck& which = {});

}  // namespace screen_catalogue
