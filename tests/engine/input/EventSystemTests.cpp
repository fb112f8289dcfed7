// Pointer events through the raycasters: who receives a tap, what blocks it, drags, and
// world colliders in front of a camera canvas.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/Physics.h"
#include "engine/input/PhysicsRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/widgets/Button.h"
#include "tests/engine/input/PointerTestSupport.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using pointer_test::DragRecorder;
using pointer_test::MakeCanvas;
using pointer_test::MakeImage;
using pointer_test::Recorder;
using testing_support::FramePump;
using testing_support::InputDriver;

namespace {

// These tests build canvases and colliders, drive a simulated finger through the input driver, and
// compare what the recorder components logged. A log entry holds the event, the finger id and the
// position, so an exact list pins down both the order and the receiver. Clicks on buttons are
// counted by callbacks that capture locals by reference. The last test leaves pointers aside and
// casts rays straight at the colliders.
class PointerEvents : public ::testing::Test {
  protected:
    FramePump pump;
    // Members are built in declaration order, so pump must stay above input, which takes it in its
    // initializer.
    InputDriver input{pump};
};

TEST_F(PointerEvents, OnlyTheTopmostTargetReceivesATap) {
    GameObject* canvas = MakeCanvas("Canvas");
    // Positions are centres: Back spans x 200 to 400 and Front 250 to 450, so x 340 hits both and
    // x 220 hits Back alone.
    auto* back = MakeImage("Back", canvas, {300, 600}, {200, 200})->gameObject()->AddComponent<Recorder>();
    auto* front = MakeImage("Front", canvas, {350, 600}, {200, 200})->gameObject()->AddComponent<Recorder>();

    input.SetFingerId(2);
    input.TapAt({340, 610});

    // The exit after the click shows that a lifted finger also stops hovering.
    EXPECT_EQ(front->log, (std::vector<std::string>{"enter 2 340,610", "down 2 340,610", "up 2 340,610",
                                                    "click 2 340,610", "exit 2 340,610"}));
    EXPECT_TRUE(back->log.empty());
    // Names come topmost first, and blocked targets are still listed.
    EXPECT_EQ(EventSystem::NamesUnderPoint({340, 610}), (std::vector<std::string>{"Front", "Back"}));
    EXPECT_EQ(EventSystem::NamesUnderPoint({220, 610}), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(EventSystem::NamesUnderPoint({10, 10}).empty());
}

TEST_F(PointerEvents, AClearCurtainOnTopBlocksUntilItStopsTakingHits) {
    GameObject* screen = MakeCanvas("Screen");
    auto* button = MakeImage("OK", screen, {360, 640}, {200, 100})->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    GameObject* lock = MakeCanvas("Lock", 100);
    // A fully transparent image still takes hits; what counts is its raycast target flag, not its
    // alpha.
    Image* curtain = MakeImage("Curtain", lock, {360, 640}, {720, 1280}, Color::clear());

    // A true result from Tap does not mean the button was clicked: the curtain took this one.
    ASSERT_TRUE(input.Tap("Screen/OK"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(EventSystem::NamesUnderPoint({360, 640}).front(), "Curtain");

    curtain->SetRaycastTarget(false);
    input.Tap("Screen/OK");
    EXPECT_EQ(clicks, 1);

    // Each way of letting taps through is undone before the next is tried, so every extra click
    // has a single cause.
    curtain->SetRaycastTarget(true);
    lock->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    input.Tap("Screen/OK");
    EXPECT_EQ(clicks, 2);

    lock->GetComponent<GraphicRaycaster>()->SetEnabled(true);
    // The third way leaves both the image and the raycaster on and lets the canvas group alone
    // give up the hits.
    lock->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    input.Tap("Screen/OK");
    EXPECT_EQ(clicks, 3);
}

TEST_F(PointerEvents, ADragDeliversBeginDragAndEndWithPositionsAndPointerId) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* target =
        MakeImage("Block", canvas, {360, 640}, {100, 100})->gameObject()->AddComponent<DragRecorder>();

    input.SetFingerId(7);
    // Four steps of (25, -10) give 385,630, then 410,620, 435,610 and 460,600.
    input.DragAt({360, 640}, {460, 600}, 4);

    // The first step already passes the drag threshold, so begin and the first drag share a
    // position. The block ends at x 410, so exit comes at 435, yet drags keep reaching the block
    // that took the drag. Up comes before end, and no click follows.
    EXPECT_EQ(target->log,
              (std::vector<std::string>{
                  "enter 7 360,640", "down 7 360,640", "begin 7 385,630", "drag 7 385,630",
                  "drag 7 410,620",  // on the rectangle's edge: still inside
                  "exit 7 435,610", "drag 7 435,610", "drag 7 460,600", "up 7 460,600", "end 7 460,600"}));
    const PointerEventData* none = EventSystem::PointerData(7);
    EXPECT_EQ(none, nullptr);  // a lifted finger is forgotten
}

TEST_F(PointerEvents, MovesBelowTheDragThresholdStillClick) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* target =
        MakeImage("Block", canvas, {360, 640}, {100, 100})->gameObject()->AddComponent<DragRecorder>();
    input.DragAt({360, 640}, {365, 640}, 2);
    // The finger moves 5 pixels in all. No begin or drag is logged, and the click carries the
    // release position, not the press position.
    EXPECT_EQ(target->log, (std::vector<std::string>{"enter 0 360,640", "down 0 360,640", "up 0 365,640",
                                                     "click 0 365,640", "exit 0 365,640"}));
}

TEST_F(PointerEvents, ADragTakenByAParentReleasesTheChildWithoutAClick) {
    GameObject* canvas = MakeCanvas("Canvas");
    Image* list = MakeImage("List", canvas, {360, 640}, {400, 400});
    auto* drag = list->gameObject()->AddComponent<DragRecorder>();
    // The item has a Button but no drag recorder of its own, so the drag goes to the list above it
    // in the hierarchy.
    auto* button =
        MakeImage("Item", list->gameObject(), {360, 640}, {100, 100})->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    input.DragAt({360, 640}, {360, 700}, 3);

    EXPECT_EQ(clicks, 0);
    // The button must also drop its pressed state, or it would stay down after the list took the
    // finger.
    EXPECT_FALSE(button->isPointerDown());
    // Finding the end event on the list shows that the parent received the drag to its last point.
    EXPECT_NE(std::find(drag->log.begin(), drag->log.end(), "end 0 360,700"), drag->log.end());
}

struct DeadButtonCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*disable)(Button&);
};

TEST_F(PointerEvents, TapsOnInactiveOrNonInteractableButtonsDoNothing) {
    const DeadButtonCase cases[] = {
        {"inactive", [](Button& b) { b.gameObject()->SetActive(false); }},
        {"disabled component", [](Button& b) { b.SetEnabled(false); }},
        {"not interactable", [](Button& b) { b.SetInteractable(false); }},
        {"group not interactable",
         [](Button& b) { b.gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* canvas = MakeCanvas("Canvas");
        auto* button = MakeImage("B", canvas, {360, 640}, {200, 100})->gameObject()->AddComponent<Button>();
        int clicks = 0;
        button->onClick.Add([&] { ++clicks; });
        input.TapAt({360, 640});
        // The first tap proves the button is reachable, so a missing second click can be put down
        // to the disabling step.
        ASSERT_EQ(clicks, 1);  // alive, it works
        c.disable(*button);
        input.TapAt({360, 640});
        EXPECT_EQ(clicks, 1);
        // The callback refers to this round's clicks, and the next round builds its button in the
        // same place, so the old canvas must go now rather than later.
        DestroyImmediate(canvas);
    }
}

TEST_F(PointerEvents, ABoxColliderInFrontOfTheCameraBlocksItsCanvas) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -10});
    auto* camera = camGo->AddComponent<Camera>();
    camGo->AddComponent<PhysicsRaycaster>();

    GameObject* canvasGo = MakeCanvas("Game");
    auto* canvas = canvasGo->GetComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    Canvas::ForceUpdateCanvases();
    GameObject* board = GameObject::Create("Board", canvasGo->transform());
    auto* rt = board->AddComponent<RectTransform>();
    // Anchors from 0 to 1 with no size delta stretch the board over the whole canvas, so the
    // centre tap is sure to be over it.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    board->AddComponent<Image>();
    auto* boardLog = board->AddComponent<Recorder>();

    GameObject* blocker = GameObject::Create("IndicatorCollider");
    // One unit along the camera's forward direction, and 100 by 100 wide, puts the box across the
    // middle of the view.
    blocker->transform()->SetPosition(camGo->transform()->position() + camGo->transform()->forward());
    blocker->AddComponent<BoxCollider>()->SetSize({100, 100, 0.1f});
    auto* blockerLog = blocker->AddComponent<Recorder>();

    input.TapAt({360, 640});
    EXPECT_TRUE(boardLog->log.empty());
    // Five entries make a full tap: enter, down, up, click and exit.
    EXPECT_EQ(blockerLog->log.size(), 5u);
    EXPECT_EQ(EventSystem::NamesUnderPoint({360, 640}),
              (std::vector<std::string>{"IndicatorCollider", "Board"}));

    // With the collider off, the same tap gives the board those five events, so the box was what
    // blocked it.
    blocker->GetComponent<BoxCollider>()->SetEnabled(false);
    input.TapAt({360, 640});
    EXPECT_EQ(boardLog->log.size(), 5u);
}

TEST(Physics, RaycastHitsBoxesNearestFirstOnTheMaskedLayers) {
    FramePump pump;
    GameObject* near = GameObject::Create("Near");
    near->transform()->SetPosition({0, 0, 5});
    near->AddComponent<BoxCollider>();
    GameObject* far = GameObject::Create("Far");
    far->transform()->SetPosition({0, 0, 10});
    far->transform()->SetLocalScale({2, 2, 2});
    far->AddComponent<BoxCollider>();
    far->SetLayer(3);

    Ray ray{{0, 0, 0}, {0, 0, 1}};
    auto hits = Physics::RaycastAll(ray);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject(), near);
    // A unit box centred at z 5 has its near face at 4.5.
    EXPECT_FLOAT_EQ(hits[0].distance, 4.5f);
    EXPECT_FLOAT_EQ(hits[1].distance, 9.0f);  // scaled box: half size 1
    // The normal points back towards the ray's origin.
    EXPECT_FLOAT_EQ(hits[0].normal.z, -1.0f);

    RaycastHit hit;
    // The mask holds layer 3 alone, so the nearer box is passed over.
    EXPECT_TRUE(Physics::Raycast(ray, hit, 100, LayerMask{1u << 3}));
    EXPECT_EQ(hit.collider->gameObject(), far);
    // A reach of 4 stops short of the first face at 4.5.
    EXPECT_FALSE(Physics::Raycast(ray, hit, 4.0f));
    // At x 3 the ray misses both boxes, whose sides reach 0.5 and 1.
    EXPECT_FALSE(Physics::Raycast({{3, 0, 0}, {0, 0, 1}}, hit));
}

}  // namespace
