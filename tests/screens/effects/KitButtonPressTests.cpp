// The kit's buttons carry the press feedback: pressed through the input driver they grow,
// released they go back, and a disabled one stays as it is.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "presentation/effects/ButtonScaleUp.h"
#include "screens/kit/ScreenKit.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds a sheet holding the five kit buttons, presses them through the input driver and reads
// their scale. The constructor sets the asset roots and registers the widgets and the kit, which
// Build needs before it can instantiate the sheet. After that the test finds a button by name,
// takes its screen point, sends Down or Up there and lets frames pass for the scale to settle. The
// destructor takes the sheet down while the asset roots are still set, then clears them.
class KitButtonPressTest : public ::testing::Test {
  protected:
    KitButtonPressTest() {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::Resources::SetBuiltRoot(TIVRA_GENERATED_ASSETS_DIR);
        engine::WidgetsModule::Install();
        Screens::Kit::ScreenKit::Register();
        input_.UseMouse(true);
    }
    ~KitButtonPressTest() override {
        if (root_ != nullptr) engine::DestroyImmediate(root_);
        engine::Resources::SetBuiltRoot({});
        engine::Resources::SetRoot({});
    }
    void Build() {
        // The buttons stand in one centred column at heights 400, 220, 40, -140 and -320, so their
        // press points lie apart and all fall within the 1280-unit sheet.
        Json children = Json::array();
        const char* kinds[] = {"KitPrimaryButton", "KitSecondaryButton", "KitGoldButton", "KitIconButton",
                               "KitCloseButton"};
        float y = 400;
        for (const char* kind : kinds) {
            children.push_back(
                {{"include", kind},
                 {"name", kind},
                 {"transform",
                  {{"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"anchoredPosition", {0, y}}}}});
            y -= 180;
        }
        // The 720 x 1280 reference is exactly twice the 360 x 640 test screen on both axes, so the
        // sheet scales by one half without distortion. The raycaster is there so that pointer
        // input can hit the buttons.
        Json sheet = {{"name", "Buttons"},
                      {"transform", {{"type", "RectTransform"}}},
                      {"components",
                       {{{"type", "Canvas"}, {"properties", {{"renderMode", "ScreenSpaceOverlay"}}}},
                        {{"type", "CanvasScaler"},
                         {"properties",
                          {{"uiScaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {720, 1280}}}}},
                        {{"type", "GraphicRaycaster"}}}},
                      {"children", children}};
        engine::TemplateRegistry::RegisterTemplate("EffectsButtons", sheet.dump());
        root_ = engine::Instantiate("EffectsButtons");
        ASSERT_NE(root_, nullptr);
        // A frame passes so that the layout has run before a test asks for screen points.
        screen_.Frame();
    }
    engine::GameObject* Node(const char* kind) {
        return Screens::Kit::ScreenKit::FindDescendant(root_, kind);
    }
    // Reads the scale and not the rect's width, so 1.0 is rest whatever the button's size. The
    // node must exist.
    float Width(const char* kind) { return Node(kind)->transform()->localScale().x; }

    // Small: the test renders every frame.
    testing_support::ScreenDriver screen_{360, 640};
    // Declared after screen_ because it is built from that driver's pump; members are initialised
    // in declaration order.
    testing_support::InputDriver input_{screen_.pump()};
    engine::GameObject* root_ = nullptr;
};

TEST_F(KitButtonPressTest, EveryKitButtonGrowsWhilePressedUnlessDisabled) {
    Build();
    for (const char* kind :
         {"KitPrimaryButton", "KitSecondaryButton", "KitGoldButton", "KitIconButton", "KitCloseButton"}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(Node(kind), nullptr);
        EXPECT_NE(Node(kind)->GetComponent<Screens::ButtonScaleUp>(), nullptr);
        engine::Vector2 point;
        ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(Node(kind), point));
        input_.Down(point);
        screen_.Frames(10);
        // Ten frames are enough for the growth to finish: one tenth on top of the resting 1.0.
        EXPECT_NEAR(Width(kind), 1.1f, 1e-3f);
        input_.Up(point);
        // The button is back at rest before the next one is pressed.
        screen_.Frames(10);
        EXPECT_NEAR(Width(kind), 1.0f, 1e-3f);
    }
    // Disabled, it keeps its scale (the kit's sprites are drawn once per process: one test).
    Node("KitPrimaryButton")->GetComponent<engine::Button>()->SetInteractable(false);
    engine::Vector2 point;
    ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(Node("KitPrimaryButton"), point));
    input_.Down(point);
    screen_.Frames(10);
    // The tolerance is far tighter than above: the scale must not have moved at all, not merely
    // have come close again.
    EXPECT_NEAR(Width("KitPrimaryButton"), 1.0f, 1e-6f);
    // The pointer is let go so that the fixture does not end with a press still held.
    input_.Up(point);
    screen_.Frames(2);
}

}  // namespace
