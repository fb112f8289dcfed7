// The screen harness on fixture screens built for it: each layout check and the reference
// comparison catch what they claim and name the control, a clean screen passes at every
// size, the reference switch writes images that a second run matches, a popup opening as a
// strip, and the boot mode reaching the first page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/widgets/Button.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "screens/BootScenes.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using screen_catalogue::CheckLayout;
using screen_catalogue::CompareWithReference;
using testing_support::ScreenFixture;

// A title, a caption and two buttons on a navy background.
std::string HarnessChildren(const std::string& extra = "") {
    // The array is left open here and closed only after `extra`, so `extra` must be empty or start
    // with a comma and hold whole objects. Extra children come last in the list, after the clean
    // controls. Those leave a gap in the middle: Caption ends at 400 - 40 = 360 and Play starts at
    // -200 + 85 = -115, so a control added at y = 150 overlaps neither.
    return R"json([
    {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": [0.1, 0.14, 0.28, 1], "raycastTarget": false}}]},
    {"name": "Title", "transform": {"type": "RectTransform", "anchoredPosition": [0, 560], "sizeDelta": [900, 160]},
     "components": [{"type": "Text", "properties": {"text": "Zentra", "fontSize": 120, "alignment": "Center",
                                                    "color": [1, 0.95, 0.82, 1], "raycastTarget": false}}]},
    {"name": "Caption", "transform": {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [900, 80]},
     "components": [{"type": "Text", "properties": {"text": "Merge the numbers", "fontSize": 44, "alignment": "Center",
                                                    "color": [0.85, 0.88, 0.96, 1], "raycastTarget": false}}]},
    {"name": "Play", "transform": {"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [560, 170]},
     "components": [{"type": "Image", "properties": {"color": [0.95, 0.55, 0.15, 1]}}, {"type": "Button"}],
     "children": [{"name": "Label", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "Text", "properties": {"text": "Play", "fontSize": 72, "alignment": "Center",
                                                                  "color": [0.12, 0.08, 0.02, 1], "raycastTarget": false}}]}]},
    {"name": "Options", "transform": {"type": "RectTransform", "anchoredPosition": [0, -420], "sizeDelta": [420, 130]},
     "components": [{"type": "Image", "properties": {"color": [0.22, 0.28, 0.48, 1]}}, {"type": "Button"}],
     "children": [{"name": "Label", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "Text", "properties": {"text": "Options", "fontSize": 52, "alignment": "Center",
                                                                  "color": [1, 1, 1, 1], "raycastTarget": false}}]}]})json" +
           extra + "]";
}

// Both substrings must occur in the same failure line. A control named in one line and the fault
// in another do not count, and an empty list gives false.
bool AnyNames(const std::vector<std::string>& failures, const std::string& control, const std::string& what) {
    for (const auto& f : failures)
        if (f.find(control) != std::string::npos && f.find(what) != std::string::npos) return true;
    return false;
}

// Each line gets a leading newline, so the list stands below whatever message gtest prints before
// it; no lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

// The control for the fault cases below: they add children to this same screen, so a failure they
// expect comes from the added child and not from the base.
TEST(ScreenHarnessTest, TheCleanFixtureScreenPassesEveryCheckAtEverySize) {
    testing_support::RegisterTestPage("HarnessPage", HarnessChildren());
    for (const auto& size : screen_catalogue::LayoutSizes()) {
        // The size is fixed when the fixture is built, so each size needs its own. The registered
        // page serves them all.
        ScreenFixture fixture(size.width, size.height);
        ASSERT_TRUE(fixture.ShowPage("HarnessPage")) << size.Label();
        fixture.Screenshot("harness_clean_" + size.Label());
        // No third argument means the default LayoutCheck, with all six checks on.
        auto failures = CheckLayout(fixture, "HarnessPage_clean");
        EXPECT_TRUE(failures.empty()) << size.Label() << Joined(failures);
    }
}

// One row per fault. `name` becomes part of the page name, and `control` and `what` are substrings
// looked for together in one failure line.
struct FaultCase {
    const char* name;
    const char* extra;  // children added to the clean screen
    // Usually the end of the control's path, such as Plate/GreyText; a fault read from the console
    // has no control, so the missing sprite expects "(log)" here.
    const char* control;
    const char* what;
};

TEST(ScreenHarnessTest, EachCheckCatchesItsFaultAndNamesTheControl) {
    // Each fault breaks its rule by a wide margin. Tiny is 40 units against the required 80. Grey
    // 0.58 on 0.5 has a contrast of about 1.3:1, and at size 36 the limit is 4.5:1, not the 3:1
    // that starts at 40. Cover shares Hidden's centre, comes later in the list and keeps its Image
    // as a raycast target, so it takes the touch there.
    const std::vector<FaultCase> cases = {
        {"overflow",
         R"(, {"name": "Overflow", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [300, 60]},
               "components": [{"type": "Text", "properties": {"text": "Far too long for its little box", "fontSize": 48,
                              "wordWrap": false, "alignment": "Center", "color": [1, 1, 1, 1]}}]})",
         "Overflow", "spills out of its 300 x 60 rect"},
        {"small_button",
         R"(, {"name": "Tiny", "transform": {"type": "RectTransform", "anchoredPosition": [400, 800], "sizeDelta": [40, 40]},
               "components": [{"type": "Image", "properties": {"color": [1, 1, 1, 1]}}, {"type": "Button"}]})",
         "Tiny", "touch target 40 x 40 units"},
        {"grey_on_grey",
         R"(, {"name": "Plate", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [700, 120]},
               "components": [{"type": "Image", "properties": {"color": [0.5, 0.5, 0.5, 1], "raycastTarget": false}}],
               "children": [{"name": "GreyText", "transform": {"type": "RectTransform", "sizeDelta": [660, 100]},
                             "components": [{"type": "Text", "properties": {"text": "Hard to read", "fontSize": 36,
                                            "alignment": "Center", "color": [0.58, 0.58, 0.58, 1]}}]}]})",
         "Plate/GreyText", "text contrast"},
        {"covered_button",
         R"(, {"name": "Hidden", "transform": {"type": "RectTransform", "anchoredPosition": [0, -700], "sizeDelta": [300, 130]},
               "components": [{"type": "Image", "properties": {"color": [0.9, 0.3, 0.3, 1]}}, {"type": "Button"}]},
             {"name": "Cover", "transform": {"type": "RectTransform", "anchoredPosition": [0, -700], "sizeDelta": [400, 200]},
               "components": [{"type": "Image", "properties": {"color": [0.2, 0.2, 0.3, 0.9]}}]})",
         "Hidden", "not the topmost touch target at its centre (HarnessFault_covered_button/Cover is)"},
        {"missing_sprite",
         R"(, {"name": "Icon", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [120, 120]},
               "components": [{"type": "Image", "properties": {"sprite": "NoSuchSprite", "raycastTarget": false}}]})",
         "(log)", "names no sprite: NoSuchSprite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A page name for each case keeps the templates apart, as a registered one stays for the
        // rest of the process. The covered_button row spells out this name in its expected text,
        // so changing the prefix means changing that row too.
        const std::string page = std::string("HarnessFault_") + c.name;
        testing_support::RegisterTestPage(page, HarnessChildren(c.extra));
        // A new fixture per case, so nothing logged or shown by one fault reaches the next. Its
        // default size is the 1080 x 1920 expected below.
        ScreenFixture fixture;
        ASSERT_TRUE(fixture.ShowPage(page));
        fixture.Screenshot("harness_fault_" + std::string(c.name));
        auto failures = CheckLayout(fixture, page);
        // EXPECT, not ASSERT, so one missed fault still lets the remaining cases run.
        EXPECT_TRUE(AnyNames(failures, c.control, c.what)) << Joined(failures);
        EXPECT_TRUE(AnyNames(failures, page + " at 1080 x 1920", c.control)) << "names the screen and size";
    }
}

// A caption set flush left whose first glyph overhangs by its side bearing fits its rect.
TEST(ScreenHarnessTest, AFlushLeftCaptionStartingWithATFitsItsRect) {
    // Three letters at size 36 leave most of the 400-unit rect empty, so only the left edge can
    // put a glyph outside it.
    testing_support::RegisterTestPage("HarnessFlushLeft", HarnessChildren(R"(,
        {"name": "Flush", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [400, 60]},
         "components": [{"type": "Text", "properties": {"text": "Ton", "font": "DejaVuSans", "fontSize": 36,
                        "alignment": "MiddleLeft", "color": [1, 1, 1, 1], "raycastTarget": false}}]})"));
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.ShowPage("HarnessFlushLeft"));
    // Only the resource and text-in-rect checks run, so the result does not hang on size, contrast
    // or touch targets.
    auto failures = CheckLayout(fixture, "HarnessFlushLeft", screen_catalogue::LayoutCheck::FirstTwo());
    EXPECT_TRUE(failures.empty()) << Joined(failures);
}

// A disabled control's caption is dimmed on purpose: the contrast check passes it, and fails
// the same caption once the control can be used.
TEST(ScreenHarnessTest, ADisabledControlsDimmedCaptionIsNoContrastFault) {
    // The same greys and font size as the grey_on_grey fault, about 1.3:1 where 4.5:1 is needed,
    // so only the disabled state can excuse the caption.
    testing_support::RegisterTestPage("HarnessDimmed", HarnessChildren(R"(,
        {"name": "Dimmed", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [500, 130]},
         "components": [{"type": "Image", "properties": {"color": [0.5, 0.5, 0.5, 1]}}, {"type": "Button"}],
         "children": [{"name": "Label", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                      "sizeDelta": [0, 0]},
                       "components": [{"type": "Text", "properties": {"text": "Later", "fontSize": 36,
                                      "alignment": "Center", "color": [0.58, 0.58, 0.58, 1],
                                      "raycastTarget": false}}]}]})"));
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.ShowPage("HarnessDimmed"));
    engine::GameObject* dimmed = fixture.Scope()->transform()->Find("Dimmed")->gameObject();
    auto* button = dimmed->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    // The values follow the field order of LayoutCheck, where contrast is fourth. Adding or
    // reordering fields there changes which check this turns on, without a compile error.
    screen_catalogue::LayoutCheck contrastOnly{false, false, false, true, false, false};
    button->SetInteractable(false);
    // CheckLayout looks at the current frame, so one must be drawn after the state changes.
    fixture.pump().Frame();
    EXPECT_FALSE(
        AnyNames(CheckLayout(fixture, "HarnessDimmed", contrastOnly), "Dimmed/Label", "text contrast"));
    button->SetInteractable(true);
    fixture.pump().Frame();
    // The counterpart that gives the first half its meaning: with the same text and colours now
    // reported, the earlier silence cannot come from a caption that was never measured.
    EXPECT_TRUE(
        AnyNames(CheckLayout(fixture, "HarnessDimmed", contrastOnly), "Dimmed/Label", "text contrast"));
}

TEST(ScreenHarnessTest, APanelMovedTwentyPixelsAndAMissingReferenceFailTheComparison) {
    // References go to a temporary folder, so the stored ones in the sources are neither read nor
    // overwritten.
    testing_support::TempFolder references("screen-references");
    testing_support::RegisterTestPage("HarnessPage", HarnessChildren());
    testing_support::RegisterTestPopup("HarnessPopup");
    std::string moved = testing_support::DefaultPopupChildren("HarnessPopup");
    const std::string at = R"("name": "Panel", "transform": {"type": "RectTransform", )";
    // The move is made by editing the popup's JSON text, so it depends on this exact spelling. If
    // the default children are written differently, the test stops here, before replace() would
    // throw on npos.
    ASSERT_NE(moved.find(at), std::string::npos);
    moved.replace(moved.find(at), at.size(), at + R"("anchoredPosition": [20, 0], )");
    testing_support::RegisterTestPopup("HarnessPopupMoved", moved);

    // Declared outside the blocks because the last comparison still needs it after the fixture
    // that drew it is gone.
    std::shared_ptr<engine::Texture2D> reference;
    {
        ScreenFixture fixture;
        ASSERT_TRUE(fixture.ShowPage("HarnessPage"));
        ASSERT_TRUE(fixture.OpenPopup("HarnessPopup"));
        fixture.Screenshot("harness_popup");
        reference = fixture.screen().Capture();
        ASSERT_TRUE(reference && reference->SavePNG((references.root() / "HarnessPopup_open.png").string()));
        // The reference has been through a PNG file, so this also shows that saving and loading
        // stay within the tolerance.
        EXPECT_EQ(CompareWithReference(*reference, "HarnessPopup_open", references.root().string()), "");
        EXPECT_TRUE(CheckLayout(fixture, "HarnessPopup_open").empty())
            << Joined(CheckLayout(fixture, "HarnessPopup_open"));
    }
    {
        ScreenFixture fixture;
        ASSERT_TRUE(fixture.ShowPage("HarnessPage"));
        ASSERT_TRUE(fixture.OpenPopup("HarnessPopupMoved"));
        fixture.Screenshot("harness_popup_moved");
        auto shot = fixture.screen().Capture();
        ASSERT_TRUE(shot);
        // Compared under the clean popup's name: the stored image is the one it should match.
        std::string failure = CompareWithReference(*shot, "HarnessPopup_open", references.root().string());
        EXPECT_NE(failure.find("HarnessPopup_open: "), std::string::npos) << failure;
        // At 1080 x 1920 the limit is 0.5 % of 2,073,600, or 10,368 pixels. A 20-pixel move
        // changes a strip 20 wide along each side of the panel, so about 260 rows of clearly
        // different colour are enough to exceed it.
        EXPECT_NE(failure.find("% of the pixels differ"), std::string::npos) << failure;
        EXPECT_TRUE(fs::exists(fs::path(screen_catalogue::OutputDirectory()) / "HarnessPopup_open_diff.png"));
        // Within the screen and the sizes: the layout checks alone do not see the move.
        EXPECT_TRUE(CheckLayout(fixture, "HarnessPopupMoved").empty());
    }
    // A name without a stored file must give a failure line, or a new state could pass without
    // ever being compared.
    std::string missing = CompareWithReference(*reference, "HarnessPopup_none", references.root().string());
    EXPECT_NE(missing.find("HarnessPopup_none: no reference image"), std::string::npos) << missing;
}

TEST(ScreenHarnessTest, TheReferenceSwitchWritesTheImagesAndASecondRunPasses) {
    testing_support::TempFolder references("screen-references");
    testing_support::RegisterTestPage("HarnessPage", HarnessChildren());
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.ShowPage("HarnessPage"));
    fixture.pump().Frame();
    auto shot = fixture.screen().Capture();
    ASSERT_TRUE(shot);
    const char* before = std::getenv("TIVRA_UPDATE_REFERENCES");
    // Copied because the pointer from getenv may no longer be valid once setenv or unsetenv
    // changes the variable; after that `before` is only compared with null.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TIVRA_UPDATE_REFERENCES", "1", 1);
    // While the switch is set, an empty result means the image was written, not that it matched.
    // The checks up to the restore are EXPECTs, so a failure cannot skip it and leave the changed
    // environment to later tests.
    EXPECT_EQ(CompareWithReference(*shot, "HarnessPage_clean", references.root().string()), "");
    ::unsetenv("TIVRA_UPDATE_REFERENCES");
    EXPECT_TRUE(fs::is_regular_file(references.root() / "HarnessPage_clean.png"));
    // A newly drawn frame is compared, so the match also shows that the screen renders the same
    // way twice.
    fixture.pump().Frame();
    EXPECT_EQ(
        CompareWithReference(*fixture.screen().Capture(), "HarnessPage_clean", references.root().string()),
        "");
    // Only a variable that was set before needs restoring; otherwise the unsetenv above already
    // left it as it was.
    if (before != nullptr) ::setenv("TIVRA_UPDATE_REFERENCES", saved.c_str(), 1);
}

TEST(ScreenHarnessTest, APopupOpeningIsSavedAsAStripAndItsControlsAreFoundUnderIt) {
    testing_support::RegisterTestPage("HarnessPage", HarnessChildren());
    testing_support::RegisterTestPopup("HarnessPopup");
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.ShowPage("HarnessPage"));
    EXPECT_EQ(fixture.Text("Play/Label"), "Play");
    // Shown through the manager, without waiting for it to settle, so the loop can capture the
    // opening: eight shots three frames apart, 24 frames in all, then a ninth once settled.
    Navlor::PopupManager::Show("HarnessPopup");
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    for (int i = 0; i < 8; ++i) {
        fixture.pump().Frames(3);
        frames.push_back(fixture.screen().Capture());
    }
    ASSERT_TRUE(fixture.Settle());
    frames.push_back(fixture.screen().Capture());
    const std::string strip =
        (fs::path(screen_catalogue::OutputDirectory()) / "HarnessPopup_opening_strip.png").string();
    EXPECT_TRUE(screen_catalogue::SaveStrip(frames, strip, 480));
    auto first = screen_catalogue::Compare(*frames.front(), *frames.back());
    // Five percent is ten times what a reference comparison allows, so rendering noise cannot pass
    // for the opening.
    EXPECT_GT(first.fraction, 0.05) << "the opening changes the screen";

    // The popup is on top: names resolve under it; its OK closes it.
    EXPECT_EQ(fixture.OpenPopups(), (std::vector<std::string>{"HarnessPopup"}));
    // Page and popup both have a Title, so the text tells which one names resolve under:
    // HarnessPopup now, Zentra again after the close.
    EXPECT_EQ(fixture.Text("Title"), "HarnessPopup");
    EXPECT_FALSE(fixture.Tap("Options")) << "the page's button is not under the popup";
    fixture.UseMouse(true);
    ASSERT_TRUE(fixture.Tap("OK"));
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_EQ(fixture.Text("Title"), "Zentra") << "back to the page's controls";
}

TEST(ScreenHarnessTest, TheTestPopupClosesWithItsScriptedAnswerAndStaysOpenWithoutOne) {
    testing_support::RegisterTestPage("HarnessPage", HarnessChildren());
    testing_support::RegisterTestPopup("HarnessPopup", "", false);
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.ShowPage("HarnessPage"));
    // Scripted before the popup is shown, so the answer is waiting when it opens.
    testing_support::TestPopup::Script("HarnessPopup", std::string("LATER"));
    // The callback writes to this through a reference, and the wait below ends when it holds a
    // value.
    std::any answer;
    Navlor::PopupManager::Show("HarnessPopup", std::any(), [&](const std::any& a) { answer = a; });
    ASSERT_TRUE(fixture.pump().Until([&] { return answer.has_value(); }, 300));
    ASSERT_TRUE(fixture.Settle());
    EXPECT_TRUE(fixture.OpenPopups().empty());
    // The pointer form gives null for another type, so a wrong answer fails here instead of
    // throwing on the next line.
    ASSERT_NE(std::any_cast<std::string>(&answer), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(answer), "LATER");
    // Checked before the second opening, which would add to the list.
    EXPECT_EQ(testing_support::TestPopup::OpenedNames(), (std::vector<std::string>{"HarnessPopup"}));

    // Without an answer it stays open, the back key too leaves it open and the page as it was.
    ASSERT_TRUE(fixture.OpenPopup("HarnessPopup"));
    EXPECT_EQ(fixture.OpenPopups(), (std::vector<std::string>{"HarnessPopup"}));
    fixture.Back();
    EXPECT_EQ(fixture.CurrentPage(), "HarnessPage");
}

TEST(ScreenHarnessTest, TheBootModeReachesTheFirstPageWithTheScreenUnlocked) {
    // A name of its own: a registered template shadows the game's template of that name for
    // the rest of the process, and later cases draw the game's first page.
    testing_support::RegisterTestPage("HarnessFirstPage", HarnessChildren());
    ScreenFixture fixture;
    ASSERT_TRUE(fixture.Boot("HarnessFirstPage"));
    EXPECT_EQ(fixture.CurrentPage(), "HarnessFirstPage");
    // A lock left on by the boot would keep the first page from taking input even though it is
    // shown.
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(fixture.Visible("Play"));
    // Each boot scene replaced the one before it and got its own main camera.
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr) << "the scene has its main camera";
    ASSERT_NE(camera->gameObject()->scene(), nullptr);
    // Checking the scene by name shows that the main camera belongs to the last boot scene and is
    // not left over from an earlier one.
    EXPECT_EQ(camera->gameObject()->scene()->name(), Screens::BootScenes::kPlayScene);
    fixture.Screenshot("harness_boot_first_page");
}

}  // namespace
