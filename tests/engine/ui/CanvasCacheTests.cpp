// A canvas over the whole screen that draws the same two frames running is copied from its
// own texture; each kind of change draws it again, and the picture always equals the one
// drawn without the copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;

namespace {

// Makes an 8 x 8 checkerboard in which i / 8 is the row and i % 8 the column. Pixel 8 is row 1,
// column 0, an odd sum, and gets b; pixel 9 has an even sum and gets a. Each call makes a texture
// of its own, so two sprites from here do not share one and editing the pixels of one leaves the
// other alone.
std::shared_ptr<Sprite> Checker(Color32 a, Color32 b) {
    auto texture = std::make_shared<Texture2D>(8, 8);
    std::vector<Color32> pixels(64);
    for (int i = 0; i < 64; ++i) pixels[static_cast<std::size_t>(i)] = ((i / 8 + i % 8) % 2 == 0) ? a : b;
    texture->SetPixels32(pixels);
    texture->Apply();
    return Sprite::Create(texture);
}

// A screen with an opaque background, a translucent panel, and a group that holds an icon and a
// label. The pointers are there for the changes to reach the parts and own nothing. The order of
// creation is the drawing order, which makes the label the last thing drawn.
struct Scene {
    GameObject* canvas = nullptr;
    RectTransform* panel = nullptr;
    Image* icon = nullptr;
    Text* label = nullptr;
    CanvasGroup* group = nullptr;

    Scene() {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        auto child = [&](const char* name, Transform* parent, Vector2 at, Vector2 size) {
            GameObject* go = GameObject::Create(name, parent);
            auto* rect = go->AddComponent<RectTransform>();
            rect->SetSizeDelta(size);
            rect->SetAnchoredPosition(at);
            return go;
        };
        GameObject* back = child("Background", canvas->transform(), {0, 0}, {0, 0});
        // Anchors at opposite corners with a size delta of zero stretch the background over the
        // whole canvas. With its alpha of 1 it hides what lies below, which the canvas needs in
        // order to be copied at all; the backdrop test at the end removes it.
        back->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
        back->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
        GameObject* panelObject = child("Panel", canvas->transform(), {-60, 100}, {120, 80});
        panelObject->AddComponent<Image>()->SetColor({0.9f, 0.4f, 0.2f, 0.8f});
        panel = panelObject->GetComponent<RectTransform>();
        GameObject* groupObject = child("Group", canvas->transform(), {0, 0}, {300, 300});
        group = groupObject->AddComponent<CanvasGroup>();
        icon = child("Icon", groupObject->transform(), {60, -40}, {64, 64})->AddComponent<Image>();
        icon->SetSprite(Checker({255, 255, 255, 255}, {40, 200, 90, 255}));
        label = child("Label", groupObject->transform(), {0, -160}, {300, 60})->AddComponent<Text>();
        label->SetText("1250");
        label->SetFontSize(40);
        label->SetAlignment(TextAlignmentOptions::Center);
    }
    // Only the canvas is destroyed here, so a change may already have destroyed a child such as
    // the icon. Tests declare the scene after the driver, so the scene goes first.
    ~Scene() { DestroyImmediate(canvas); }
};

// Runs one frame and reads back the full screen. Without a device the result is empty, and two
// empty pictures would compare equal, so the tests assert the device before they rely on this.
std::vector<Color32> Frame(ScreenDriver& driver) {
    driver.Frame();
    std::vector<Color32> pixels;
    RenderDevice* device = RenderSystem::device();
    if (device != nullptr) device->ReadPixels({0, 0, device->width(), device->height()}, pixels);
    return pixels;
}

struct Change {
    // Becomes the last part of the test's name, so it must be unique in its list and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<void(Scene&)> apply;
};

class CanvasCacheTest : public ::testing::TestWithParam<Change> {};

TEST_P(CanvasCacheTest, AChangeDrawsTheCanvasAgain) {
    // The driver is made before the device is asked for, and its size is the size of each picture
    // compared below.
    ScreenDriver driver(360, 640);
    RenderDevice* device = RenderSystem::device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->layerCaching());
    Scene scene;
    Frame(driver);
    Frame(driver);  // the same again: drawn into the canvas's texture
    // The counters are running totals, so the checks look at differences. This third frame is the
    // first that can be served by a copy.
    std::uint64_t copies = device->layerCopies();
    std::uint64_t drawn = device->layerBatchesDrawn();
    const std::vector<Color32> before = Frame(driver);
    EXPECT_EQ(device->layerCopies(), copies + 1) << "an unchanged canvas is copied";
    EXPECT_EQ(device->layerBatchesDrawn(), drawn) << "and nothing of it drawn";

    GetParam().apply(scene);
    // Read again after the change is applied, so that the difference covers just the next frame.
    drawn = device->layerBatchesDrawn();
    const std::vector<Color32> changed = Frame(driver);
    EXPECT_GT(device->layerBatchesDrawn(), drawn) << "the change draws the canvas again";
    EXPECT_NE(changed, before) << "the change shows";
    // Still again: copied whole within a few frames (new texture pixels take one more: the
    // upload lets the canvas through as it comes).
    bool copiedWhole = false;
    // The picture has to be right in all four frames, but a single one with no batch drawn is
    // enough to show that the copy came back.
    for (int i = 0; i < 4; ++i) {
        drawn = device->layerBatchesDrawn();
        EXPECT_EQ(Frame(driver), changed);
        copiedWhole = copiedWhole || device->layerBatchesDrawn() == drawn;
    }
    EXPECT_TRUE(copiedWhole) << "copied again once it holds still";

    device->SetLayerCaching(false);
    // With caching off the canvas is drawn directly, so an error baked into the texture would show
    // as a difference here.
    EXPECT_EQ(Frame(driver), changed) << "the copy is the picture drawn without it";
    // Puts the device back to the state asserted at the start of the test.
    device->SetLayerCaching(true);
}

// Only the part after the change is drawn over the copy of what held still, and the
// picture is the one drawn without the copy at every step.
TEST(CanvasCachePartTest, AChangeLateInTheCanvasDrawsOnlyWhatFollows) {
    ScreenDriver driver(360, 640);
    RenderDevice* device = RenderSystem::device();
    ASSERT_NE(device, nullptr);
    Scene scene;
    // Three frames as in the test above: draw, fill the texture, copy it.
    Frame(driver);
    Frame(driver);
    Frame(driver);
    std::uint64_t copies = device->layerCopies();
    std::vector<Color32> cached;
    for (int step = 0; step < 4; ++step) {
        // Blue goes 0.2, 0.9, 0.2, 0.9, so each step differs from the one before and the canvas
        // never counts as unchanged.
        scene.label->SetColor({1, 1, step % 2 == 0 ? 0.2f : 0.9f, 1});  // the last thing drawn
        std::uint64_t drawn = device->layerBatchesDrawn();
        cached = Frame(driver);
        // The first change fills the texture with what comes before the text again.
        if (step > 0) {
            // The one batch is the label; the background, panel and icon come out of the texture.
            EXPECT_EQ(device->layerBatchesDrawn() - drawn, 1u) << "step " << step;
        }
    }
    // Four steps but three copies, because step 0 rebuilds the texture and only steps 1 to 3 are
    // served from it.
    EXPECT_EQ(device->layerCopies(), copies + 3);
    device->SetLayerCaching(false);
    // The variable still holds the picture of the last step, whose label colour has not changed
    // since.
    EXPECT_EQ(Frame(driver), cached);
    device->SetLayerCaching(true);
}

// Each entry alters the picture by a different route, such as layout, colour, texture content,
// mesh, activity or hierarchy, so a route that fails to refresh the copy fails under its own name.
INSTANTIATE_TEST_SUITE_P(
    Changes, CanvasCacheTest,
    ::testing::Values(
        Change{"Moved",
               [](Scene& s) {
                   s.panel->SetAnchoredPosition({-40, 130});
               }},
        Change{"Recoloured",
               [](Scene& s) {
                   s.panel->gameObject()->GetComponent<Image>()->SetColor({0.2f, 0.8f, 0.4f, 0.8f});
               }},
        Change{"NewSprite",
               [](Scene& s) {
                   // A new sprite on a new texture, with the icon's place and size unchanged.
                   s.icon->SetSprite(Checker({255, 0, 0, 255}, {0, 0, 255, 255}));
               }},
        Change{"TexturePixels",
               [](Scene& s) {
                   // The sprite and the texture object stay the same and only the pixels change,
                   // so comparing which texture is used would not reveal this change.
                   auto texture = s.icon->sprite()->texture();
                   std::vector<Color32> pixels(64, Color32{250, 220, 30, 255});
                   texture->SetPixels32(pixels);
                   texture->Apply();
               }},
        Change{"NewText", [](Scene& s) { s.label->SetText("1300"); }},
        Change{"GlyphVerticesEdited",
               [](Scene& s) {
                   // Moves the four corners of one glyph up by 12 without touching the text, font
                   // size or colour. The edit reaches the drawing through UpdateVertexData.
                   TextInfo& info = s.label->mutableTextInfo();
                   // An ASSERT inside a lambda leaves just the lambda, so on failure the test body
                   // still goes on to its own checks.
                   ASSERT_FALSE(info.meshInfo.empty());
                   ASSERT_GE(info.meshInfo[0].vertices.size(), 4u);
                   for (int k = 0; k < 4; ++k) info.meshInfo[0].vertices[static_cast<std::size_t>(k)].y += 12;
                   s.label->UpdateVertexData();
               }},
        Change{"SwitchedOff", [](Scene& s) { s.panel->gameObject()->SetActive(false); }},
        Change{"GraphicDisabled", [](Scene& s) { s.icon->SetEnabled(false); }},
        Change{"GroupFaded", [](Scene& s) { s.group->SetAlpha(0.5f); }},
        Change{"ChildAdded",
               [](Scene& s) {
                   // The new object becomes the last child of the canvas and is therefore drawn
                   // over everything else.
                   GameObject* go = GameObject::Create("Added", s.canvas->transform());
                   go->AddComponent<RectTransform>()->SetSizeDelta({50, 50});
                   go->AddComponent<Image>()->SetColor({1, 1, 1, 1});
               }},
        Change{"ChildRemoved", [](Scene& s) { DestroyImmediate(s.icon->gameObject()); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// A change under later parts of the canvas is drawn again only inside the boxes it touches,
// over what the texture holds: fewer batches than the whole canvas, and every frame the
// picture drawn without the copy. The boxes cut through a sprite scaled to a fractional
// size and place, so a cut that moved a pixel would show.
struct UnderScene {
    GameObject* canvas = nullptr;
    Image* under = nullptr;
    Text* underLabel = nullptr;

    UnderScene() {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // All parts are direct children of the canvas, so the order of these calls is the drawing
        // order: whatever is made after Under and UnderLabel lies above them.
        auto child = [&](const char* name, Vector2 at, Vector2 size) {
            GameObject* go = GameObject::Create(name, canvas->transform());
            auto* rect = go->AddComponent<RectTransform>();
            rect->SetSizeDelta(size);
            rect->SetAnchoredPosition(at);
            return go;
        };
        GameObject* back = child("Background", {0, 0}, {0, 0});
        back->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
        back->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
        // Both checker colours are translucent, so changes below this sprite show through it as
        // well. With centred pivots it spans -90 to 50 across and -5 to 85 up, and the icon made
        // later lies wholly inside that area.
        under = child("Under", {-20, 40}, {140, 90})->AddComponent<Image>();
        under->SetSprite(Checker({230, 120, 40, 200}, {250, 250, 250, 160}));
        underLabel = child("UnderLabel", {0, -90}, {260, 50})->AddComponent<Text>();
        underLabel->SetText("12");
        underLabel->SetFontSize(36);
        Image* icon = child("Icon", {13.5f, 41.25f}, {70.5f, 69.75f})->AddComponent<Image>();
        icon->SetSprite(Checker({255, 255, 255, 230}, {40, 200, 90, 200}));
        // Overlaps UnderLabel, so new glyphs there also have text above them to be drawn again.
        Text* label = child("Label", {10, -75}, {300, 60})->AddComponent<Text>();
        label->SetText("1250");
        label->SetFontSize(40);
        label->SetAlignment(TextAlignmentOptions::Center);
        // Parts far from the change, each a batch of its own.
        for (int k = 0; k < 6; ++k) {
            // The centres run from -150 to 150 in steps of 60, and a width of 56 leaves a gap of 4
            // between neighbours.
            Image* part = child("Part", {-150.0f + 60.0f * static_cast<float>(k), 270}, {56, 56})
                              ->AddComponent<Image>();
            // Alternating between a texture of its own and a plain colour keeps neighbours from
            // being joined into one batch.
            if (k % 2 == 0)
                part->SetSprite(Checker({200, 60, 60, 255}, {60, 60, 200, 255}));
            else
                part->SetColor({0.9f, 0.9f, 0.3f, 0.7f});
        }
    }
    ~UnderScene() { DestroyImmediate(canvas); }
};

// The test applies the same change three times to one scene, so apply has to alter the picture on
// each call and not just on the first.
struct UnderChange {
    const char* name;
    std::function<void(UnderScene&)> apply;
};

class CanvasDamageTest : public ::testing::TestWithParam<UnderChange> {};

TEST_P(CanvasDamageTest, AChangeUnderLaterPartsDrawsOnlyWhereItReaches) {
    ScreenDriver driver(360, 640);
    RenderDevice* device = RenderSystem::device();
    ASSERT_NE(device, nullptr);
    UnderScene scene;
    // With caching off, every batch of the canvas goes to the screen, so the difference in draw
    // calls over one frame is the cost of the whole canvas.
    device->SetLayerCaching(false);
    const std::uint64_t calls = device->drawCalls();
    Frame(driver);
    const std::uint64_t whole = device->drawCalls() - calls;  // the canvas's batches
    // The scene has eleven graphics. The floor of nine allows some to share a batch, yet keeps the
    // later check for fewer than the whole meaningful.
    ASSERT_GE(whole, 9u);
    device->SetLayerCaching(true);
    std::uint64_t drawn = 0;
    Frame(driver);
    Frame(driver);
    // The third frame after caching is switched on, so the texture is filled before the first
    // change arrives.
    std::vector<Color32> previous = Frame(driver);

    for (int step = 0; step < 3; ++step) {
        GetParam().apply(scene);
        drawn = device->layerBatchesDrawn();
        const std::uint64_t copies = device->layerCopies();
        const std::vector<Color32> changed = Frame(driver);
        EXPECT_NE(changed, previous) << "step " << step;
        previous = changed;
        EXPECT_GT(device->layerBatchesDrawn(), drawn) << "step " << step;
        EXPECT_LT(device->layerBatchesDrawn() - drawn, whole)
            << "step " << step << ": only what the change reaches";
        // No copy is counted in the frame of the change itself, unlike a change at the end of the
        // canvas, which is drawn over a copy.
        EXPECT_EQ(device->layerCopies(), copies) << "step " << step << ": the texture took the change in";

        drawn = device->layerBatchesDrawn();
        EXPECT_EQ(Frame(driver), changed) << "step " << step;
        EXPECT_EQ(device->layerBatchesDrawn(), drawn) << "step " << step << ": still again, copied whole";

        device->SetLayerCaching(false);
        EXPECT_EQ(Frame(driver), changed) << "step " << step << ": the copy is the picture drawn without it";
        device->SetLayerCaching(true);
        // These two frames let the texture fill again after the spell without caching, so each
        // step begins from the same state.
        Frame(driver);
        Frame(driver);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CanvasDamageTest,
    ::testing::Values(
        UnderChange{"MovedByAFraction",
                    [](UnderScene& s) {
                        auto* rect = s.under->gameObject()->GetComponent<RectTransform>();
                        // The move is relative, so it adds up over the steps: from (-20, 40) to
                        // (-12.5, 34.75), then (-5, 29.5), then (2.5, 24.25).
                        rect->SetAnchoredPosition(rect->anchoredPosition() + Vector2{7.5f, -5.25f});
                    }},
        UnderChange{"Recoloured",
                    [](UnderScene& s) {
                        // The counter is static so that it survives between calls. It makes k run
                        // 1, 2, 3, 0, and two calls in a row never give the same colour; the first
                        // gives (0.8, 0.6, 0.3, 0.8).
                        static int next = 0;
                        const float k = static_cast<float>(++next % 4);
                        s.under->SetColor({1.0f - 0.2f * k, 0.5f + 0.1f * k, 0.3f, 0.9f - 0.1f * k});
                    }},
        UnderChange{
            "SwitchedOnAndOff",
            [](UnderScene& s) { s.under->gameObject()->SetActive(!s.under->gameObject()->activeSelf()); }},
        UnderChange{"AddedUnderneath",
                    [](UnderScene& s) {
                        GameObject* go = GameObject::Create("Added", s.canvas->transform());
                        auto* rect = go->AddComponent<RectTransform>();
                        rect->SetSizeDelta({50, 40});
                        rect->SetAnchoredPosition({30, 20});
                        go->AddComponent<Image>()->SetSprite(Checker({20, 20, 20, 120}, {250, 20, 20, 255}));
                        // Index 1 is just above the background, so each new tile slides beneath
                        // the ones added earlier. It still changes the picture, because their
                        // squares of alpha 120 let it through.
                        go->transform()->SetSiblingIndex(1);
                    }},
        UnderChange{"TexturePixels",
                    [](UnderScene& s) {
                        auto texture = s.under->sprite()->texture();
                        std::vector<Color32> pixels = texture->GetPixels32();
                        // Rotates the three colour channels and keeps alpha: (230, 120, 40)
                        // becomes (40, 230, 120), then (120, 40, 230). A third turn restores the
                        // original, which still differs from the step before.
                        for (Color32& c : pixels) c = {c.b, c.r, c.g, c.a};
                        texture->SetPixels32(pixels);
                        texture->Apply();
                    }},
        UnderChange{"NewGlyphs",
                    [](UnderScene& s) {
                        // Characters not drawn before grow the font's texture while the
                        // canvas draws, after the batches that used its old pixels.
                        static const char* const kTexts[] = {"%&", "@#", "?!"};
                        static int next = 0;
                        // Three steps use the three texts once each, so every step brings in
                        // characters that the steps before did not use.
                        s.underLabel->SetText(kTexts[next++ % 3]);
                    }}),
    [](const ::testing::TestParamInfo<UnderChange>& info) { return std::string(info.param.name); });

// A canvas that lets what is below show through is never copied.
TEST(CanvasBackdropTest, ACanvasWithoutAnOpaqueBackdropIsDrawnEachFrame) {
    ScreenDriver driver(360, 640);
    RenderDevice* device = RenderSystem::device();
    ASSERT_NE(device, nullptr);
    Scene scene;
    // The background goes before the first frame, so no texture can have been filled while the
    // canvas was still opaque.
    DestroyImmediate(scene.canvas->transform()->Find("Background")->gameObject());
    std::uint64_t copies = device->layerCopies();
    // Three unchanged frames are enough to bring a copy when the background is there, as the first
    // test in this group of files' canvases shows.
    Frame(driver);
    Frame(driver);
    Frame(driver);
    EXPECT_EQ(device->layerCopies(), copies);
}

}  // namespace
