// Text drawn as glyph quads from the font atlas: where the glyphs land for each alignment,
// colour tags, wrapping, and the vertex access text effects use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextUtilities.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;

namespace {

// Inclusive pixel bounds. They start inside out, so the first pixel sets all four through min and
// max with no special case.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    // InkBox moves the four bounds together, so testing x is enough.
    bool empty() const { return x1 < x0; }
};

// Pixels brighter than the black background.
Box InkBox(const Texture2D& frame, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    // A negative upper bound stands for the last column or row, so the defaults search the whole
    // frame.
    if (x1 < 0) x1 = frame.width() - 1;
    if (y1 < 0) y1 = frame.height() - 1;
    Box box;
    // The range is clamped to the frame, so a caller may pass a region that reaches past its
    // edges.
    for (int y = std::max(0, y0); y <= std::min(y1, frame.height() - 1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(x1, frame.width() - 1); ++x) {
            Color32 c = frame.GetPixel32(x, y);
            // The threshold is on the sum of the channels, so a saturated colour such as pure red
            // (255) counts as ink while faint edge pixels do not.
            if (c.r + c.g + c.b < 120) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

class TextTest : public ::testing::Test {
  protected:
    // The label's rect is fixed here, and the kLeft to kTop constants below repeat it in screen
    // pixels: 200 - 150 = 50 to 350 across, 200 - 100 = 100 to 300 up. Change them together.
    TextTest() {
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();  // overlay, scale 1: canvas units are pixels
        GameObject* labelObject = GameObject::Create("Label", canvasObject->transform());
        rect = labelObject->AddComponent<RectTransform>();
        rect->SetSizeDelta({300, 200});
        rect->SetAnchoredPosition({0, 0});
        label = labelObject->AddComponent<Text>();
        label->SetFontSize(40);
        label->SetColor(Color::white());
    }

    // The label's rectangle on the screen (it is centred on a 400 x 400 screen).
    static constexpr int kLeft = 50, kRight = 350, kBottom = 100, kTop = 300;

    ScreenDriver driver{400, 400};
    RectTransform* rect = nullptr;
    Text* label = nullptr;
};

// The name becomes the suffix of the test's name, so it must be unique and made of characters
// gtest accepts there.
struct AlignmentCase {
    TextAlignmentOptions alignment;
    const char* name;
};

// The label comes from TextTest, and the parameter interface adds GetParam() without bringing in a
// second test base class.
class TextAlignmentTest : public TextTest, public ::testing::WithParamInterface<AlignmentCase> {};

// The capital reaches up and the y reaches below the baseline, so the ink uses both the ascent and
// the descent of the line.
TEST_P(TextAlignmentTest, GlyphsLandInsideTheRectAtTheAlignedSide) {
    label->SetText("Hxy");
    label->SetAlignment(GetParam().alignment);
    driver.Frame();
    auto frame = driver.Capture();
    ASSERT_TRUE(frame);
    Box ink = InkBox(*frame);
    ASSERT_FALSE(ink.empty()) << "nothing drawn";
    // Ink must stay inside the rect for every alignment; the switches below then check the side it
    // is pushed to.
    EXPECT_GE(ink.x0, kLeft);
    EXPECT_LE(ink.x1, kRight);
    EXPECT_GE(ink.y0, kBottom);
    EXPECT_LE(ink.y1, kTop);

    float inkX = (ink.x0 + ink.x1) / 2.0f, inkY = (ink.y0 + ink.y1) / 2.0f;
    // The option is split into its horizontal and vertical parts, so nine alignments need only two
    // switches of three cases.
    switch (HorizontalOf(GetParam().alignment)) {
        case HorizontalAlignment::Left:
            EXPECT_LE(ink.x0 - kLeft, 6);
            break;
        case HorizontalAlignment::Center:
            EXPECT_NEAR(inkX, (kLeft + kRight) / 2.0f, 4.0f);
            break;
        case HorizontalAlignment::Right:
            EXPECT_LE(kRight - ink.x1, 6);
            break;
    }
    // The line box (ascent to descent) is what aligns; ink sits inside it.
    switch (VerticalOf(GetParam().alignment)) {
        case VerticalAlignment::Top:
            // The slack is wider than at the bottom because the capital stops short of the line's
            // ascent, while the y comes close to its descent.
            EXPECT_LE(kTop - ink.y1, 12);
            break;
        case VerticalAlignment::Middle:
            // Also loose, since the ink's middle is not quite the middle of the line box.
            EXPECT_NEAR(inkY, (kBottom + kTop) / 2.0f, 8.0f);
            break;
        case VerticalAlignment::Bottom:
            EXPECT_LE(ink.y0 - kBottom, 6);
            break;
    }
}

// Three vertical by three horizontal options make nine tests; the last argument names each one
// after its alignment.
INSTANTIATE_TEST_SUITE_P(EveryAlignment, TextAlignmentTest,
                         ::testing::Values(AlignmentCase{TextAlignmentOptions::TopLeft, "TopLeft"},
                                           AlignmentCase{TextAlignmentOptions::Top, "Top"},
                                           AlignmentCase{TextAlignmentOptions::TopRight, "TopRight"},
                                           AlignmentCase{TextAlignmentOptions::Left, "Left"},
                                           AlignmentCase{TextAlignmentOptions::Center, "Center"},
                                           AlignmentCase{TextAlignmentOptions::Right, "Right"},
                                           AlignmentCase{TextAlignmentOptions::BottomLeft, "BottomLeft"},
                                           AlignmentCase{TextAlignmentOptions::Bottom, "Bottom"},
                                           AlignmentCase{TextAlignmentOptions::BottomRight, "BottomRight"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, AColourTagColoursItsSpanOnlyAndStaysInTheText) {
    const std::string tagged = "HH<#FF0000>HH</color>HH";
    label->SetText(tagged);
    label->SetAlignment(TextAlignmentOptions::Center);
    driver.Frame();
    EXPECT_EQ(label->text(), tagged);
    EXPECT_EQ(label->GetParsedText(), "HHHHHH");
    const TextInfo& info = label->textInfo();
    // Tags take no place in the character list, so the indices below count only the six letters.
    ASSERT_EQ(info.characterCount, 6);
    auto frame = driver.Capture();
    ASSERT_TRUE(frame);
    for (int i = 0; i < info.characterCount; ++i) {
        const TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(i)];
        ASSERT_TRUE(c.isVisible);
        // Glyph boxes are in the label's local space. On an overlay canvas at scale 1, world space
        // is screen pixels, so the transformed corners can index the frame.
        Vector3 bl = rect->TransformPoint(c.bottomLeft), tr = rect->TransformPoint(c.topRight);
        int reds = 0, whites = 0;
        // The loops stay a pixel inside the box, away from its border.
        for (int y = static_cast<int>(bl.y) + 1; y < static_cast<int>(tr.y); ++y) {
            for (int x = static_cast<int>(bl.x) + 1; x < static_cast<int>(tr.x); ++x) {
                Color32 p = frame->GetPixel32(x, y);
                // Both tests leave out blended edge pixels, so a half-covered pixel counts as
                // neither colour.
                if (p.r > 200 && p.g < 40 && p.b < 40) ++reds;
                if (p.r > 200 && p.g > 200 && p.b > 200) ++whites;
            }
        }
        // Characters 0 and 1 come before the tag, 2 and 3 are in the span, and 4 and 5 follow the
        // closing tag.
        bool inSpan = i == 2 || i == 3;
        EXPECT_GT(inSpan ? reds : whites, 20) << "character " << i;
        // The other colour must be missing altogether, which would catch a tint that starts early
        // or ends late.
        EXPECT_EQ(inSpan ? whites : reds, 0) << "character " << i;
    }
}

TEST_F(TextTest, EditedVerticesAreDrawnUntilTheNextLayout) {
    label->SetText("H");
    label->SetAlignment(TextAlignmentOptions::Center);
    driver.Frame();
    Box before = InkBox(*driver.Capture());
    TextInfo& info = label->mutableTextInfo();
    // The first of the glyph's four vertices; the other three follow it in the array.
    int v = info.characterInfo[0].vertexIndex;
    // All four corners move by the same amount, so the glyph shifts without changing shape. At
    // scale 1, 50 local units are 50 pixels.
    for (int k = 0; k < 4; ++k) info.meshInfo[0].vertices[static_cast<std::size_t>(v + k)].y += 50;
    // Hands the edited vertices over for drawing without laying the text out again, which would
    // overwrite them.
    label->UpdateVertexData();
    driver.Frame();
    Box moved = InkBox(*driver.Capture());
    // The ink must rise by the same 50 and, below, stay where it was across, give or take a pixel
    // of rounding.
    EXPECT_NEAR(moved.y0 - before.y0, 50, 1);
    EXPECT_NEAR(moved.x0, before.x0, 1);

    // A new layout computes the vertices from the text again, so the edit is lost and the glyph
    // returns to its place.
    label->ForceMeshUpdate();
    driver.Frame();
    Box back = InkBox(*driver.Capture());
    EXPECT_NEAR(back.y0, before.y0, 1);
}

TEST_F(TextTest, WrapsWordsInsideTheRectAndReportsItsPreferredSize) {
    rect->SetSizeDelta({120, 300});
    label->SetText("one two three four");
    label->SetFontSize(30);
    // No frame is drawn in this test, so textInfo() has to reflect the text, size and rect set
    // just before.
    const TextInfo& info = label->textInfo();
    EXPECT_GE(info.lineCount, 3);
    for (const TextCharacterInfo& c : info.characterInfo) {
        // Characters that draw nothing, such as the spaces, are left out of the bounds check.
        if (!c.isVisible) continue;
        EXPECT_GE(c.bottomLeft.x, rect->rect().xMin() - 1);
        EXPECT_LE(c.topRight.x, rect->rect().xMax() + 1);
    }
    // Words stay whole: "three" is on one line.
    int lineOfT = -1;
    // "one two " takes indices 0 to 7, so "three" is 8 to 12. The first letter sets the line that
    // the rest must share.
    for (std::size_t i = 8; i < 13; ++i) {
        if (lineOfT < 0) lineOfT = info.characterInfo[i].lineNumber;
        EXPECT_EQ(info.characterInfo[i].lineNumber, lineOfT);
    }
    // The preferred width ignores the wrapping, so it can be larger than the rect's 120.
    EXPECT_GT(label->preferredWidth(), 120.0f) << "unwrapped, the text is wider than the rect";
    label->SetEnableWordWrapping(false);
    EXPECT_EQ(label->textInfo().lineCount, 1);
}

// For rows with no tint, the index is -1 and the tint is not looked at.
struct TagCase {
    const char* text;
    const char* parsed;
    int tintedIndex;  // a character the tag colours, or -1
    Color32 tint;
};

TEST(RichTextTest, ParsesColourTagsAndLeavesOtherBracketsAsText) {
    // The last two digits of an eight-digit colour are the alpha: hex 80 is 128. Three digits are
    // doubled, so F00 is FF0000. A tag that is not known, or whose digits are not hex, stays as
    // text, while a bold tag is removed without tinting anything.
    const TagCase cases[] = {
        {"a<#00FF00>b</color>c", "abc", 1, {0, 255, 0, 255}},
        {"<#FF000080>x", "x", 0, {255, 0, 0, 128}},
        {"<color=#0000FF>z</color>", "z", 0, {0, 0, 255, 255}},
        {"<color=red>r", "r", 0, {255, 0, 0, 255}},
        {"<#F00>s", "s", 0, {255, 0, 0, 255}},
        {"<b>bold</b>", "bold", -1, {}},
        {"1 < 2 > 0", "1 < 2 > 0", -1, {}},
        {"<unknown>", "<unknown>", -1, {}},
        {"<#GG0000>q", "<#GG0000>q", -1, {}},
        {"line<br>two", "line\ntwo", -1, {}},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(RichText::StripTags(c.text), c.parsed) << c.text;
        auto parsed = RichText::Parse(c.text, true);
        if (c.tintedIndex >= 0) {
            // Stops before the indexing below could run past the end of a result that is too
            // short.
            ASSERT_LT(static_cast<std::size_t>(c.tintedIndex), parsed.size()) << c.text;
            EXPECT_TRUE(parsed[static_cast<std::size_t>(c.tintedIndex)].tinted) << c.text;
            EXPECT_EQ(parsed[static_cast<std::size_t>(c.tintedIndex)].tint, c.tint) << c.text;
        } else {
            for (const auto& ch : parsed) EXPECT_FALSE(ch.tinted) << c.text;
        }
    }
    // The parsed text is "abc", so index 2 is the c after the closing tag.
    auto closed = RichText::Parse("a<#00FF00>b</color>c", true);
    EXPECT_FALSE(closed[2].tinted) << "the span ends at its closing tag";
    EXPECT_EQ(RichText::Parse("<b>x</b>", false).size(), 8u) << "rich text off: tags are text";
}

// A sheet of one green sprite twice as wide as tall and one red square.
std::vector<std::shared_ptr<Sprite>> TwoSpriteSheet() {
    // Columns 0 to 15 are green and the rest red. Sprite 0 takes the whole green part, 16 x 8, and
    // sprite 1 an 8 x 8 piece of the red, which gives the aspects 2 and 1 used in the tests.
    auto texture = std::make_shared<Texture2D>(32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            texture->SetPixel32(x, y, x < 16 ? Color32{0, 255, 0, 255} : Color32{255, 0, 0, 255});
    texture->Apply();
    return {Sprite::Create(texture, Rect{0, 0, 16, 8}, {0.5f, 0.5f}),
            Sprite::Create(texture, Rect{16, 0, 8, 8}, {0.5f, 0.5f})};
}

// Each channel may differ by less than 40, which allows for slight changes in drawing but keeps
// white text apart from pure green and red. Alpha is not compared.
int CountPixels(const Texture2D& frame, Color32 like) {
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            Color32 p = frame.GetPixel32(x, y);
            if (std::abs(p.r - like.r) < 40 && std::abs(p.g - like.g) < 40 && std::abs(p.b - like.b) < 40)
                ++n;
        }
    return n;
}

// One text with the label settings it is laid out under, and what must come out in the character
// list and on the screen.
struct SpriteCase {
    const char* text;
    bool withSheet;
    bool richText;
    const char* parsed;
    int spriteIndex;   // the index laid out, -1 for none
    int greens, reds;  // expected drawn pixels of each colour, at least (0: exactly none)
};

TEST_F(TextTest, InlineSpritesTakeTheirRoomAndAreDrawnFromTheSheet) {
    // A sprite's height follows the font size, 40 from the fixture, and its width then follows
    // from its own aspect.
    const float h = 40 * TextLayout::SpriteScale;
    // An index past the sheet's two sprites, or a label with no sheet, drops the tag and draws
    // nothing in its place. A tag whose index is not a number stays in the text, as does any tag
    // when rich text is off.
    const SpriteCase cases[] = {
        {"ID : 42 <sprite=0>", true, true, "ID : 42 ", 0, 400, 0},
        {"<sprite index=1>x", true, true, "x", 1, 0, 400},
        {"a<sprite=7>b", true, true, "ab", -1, 0, 0},
        {"a<sprite=0>b", false, true, "ab", -1, 0, 0},
        {"a<sprite=0>", true, false, "a<sprite=0>", -1, 0, 0},
        {"a<sprite=x>", true, true, "a<sprite=x>", -1, 0, 0},
    };
    for (const SpriteCase& c : cases) {
        // Adds the row's text to any failure inside the loop.
        SCOPED_TRACE(c.text);
        // The label is shared by the rows, so a row without a sheet has to pass an empty one to
        // remove the sheet of the row before.
        label->SetSpriteSheet(c.withSheet ? TwoSpriteSheet() : std::vector<std::shared_ptr<Sprite>>{});
        label->SetRichText(c.richText);
        label->SetText(c.text);
        label->SetAlignment(TextAlignmentOptions::Center);
        driver.Frame();
        EXPECT_EQ(label->text(), c.text) << "the markup stays in the text";
        if (c.richText) {
            EXPECT_EQ(label->GetParsedText(), c.parsed);
        }
        const TextInfo& info = label->textInfo();
        const TextCharacterInfo* sprite = nullptr;
        // No row has more than one sprite tag, so the last match is the only one. The pointer
        // leads into the label's own layout data and is used before the next row changes the text.
        for (const TextCharacterInfo& ci : info.characterInfo)
            if (ci.spriteIndex >= 0) sprite = &ci;
        if (c.spriteIndex < 0) {
            EXPECT_EQ(sprite, nullptr);
        } else {
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->spriteIndex, c.spriteIndex);
            EXPECT_FALSE(sprite->isVisible) << "no glyph quad of its own";
            const float aspect = c.spriteIndex == 0 ? 2.0f : 1.0f;
            EXPECT_NEAR(sprite->topRight.y - sprite->bottomLeft.y, h, 0.01f);
            EXPECT_NEAR(sprite->topRight.x - sprite->bottomLeft.x, h * aspect, 0.01f);
            // The advance must equal the sprite's width, or the text after it would overlap it or
            // leave a gap.
            EXPECT_NEAR(sprite->xAdvance - sprite->origin, h * aspect, 0.01f) << "the pen moves past it";
        }
        auto frame = driver.Capture();
        ASSERT_TRUE(frame);
        const int greens = CountPixels(*frame, {0, 255, 0, 255}),
                  reds = CountPixels(*frame, {255, 0, 0, 255});
        // Zero is checked exactly, to catch a sprite that should not be there; other counts are
        // lower bounds, so the exact size on screen is not fixed here.
        if (c.greens == 0) {
            EXPECT_EQ(greens, 0);
        } else {
            EXPECT_GE(greens, c.greens);
        }
        if (c.reds == 0) {
            EXPECT_EQ(reds, 0);
        } else {
            EXPECT_GE(reds, c.reds);
        }
    }
}

TEST_F(TextTest, AnInlineSpriteFollowsTheTextsAlphaAndStaysUntinted) {
    label->SetSpriteSheet(TwoSpriteSheet());
    label->SetText("<sprite=0>");
    label->SetAlignment(TextAlignmentOptions::Center);
    label->SetColor(Color{0, 0, 1, 1});  // a blue text: the sprite keeps its own colours
    driver.Frame();
    auto shown = driver.Capture();
    ASSERT_TRUE(shown);
    // The full area would be about 2900 pixels, so 600 is a loose bound that still shows the blue
    // tint was not applied.
    EXPECT_GE(CountPixels(*shown, {0, 255, 0, 255}), 600) << "about 76 x 38 pixels";
    // Only the alpha changes from the frame before, so the alpha alone must hide the sprite.
    label->SetColor(Color{0, 0, 1, 0});
    driver.Frame();
    auto hidden = driver.Capture();
    ASSERT_TRUE(hidden);
    EXPECT_EQ(CountPixels(*hidden, {0, 255, 0, 255}), 0) << "a transparent text hides its sprites";
}

TEST(RichTextTest, ASpriteTagIsOneObjectCharacterWithItsIndex) {
    // Two letters' worth of text, "a" and the space, and one character for the whole tag. Parse
    // knows no sheet, so it keeps the index 12 as written.
    auto parsed = RichText::Parse("a <sprite=12>", true);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[2].codePoint, RichText::SpriteCharacter);
    EXPECT_EQ(parsed[2].sprite, 12);
    // The position of the tag's opening bracket in the source string.
    EXPECT_EQ(parsed[2].sourceIndex, 2);
    EXPECT_EQ(parsed[0].sprite, -1);
    // Six digits are too many, so each of the 15 characters of the tag comes out as text.
    EXPECT_EQ(RichText::Parse("<sprite=123456>", true).size(), 15u) << "an index too long is text";
}

}  // namespace

// Link tags stay in the text, are drawn as their content, and the link under a point is found
// from the characters' boxes.
TEST_F(TextTest, LinksAreDrawnAsTheirContentAndFoundUnderAPoint) {
    // One link uses double quotes and the other single ones; both must give their id without the
    // quotes.
    const std::string tagged = "go <link=\"A\">here</link> or <link='B'>there</link>";
    label->SetText(tagged);
    label->SetFontSize(30);
    EXPECT_EQ(label->text(), tagged);
    EXPECT_EQ(label->GetParsedText(), "go here or there");
    const TextInfo& info = label->textInfo();
    ASSERT_EQ(info.linkCount, 2);
    EXPECT_EQ(info.linkInfo[0].GetLinkID(), "A");
    // Link positions count parsed characters: in "go here or there", "here" starts at 3 and
    // "there" at 11.
    EXPECT_EQ(info.linkInfo[0].linkTextfirstCharacterIndex, 3);
    EXPECT_EQ(info.linkInfo[0].linkTextLength, 4);
    EXPECT_EQ(info.linkInfo[1].GetLinkID(), "B");
    EXPECT_EQ(info.linkInfo[1].linkTextfirstCharacterIndex, 11);
    EXPECT_EQ(info.linkInfo[1].linkTextLength, 5);
    // Takes the middle of the character's advance and of its line's height instead of its glyph
    // box, so it also works for a space, which has no ink.
    auto pointAt = [&](int index) {
        const TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(index)];
        const TextLineInfo& line = info.lineInfo[static_cast<std::size_t>(c.lineNumber)];
        Vector3 p = rect->TransformPoint({(c.origin + c.xAdvance) * 0.5f, (line.ascender + line.descender) * 0.5f, 0});
        return Vector2{p.x, p.y};
    };
    struct Case {
        int character;
        int link;
    };
    // Character 7 is the space straight after the first link, which must not belong to it; 15 is
    // the last letter of the second link, which must.
    for (Case c : {Case{0, -1}, Case{4, 0}, Case{7, -1}, Case{12, 1}, Case{15, 1}})
        EXPECT_EQ(TextUtilities::FindIntersectingLink(label, pointAt(c.character), nullptr), c.link) << c.character;
    // A point away from the text and a missing label both give -1, the same answer as text outside
    // a link.
    EXPECT_EQ(TextUtilities::FindIntersectingLink(label, {-100, -100}, nullptr), -1);
    EXPECT_EQ(TextUtilities::FindIntersectingLink(nullptr, {0, 0}, nullptr), -1);
    // Plain text keeps the tag as text and has no links.
    label->SetRichText(false);
    EXPECT_EQ(label->textInfo().linkCount, 0);
}

// An outline material draws the glyphs in its colour around them; the plain one draws none.
TEST_F(TextTest, AnOutlineMaterialDrawsARingAroundTheGlyphs) {
    label->SetText("H");
    label->SetAlignment(TextAlignmentOptions::Center);
    // Draws a new frame on each call, so that it shows the material the label has at that moment.
    auto countReds = [&] {
        driver.Frame();
        auto frame = driver.Capture();
        const TextCharacterInfo& c = label->textInfo().characterInfo.at(0);
        Vector3 bl = rect->TransformPoint(c.bottomLeft), tr = rect->TransformPoint(c.topRight);
        int reds = 0;
        // Half the glyph's height, where a row of pixels crosses the H's left stem.
        const int y = static_cast<int>((bl.y + tr.y) * 0.5f);
        // The four columns just left of the glyph's box: plain glyphs leave them unlit, so red
        // there can only come from the outline.
        for (int x = static_cast<int>(bl.x) - 4; x < static_cast<int>(bl.x); ++x) {
            Color32 p = frame->GetPixel32(x, y);
            if (p.r > 150 && p.g < 60 && p.b < 60) ++reds;
        }
        return reds;
    };
    // Taken before the outline is set, to show that the red counted later comes from the new
    // material.
    EXPECT_EQ(countReds(), 0);
    auto outline = std::make_shared<Material>("GUI/Text Shader");
    outline->SetName("Title Outline");
    outline->SetFloat("_OutlineWidth", 0.1f);
    outline->SetColor("_OutlineColor", Color{1, 0, 0, 1});
    label->SetFontSharedMaterial(outline);
    // Any red at all is enough, since the ring's exact width in pixels is not what is tested.
    EXPECT_GT(countReds(), 0);
}
