// ArchText: the turn of each glyph read back from the drawn vertices, spaces, a single
// character, no characters, re-bending every frame, and the two rotation helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/texteffects/ArchText.h"
#include "presentation/texteffects/TextEffectsModule.h"
#include "tests/presentation/texteffects/TextEffectsSupport.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using namespace engine;
using texteffects_test::DrawnVertices;
using texteffects_test::MakeText;
using texteffects_test::TurnOf;
using TivraModule::ArchText;
using TivraModule::TivraConstants;

namespace {

// Tolerance in degrees, used wherever a turn read by TurnOf is compared.
constexpr float kAngleEps = 0.01f;

// One row of the ArchTurns table. The text and maxAngle go in, and turns needs one entry per
// character, spaces included, because the test sizes the expected vertex array from it.
struct TurnCase {
    const char* name;
    const char* text;
    float maxAngle;
    // Per character the expected turn in degrees; NAN for a skipped (invisible) one.
    std::vector<float> turns;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failure shows the quoted text instead of raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ArchTurns : public ::testing::TestWithParam<TurnCase> {};

// The expected turns run evenly from +maxAngle at the first character to -maxAngle at the last, so
// n characters are 2 * maxAngle / (n - 1) apart. For "ABCDE" with 20 that is 40 / 4 = 10 degrees,
// giving 20, 10, 0, -10, -20. Vertices come four per character, so character i owns indices i * 4
// to i * 4 + 3.
TEST_P(ArchTurns, EachVisibleGlyphTurnsByItsStep) {
    testing_support::FramePump pump;
    const TurnCase& c = GetParam();
    Text* text = MakeText(c.text);
    // Read before ArchText is added, so these are the flat positions that skipped characters must
    // still have afterwards.
    const std::vector<Vector3> laidOut = DrawnVertices(text);
    auto* arch = text->gameObject()->AddComponent<ArchText>();
    // Has to be set before the frame below, because that frame runs Start, which bends with the
    // value it finds.
    arch->maxAngle = c.maxAngle;
    pump.Frame();  // Start takes the text of its object and bends it

    const std::vector<Vector3> drawn = DrawnVertices(text);
    // Fatal on mismatch, since the loop indexes both arrays by character. It also proves that a
    // space still owns four vertices.
    ASSERT_EQ(drawn.size(), c.turns.size() * 4);
    for (std::size_t i = 0; i < c.turns.size(); ++i) {
        // NAN compares unequal even to itself, so the marker can only be recognised with isnan.
        if (std::isnan(c.turns[i])) {
            // Skipped: left exactly as laid out.
            for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(drawn[i * 4 + k], laidOut[i * 4 + k]) << i;
            continue;
        }
        EXPECT_NEAR(TurnOf(drawn, i * 4), c.turns[i], kAngleEps) << "character " << i;
        // The turn stays in the plane of the text, so no corner may gain depth.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(drawn[i * 4 + k].z, 0.0f);
    }
}

// In "A B C" the letters sit at indices 0, 2 and 4 of five characters, so the step is 40 / 4 = 10
// and they turn by 20, 0 and -20. Counting only the visible letters would give the same three
// values here, but a wrong vertex offset would show up at the spaces. With two letters the step is
// the whole 40 degrees.
INSTANTIATE_TEST_SUITE_P(Cases, ArchTurns,
                         ::testing::Values(TurnCase{"FiveLetters", "ABCDE", 20, {20, 10, 0, -10, -20}},
                                           // Spaces take no turn but still count in the steps.
                                           TurnCase{"Spaces", "A B C", 20, {20, NAN, 0, NAN, -20}},
                                           TurnCase{"ThreeLetters", "ABC", 30, {30, 0, -30}},
                                           TurnCase{"TwoLetters", "AB", 20, {20, -20}}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Checks the positions of the glyphs, where ArchTurns checks only their angles. maxAngle is left
// at its default.
TEST(ArchText, TheMiddleGlyphStaysAndTheOthersCurveDownwardsLikeAnArch) {
    testing_support::FramePump pump;
    Text* text = MakeText("HHHHH");  // a symmetric glyph, so both ends match
    const std::vector<Vector3> laidOut = DrawnVertices(text);
    text->gameObject()->AddComponent<ArchText>();
    pump.Frame();
    const std::vector<Vector3> drawn = DrawnVertices(text);
    // Averages the heights of corners 0 and 2 of a quad. For opposite corners that is the height
    // of its centre, which does not change when the glyph spins in place, so only the curve shows
    // up here.
    auto midY = [](const std::vector<Vector3>& v, std::size_t i) {
        return (v[i * 4].y + v[i * 4 + 2].y) / 2;
    };
    // The ends sit lower than the middle; the middle glyph only moves by the pivot step.
    EXPECT_LT(midY(drawn, 0), midY(drawn, 2));
    EXPECT_LT(midY(drawn, 4), midY(drawn, 2));
    // Glyphs at equal distance from the middle, 0 and 4 or 1 and 3, must end at the same height.
    EXPECT_NEAR(midY(drawn, 0), midY(drawn, 4), 0.01f);
    EXPECT_NEAR(midY(drawn, 1), midY(drawn, 3), 0.01f);
    EXPECT_LT(midY(drawn, 0), midY(drawn, 1));
    // Index 8 is the first vertex of glyph 2, the middle one, whose share of the turn is zero.
    EXPECT_NEAR(TurnOf(drawn, 8), TurnOf(laidOut, 8), kAngleEps);
}

// With one character there is no gap between first and last to spread the turn over. ArrangeText
// must still report success, and the vertices must match exactly, not just within a tolerance.
TEST(ArchText, OneCharacterIsLeftAsLaidOut) {
    testing_support::FramePump pump;
    Text* text = MakeText("A");
    const std::vector<Vector3> laidOut = DrawnVertices(text);
    auto* arch = text->gameObject()->AddComponent<ArchText>();
    // No frame is pumped in this test, so Start does not fill the field and it has to be set by
    // hand before ArrangeText.
    arch->textComponent = text;
    EXPECT_EQ(arch->ArrangeText(), TivraConstants::Success);
    EXPECT_EQ(DrawnVertices(text), laidOut);
}

// Covers two different failures: a text that is set but empty, and a component with no text. Both
// return Fail and leave a message in the console.
TEST(ArchText, NoCharactersOrNoTextFailUnderTheGuardAndBendNothing) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    Text* text = MakeText("");
    auto* arch = text->gameObject()->AddComponent<ArchText>();
    arch->textComponent = text;
    EXPECT_EQ(arch->ArrangeText(), TivraConstants::Fail);
    EXPECT_TRUE(console.Contains("ArchText: no character 0"));
    EXPECT_TRUE(DrawnVertices(text).empty());

    // Start has not run for this object yet. Left alive, it would run in the frame below and could
    // add its own output to the warning count, which is meant for the bare object alone.
    DestroyImmediate(text->gameObject());
    console.Clear();
    GameObject* bare = GameObject::Create("Bare");
    auto* lonely = bare->AddComponent<ArchText>();
    pump.Frame();  // Start finds no text and does nothing
    EXPECT_EQ(console.Count(LogType::Warning), 0u);
    // Start skips a missing text silently, while a direct call reports it. The message can only
    // come from this call, because the console was cleared above.
    EXPECT_EQ(lonely->ArrangeText(), TivraConstants::Fail);
    EXPECT_TRUE(console.Contains("textComponent is not set"));
}

// If each bend started from the already bent vertices, the first glyph would stand near 100
// degrees after five frames of 20 instead of staying at 20.
TEST(ArchText, BendsFromAFreshLayoutEachTimeSoTheTurnNeverAccumulates) {
    testing_support::FramePump pump;
    Text* text = MakeText("ABCDE");
    auto* arch = text->gameObject()->AddComponent<ArchText>();
    arch->refreshOnUpdate = true;
    pump.Frames(5);
    const std::vector<Vector3> afterFrames = DrawnVertices(text);
    EXPECT_NEAR(TurnOf(afterFrames, 0), 20, kAngleEps);
    // Index 16 is the first vertex of the fifth glyph.
    EXPECT_NEAR(TurnOf(afterFrames, 16), -20, kAngleEps);

    // Called again by hand: the same quads, not a further turn.
    EXPECT_EQ(arch->ArrangeText(), TivraConstants::Success);
    // The second call starts from a text that the first has just bent, so a further turn would
    // appear here even if the frames had hidden it.
    EXPECT_EQ(arch->ArrangeText(), TivraConstants::Success);
    const std::vector<Vector3> again = DrawnVertices(text);
    ASSERT_EQ(again.size(), afterFrames.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_NEAR(again[i].x, afterFrames[i].x, 1e-3f);
        EXPECT_NEAR(again[i].y, afterFrames[i].y, 1e-3f);
    }

    // A new text is bent on the next frame from its own layout.
    text->SetText("ABC");
    pump.Frame();
    const std::vector<Vector3> changed = DrawnVertices(text);
    // Three characters with four vertices each. The step is now 40 / 2 = 20, so the middle glyph,
    // starting at index 4, stands upright.
    ASSERT_EQ(changed.size(), 12u);
    EXPECT_NEAR(TurnOf(changed, 0), 20, kAngleEps);
    EXPECT_NEAR(TurnOf(changed, 4), 0, kAngleEps);
}

// refreshOnUpdate is left unset here. The bend lives only in the generated vertices, so
// ForceMeshUpdate rebuilds them flat and nothing bends them again before the second reading.
TEST(ArchText, WithoutRefreshTheBendIsKeptUntilTheTextIsLaidOutAgain) {
    testing_support::FramePump pump;
    Text* text = MakeText("ABCDE");
    text->gameObject()->AddComponent<ArchText>();
    pump.Frames(3);
    EXPECT_NEAR(TurnOf(DrawnVertices(text), 0), 20, kAngleEps);
    text->ForceMeshUpdate();
    EXPECT_NEAR(TurnOf(DrawnVertices(text), 0), 0, kAngleEps);
}

struct RotateCase {
    Vector2 point, center;
    float angle;
    Vector2 expected;
};

// Angles are in degrees. For (3, 1) about (1, 1) by 180, the offset (2, 0) becomes (-2, 0) and the
// result is (-1, 1). A point on the centre has no offset and stays put at whatever angle.
TEST(ArchText, RotatePointTurnsCounterClockwiseAboutTheCentre) {
    const RotateCase cases[] = {
        {{1, 0}, {0, 0}, 90, {0, 1}},   {{1, 0}, {0, 0}, -90, {0, -1}},
        {{3, 1}, {1, 1}, 180, {-1, 1}}, {{2, 5}, {2, 5}, 45, {2, 5}},
        {{4, 2}, {1, 1}, 0, {4, 2}},    {{1, 0}, {0, 0}, 45, {0.70710678f, 0.70710678f}},
        {{0, 2}, {0, 0}, 360, {0, 2}},
    };
    for (const RotateCase& c : cases) {
        Vector2 got = ArchText::RotatePoint(c.point, c.center, c.angle);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.angle;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.angle;
    }
}

// For centre (0, 0), edge (0, -4) and 90 degrees, the midpoint is (0, -2) and the unit direction
// (0, -1) turns into (1, 0), giving (1, -2). The near-zero edge in the last row must also count as
// having no direction: normalising it would land one unit away, at about (3, 5).
TEST(ArchText, GetRotatedPositionIsTheMidpointPlusTheTurnedUnitDirection) {
    const struct {
        Vector2 center, edge;
        float angle;
        Vector2 expected;
    } cases[] = {
        {{0, 0}, {2, 0}, 0, {2, 0}},
        {{0, 0}, {2, 0}, 90, {1, 1}},
        {{0, 0}, {0, -4}, 90, {1, -2}},
        {{1, 1}, {4, 5}, 0, {2.5f + 0.6f, 3 + 0.8f}},
        // A zero-length edge has no direction: the midpoint, whatever the angle.
        {{3, 4}, {3, 4}, 37, {3, 4}},
        {{3, 4}, {3.000001f, 4}, 90, {3.0000005f, 4}},
    };
    for (const auto& c : cases) {
        Vector2 got = ArchText::GetRotatedPosition(c.center, c.edge, c.angle);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.angle;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.angle;
    }
}

// The references are written as object names, yet the fields they fill hold Text components.
// maxAngle is 30 rather than the default 20, so a setting that was dropped would be noticed.
constexpr const char* kArchScreen = R"json({
  "name": "ArchScreen",
  "transform": {"type": "RectTransform", "sizeDelta": [720, 1280]},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "Title", "transform": {"type": "RectTransform", "sizeDelta": [600, 120]},
     "components": [{"type": "Text", "properties": {"text": "ABCDE", "fontSize": 48, "alignment": "Center", "wordWrap": false}},
                    {"type": "ArchText", "properties": {"maxAngle": 30, "refreshOnUpdate": true, "textComponent": {"$ref": "Title"}}}]},
    {"name": "Wave", "transform": {"type": "RectTransform", "sizeDelta": [600, 120]},
     "components": [{"type": "Text", "properties": {"text": "HELLO"}},
                    {"type": "WaveText", "properties": {"targetText": {"$ref": "Wave"}, "startIndex": 1, "endIndex": 3,
                      "bounceHeight": 6, "bounceSpeed": 8, "startDelay": 0.5, "bounceInterval": 2, "charInterval": 0.1}}]},
    {"name": "Splitter", "transform": {"type": "RectTransform"},
     "components": [{"type": "TextSplitter", "properties": {"originalText": {"$ref": "Title"}}}]}
  ]
})json";

}  // namespace

#include "presentation/texteffects/TextSplitter.h"
#include "presentation/texteffects/WaveText.h"

// The console is captured before Install, so the final counts cover registration and instantiation
// as well as the first frame. Install precedes Instantiate so that the component names in the JSON
// can be resolved.
TEST(TextEffectsTemplates, ScreenTemplatesNameTheEffectsAndTheirSettings) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    TivraModule::TextEffectsModule::Install();
    ASSERT_TRUE(TemplateRegistry::RegisterTemplate("ArchScreen", kArchScreen));
    GameObject* screen = Instantiate("ArchScreen");
    ASSERT_NE(screen, nullptr);
    GameObject* title = screen->transform()->Find("Title")->gameObject();
    auto* arch = title->GetComponent<ArchText>();
    ASSERT_NE(arch, nullptr);
    EXPECT_TRUE(arch->refreshOnUpdate);
    EXPECT_FLOAT_EQ(arch->maxAngle, 30);
    // The reference must resolve to the Text on the named object, which here is the component's
    // own object. The splitter further down refers to a sibling instead.
    EXPECT_EQ(arch->textComponent.Get(), title->GetComponent<Text>());

    auto* wave = screen->transform()->Find("Wave")->gameObject()->GetComponent<TivraModule::WaveText>();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->targetText.Get(), wave->GetComponent<Text>());
    EXPECT_EQ(wave->startIndex, 1);
    EXPECT_EQ(wave->endIndex, 3);
    EXPECT_FLOAT_EQ(wave->bounceHeight, 6);
    EXPECT_FLOAT_EQ(wave->bounceSpeed, 8);
    EXPECT_FLOAT_EQ(wave->startDelay, 0.5f);
    EXPECT_FLOAT_EQ(wave->bounceInterval, 2);
    EXPECT_FLOAT_EQ(wave->charInterval, 0.1f);

    auto* splitter =
        screen->transform()->Find("Splitter")->gameObject()->GetComponent<TivraModule::TextSplitter>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->originalText.Get(), title->GetComponent<Text>());

    pump.Frame();
    // Shows that the setting from the template reaches the drawn vertices and not only the field.
    EXPECT_NEAR(TurnOf(DrawnVertices(title->GetComponent<Text>()), 0), 30, kAngleEps);
    EXPECT_EQ(console.Count(LogType::Error), 0u);
    EXPECT_EQ(console.Count(LogType::Warning), 0u);
}
