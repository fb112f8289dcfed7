// Immediate-mode labels on an offscreen frame: a label's background texture fills its
// rect tinted by GUI.color, lower depths draw on top, styles come by name, and GUI calls
// outside OnGUI are refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GUI;
using engine::GUIStyle;
using engine::Rect;

// Each GUI test hands a lambda to a hook component, pumps a frame and reads pixels back from a 64
// by 48 offscreen target. The hook runs the lambda inside OnGUI, where GUI calls are allowed, and
// the white camera background makes tint and ink easy to measure. Lambdas often capture local
// styles by reference, so frames must be pumped while those locals are alive.
class OnGUIHook : public engine::Behaviour {
  public:
    std::function<void()> draw;

  protected:
    void OnGUI() override {
        // Calling an empty std::function throws, so a hook with no draw set does nothing.
        if (draw) draw();
    }
};

std::shared_ptr<engine::Texture2D> Solid(int size, Color color) {
    auto t = std::make_shared<engine::Texture2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, color);
    t->Apply();
    return t;
}

GUIStyle StyleWith(const char* name, Color color) {
    GUIStyle style(name);
    style.normal.background = Solid(32, color);
    return style;
}

class GUITest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs with a null hook or
    // without a device.
    void SetUp() override {
        ASSERT_TRUE(engine::RenderSystem::OpenOffscreen(64, 48));
        auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        camera->SetBackgroundColor(Color::white());
        hook = engine::GameObject::Create("Hud")->AddComponent<OnGUIHook>();
    }
    void TearDown() override {
        engine::RenderSystem::Close();
        // The skin is shared by the whole process; without the reset, a style such as "fader"
        // would reach later tests.
        engine::GUISkin::current().Reset();
    }

    // GUI pixels count from the top; the frame's rows from the bottom.
    Color32 GuiPixel(int x, int y) {
        std::vector<Color32> out;
        // GUI row 0 becomes frame row 47, and GUI row 47 becomes frame row 0.
        EXPECT_TRUE(engine::RenderSystem::device()->ReadPixels({x, 48 - 1 - y, 1, 1}, out));
        // EXPECT does not stop the test, so a failed read must not index an empty vector.
        return out.empty() ? Color32{} : out[0];
    }

    testing_support::FramePump pump;
    OnGUIHook* hook = nullptr;
};

TEST_F(GUITest, AScreenDimmingLabelTintsTheWholeFrame) {
    const GUIStyle background = StyleWith("dim", Color::black());
    hook->draw = [&] {
        GUI::SetColor({0, 0, 0, 0.3f});
        GUI::SetDepth(-1000);
        // The rect starts at -10 and is 74 by 58, so it ends exactly at 64 and 48 and covers the
        // far corner too.
        GUI::Label(Rect{-10, -10, 64 + 10, 48 + 10}, "", background);
    };
    pump.Frame();
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}}) {
        const Color32 p = GuiPixel(x, y);
        // Black at 0.3 alpha over white leaves 255 x 0.7 = 178.5.
        EXPECT_NEAR(p.r, 179, 2) << x << "," << y;  // 70 % of white left
        EXPECT_EQ(p.r, p.b);
    }
    hook->draw = nullptr;  // immediate mode: gone once nobody draws it
    pump.Frame();
    EXPECT_EQ(GuiPixel(30, 20), (Color32{255, 255, 255, 255}));
}

TEST_F(GUITest, ALowerDepthDrawsOnTopAndRectsCountFromTheTopLeft) {
    const GUIStyle red = StyleWith("red", Color::red());
    const GUIStyle blue = StyleWith("blue", Color::blue());
    // Blue is issued first on purpose: if call order decided, red would cover the overlap at (15,
    // 5).
    hook->draw = [&] {
        GUI::SetDepth(-1);
        GUI::Label(Rect{10, 0, 20, 10}, "", blue);
        GUI::SetDepth(0);
        GUI::Label(Rect{0, 0, 20, 20}, "", red);
    };
    pump.Frame();
    EXPECT_EQ(GuiPixel(15, 5), (Color32{0, 0, 255, 255}));      // both: blue's depth wins
    EXPECT_EQ(GuiPixel(5, 15), (Color32{255, 0, 0, 255}));      // red only
    EXPECT_EQ(GuiPixel(5, 30), (Color32{255, 255, 255, 255}));  // below both
    auto elements = GUI::Elements();
    ASSERT_EQ(elements.size(), 2u);
    // Elements are listed back to front, so red at depth 0 comes first although it was issued
    // second.
    EXPECT_EQ(elements[0].depth, 0);
}

TEST_F(GUITest, StylesComeByNameFromTheSkin) {
    engine::GUISkin::current().AddStyle(StyleWith("fader", Color::green()));
    testing_support::CapturingConsole console;
    hook->draw = [] {
        GUI::Label(Rect{0, 0, 64, 24}, "", "fader");
        GUI::Label(Rect{0, 24, 64, 24}, "", "nosuchstyle");  // drawn as "none": nothing behind
    };
    pump.Frame();
    EXPECT_EQ(GuiPixel(10, 10), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(GuiPixel(10, 40), (Color32{255, 255, 255, 255}));
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "nosuchstyle"));
    EXPECT_NE(engine::GUISkin::current().FindStyle("box"), nullptr);
    EXPECT_NE(engine::GUISkin::current().FindStyle("label"), nullptr);
}

TEST_F(GUITest, LabelTextIsDrawnInTheTextColourInsideItsRect) {
    GUIStyle style("caption");
    style.normal.textColor = Color::red();
    style.fontSize = 16;
    // Twelve capitals at size 16 are far wider than 30 pixels, so the text has to be held inside
    // the rect.
    hook->draw = [&] { GUI::Label(Rect{4, 4, 30, 20}, "HHHHHHHHHHHH", style); };
    pump.Frame();
    int red = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Color32 p = GuiPixel(x, y);
            if (p == Color32{255, 255, 255, 255}) continue;
            const bool inside = x >= 4 && x < 34 && y >= 4 && y < 24;
            EXPECT_TRUE(inside) << "ink at " << x << "," << y;
            // Red ink on white leaves the red channel at 255 even on smoothed edges; only green
            // and blue drop. Green below 128 therefore marks a pixel more than half covered.
            EXPECT_EQ(p.r, 255);
            red += p.g < 128 ? 1 : 0;
        }
    }
    // A blank frame would pass the loop above, so some solid ink is required.
    EXPECT_GT(red, 20);
}

TEST_F(GUITest, GUIStateResetsEachFrameAndCallsOutsideOnGUIAreRefused) {
    hook->draw = [] {
        EXPECT_EQ(GUI::color(), Color::white());
        EXPECT_EQ(GUI::depth(), 0);
        GUI::SetColor(Color::red());
        GUI::SetDepth(5);
    };
    // The second frame is the real check: it must see white and depth 0 although the first left
    // red and 5.
    pump.Frames(2);

    testing_support::CapturingConsole console;
    GUI::Label(Rect{0, 0, 10, 10}, "outside");
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "OnGUI"));
}

}  // namespace
