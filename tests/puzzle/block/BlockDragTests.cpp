// The pointer steps of a block: tap versus drag, following the finger, going back to the slot
// with or without a sound, the limit line, the lock, the popup test, a controller that is
// gone, and one drag through the headless input driver and the event system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupManager.h"
#include "presentation/pool/Pool.h"
#include "puzzle/view/ConstData.h"
#include "tests/puzzle/block/BlockTestSupport.h"
#include "tests/support/InputDriver.h"

namespace block_test {
namespace {

using Flow::MessageKey;
using Puzzle::View::ConstData;
using Strings = std::vector<std::string>;

using BlockDragTest = BlockTest;

// The distance from the press decides between tap and drag, and exactly 0.3 already counts as a
// drag. A tap leaves the block in its slot and turns it on release; a drag takes it out of the
// rotate area and rules the turn out.
TEST_F(BlockDragTest, APointerMovingLessThanTheThresholdIsATapAtItADrag) {
    struct Case {
        float move;
        float scale;  // the block's own x scale while dragged
        bool drag;
        float lift;
    };
    // The lift above the finger switches rather than following the scale: at 0.5 it is half a tile
    // height, at 0.51 already a full one.
    const Case cases[] = {{0.29f, 1.0f, false, 0},
                          {0.3f, 1.0f, true, ConstData::TILE_HEIGHT},
                          {40.0f, 0.5f, true, ConstData::TILE_HEIGHT * 0.5f},  // over the wastebasket
                          {40.0f, 0.51f, true, ConstData::TILE_HEIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        Block* block = MakeBlock({TYPE::NO2, TYPE::NO5}, true);
        const engine::Vector2 slot = Anchored(block);
        // From the screen's corner so that 0.3 is exactly the distance moved.
        const engine::Vector2 press{0, 0};
        const engine::Vector2 to{c.move, 0};
        Down(block, press);
        // Scaled between press and move, since the lift is worked out from the scale the block has
        // while it is dragged.
        block->transform()->SetLocalScale({c.scale, c.scale, 1});
        DragTo(block, to);
        EXPECT_EQ(!block->IsInRotateArea(), c.drag);
        EXPECT_EQ(block->CanRotate(), !c.drag);
        if (c.drag) {
            // Local point of the finger in the tray, raised to ride above it.
            EXPECT_NEAR(Anchored(block).x, to.x - 360, 1e-3);
            // Subtracting 360 and 640 turns a screen point into a tray point: a finger at (40, 0)
            // puts the block at x -320 and y -640 plus the lift.
            EXPECT_NEAR(Anchored(block).y, to.y - 640 + c.lift, 1e-3);
            EXPECT_EQ(controller->calls, Strings({"down", "before", "drag"}));
        } else {
            EXPECT_EQ(Anchored(block).x, slot.x);
            EXPECT_EQ(Anchored(block).y, slot.y);
            // The controller hears "before" even for a move too short to be a drag; only "drag"
            // depends on the threshold.
            EXPECT_EQ(controller->calls, Strings({"down", "before"}));
        }
        block->transform()->SetLocalScale(engine::Vector3::one());
        Up(block, to);
        screen.Seconds(0.3);
        // One quarter second or so is enough for a turn or slide to end, so the rotation is read
        // after 0.3 seconds.
        EXPECT_EQ(block->GetRotation(), c.drag ? 0 : 1);
        block->Abandon();
        controller->calls.clear();
        screen.Frame();
    }
}

// The controller answers the release first. With kFail the block does nothing more; with kSuccess
// it turns if it was tapped and can rotate, and otherwise slides back to its slot.
TEST_F(BlockDragTest, AReleaseTheControllerLeavesToTheBlockTurnsItOrSendsItBack) {
    struct Case {
        const char* name;
        bool canRotate;
        bool dragged;
        std::int32_t upAnswer;
        Strings sounds;  // on release
        bool turns;
        bool slides;
    };
    // The refusal sound belongs to a drag that is sent back. A fixed block that was merely tapped
    // also slides, but silently.
    const Case cases[] = {
        {"dragged back with a sound", true, true, kSuccess, {Block::kSoundCannot}, false, true},
        {"fixed block tapped goes back silently", false, false, kSuccess, {}, false, true},
        {"rotatable tapped turns", true, false, kSuccess, {Block::kSoundRotate}, true, false},
        {"taken by the controller", true, true, kFail, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->upAnswer = c.upAnswer;
        Block* block = MakeBlock({TYPE::NO3, TYPE::NO4}, c.canRotate);
        const engine::Vector2 slot = Anchored(block);
        const engine::Vector2 press = ScreenOf(slot);
        // Clears earlier sounds so that the next check sees those of the press alone; the same is
        // done again before the release.
        StopSounds();
        Down(block, press);
        EXPECT_EQ(Sounds(), Strings({Block::kSoundPick}));
        EXPECT_TRUE(block->Tiles()[0]->IsDropShadowActive());
        EXPECT_EQ(Anchored(block).y, slot.y);  // pressing never moves it
        const engine::Vector2 to{press.x + 150, press.y + 300};
        if (c.dragged) DragTo(block, to);
        // Dimmed on purpose, so that the full alpha checked below can only come from the block
        // restoring it on its way back.
        block->SetTilesAlpha(0.5f);
        StopSounds();
        Up(block, c.dragged ? to : press);
        EXPECT_EQ(Sounds(), c.sounds);
        // Read with no frame in between: the slide or the turn has to start within the release
        // itself.
        EXPECT_EQ(block->IsSnapping(), c.slides);
        EXPECT_EQ(block->IsRotating(), c.turns);
        if (c.slides) {
            EXPECT_FALSE(block->Tiles()[0]->IsDropShadowActive());
            EXPECT_FLOAT_EQ(block->Tiles()[0]->tileImg->color().a, 1.0f);
            // Still sliding after 0.1 seconds and finished by 0.25, which brackets the duration
            // without fixing an exact value.
            screen.Seconds(0.1);
            EXPECT_TRUE(block->IsSnapping());
            screen.Seconds(0.15);
            EXPECT_FALSE(block->IsSnapping());
            EXPECT_NEAR(Anchored(block).x, slot.x, 1e-3);
            EXPECT_NEAR(Anchored(block).y, slot.y, 1e-3);
            EXPECT_TRUE(block->IsInRotateArea());
            // The indicator of a rotatable block grows back only after the slide has ended, so it
            // needs this further wait.
            if (c.canRotate) {
                screen.Seconds(0.15);
                EXPECT_NEAR(block->Indicator->localScale().x, ConstData::TILE_SPRITE_SCALE, 1e-4);
            }
        }
        if (c.upAnswer == kFail) {
            EXPECT_NEAR(Anchored(block).y, to.y - 640 + ConstData::TILE_HEIGHT, 1e-3);  // left where it was
        }
        screen.Seconds(0.3);
        EXPECT_EQ(block->GetRotation(), c.turns ? 1 : 0);
        // A turn sends its message once, and a slide or a taken block sends none. The keys are
        // cleared afterwards so each row counts its own.
        EXPECT_EQ(port->Count(MessageKey::OnClickRotate), c.turns ? 1 : 0);
        port->keys.clear();
        block->Abandon();
        screen.Frame();
    }
}

// The slide owns the position until it ends. A press is accepted meanwhile and remembered, but
// moves and releases neither shift the block nor reach the controller.
TEST_F(BlockDragTest, WhileSlidingBackDragsAndReleasesAreIgnoredButAPressIsTaken) {
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
    const engine::Vector2 slot = Anchored(block);
    const engine::Vector2 press = ScreenOf(slot);
    Down(block, press);
    DragTo(block, {press.x + 200, press.y + 200});
    Up(block, {press.x + 200, press.y + 200});
    ASSERT_TRUE(block->IsSnapping());
    screen.Frame();
    controller->calls.clear();
    StopSounds();

    Down(block, press);
    EXPECT_EQ(Sounds(), Strings({Block::kSoundPick}));
    // No frame runs between here and the comparison, so a change in x could come only from the
    // drag and not from the slide.
    const engine::Vector2 during = Anchored(block);
    DragTo(block, {press.x + 100, press.y});
    Up(block, {press.x + 100, press.y});
    // Not even "before" or "up" is reported while sliding.
    EXPECT_EQ(controller->calls, Strings({"down"}));
    EXPECT_EQ(Anchored(block).x, during.x);
    screen.Seconds(0.3);
    EXPECT_NEAR(Anchored(block).x, slot.x, 1e-3);
    // After the slide the same finger drags again.
    DragTo(block, {press.x + 100, press.y});
    // The release during the slide was ignored, so the press made then still holds and no new one
    // is needed. The press was at the slot, hence slot.x + 100.
    EXPECT_NEAR(Anchored(block).x, slot.x + 100, 1e-3);
}

TEST_F(BlockDragTest, TheLimitTestUsesTheTileHeightBelowTheLowestTile) {
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true, {0, 0});
    // Turned so that the tiles are not level; otherwise testing any tile instead of the lowest
    // would pass too.
    block->GetRotateSavedZ60(ROTATION::A60);  // tiles at different heights
    float lowest = 1e9f;
    for (const auto& tile : block->Tiles()) lowest = std::min(lowest, tile->transform()->position().y);
    const float edge = lowest - Block::TILE_HEIGHT;
    struct Case {
        float limitY;
        float offset;
        bool under;
    };
    // The block is under when limitY + offset lies above the edge. With offset 0.5, a limit at
    // edge - 0.49 ends 0.01 above it and one at edge - 0.51 ends 0.01 below. Equality is left out,
    // being at the mercy of float rounding.
    const Case cases[] = {{edge + 0.01f, 0, true},
                          {edge - 0.01f, 0, false},
                          {edge - 0.49f, 0.5f, true},
                          {edge - 0.51f, 0.5f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(block->IsUnder({0, c.limitY, 0}, c.offset), c.under) << c.limitY << " " << c.offset;
    }
    block->Abandon();
    auto* empty = TivraModule::Pool::GetItem<Block>("Block", tray);
    // Without tiles there is no lowest one, so the answer is false even for an enormous limit.
    EXPECT_FALSE(empty->IsUnder({0, 1e9f, 0}, 0));
}

// The lock is judged at the press. A gesture that began locked stays dead for the block even if
// the lock is lifted before the finger moves.
TEST_F(BlockDragTest, APressWhileLockedAndTheRestOfThatGestureDoNothing) {
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
    block->isLock = true;
    const engine::Vector2 slot = Anchored(block);
    const engine::Vector2 press = ScreenOf(slot);
    StopSounds();
    Down(block, press);
    block->isLock = false;  // the entry slide ends mid-gesture
    DragTo(block, {press.x + 50, press.y + 50});
    Up(block, {press.x + 50, press.y + 50});
    // The controller still hears "before" and "up" for such a gesture, but no "down" or "drag", so
    // it can't rely on these calls coming in pairs.
    EXPECT_EQ(controller->calls, Strings({"before", "up"}));
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(Anchored(block).x, slot.x);
    EXPECT_TRUE(block->IsInRotateArea());
    EXPECT_FALSE(block->Tiles()[0]->IsDropShadowActive());
    screen.Seconds(0.3);
    // The release must not be taken for a tap either, which would have turned the block by now.
    EXPECT_EQ(block->GetRotation(), 0);
}

TEST_F(BlockDragTest, OnlyATutorialPopupOnTopLetsInputThrough) {
    struct Case {
        const char* popup;
        bool through;
    };
    const Case cases[] = {{"ResumePopup", false}, {"TutorialPopup", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        // A minimal popup registered under the tested name, since that name is what separates the
        // two rows.
        engine::TemplateRegistry::RegisterTemplate(c.popup, std::string(R"({"name": ")") + c.popup +
                                                                R"(", "transform": {"type": "RectTransform"},
                 "components": [{"type": "Canvas"}, {"type": "CanvasPopupHandler"}]})");
        Navlor::PopupManager::Show(c.popup);
        // The popup appears some frames after Show. The assert stops the test if it never does, as
        // the blocked row would then be checking an unblocked block.
        ASSERT_TRUE(screen.pump().Until([] { return Navlor::PopupManager::CurrentPopup() != nullptr; }, 120));
        Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
        const engine::Vector2 press = ScreenOf(Anchored(block));
        StopSounds();
        Down(block, press);
        DragTo(block, {press.x + 80, press.y});
        Up(block, {press.x + 80, press.y});
        if (c.through) {
            // With the tutorial popup on top the whole gesture runs as usual, including the slide
            // back with its sound; with the other one not a single call reaches the controller.
            EXPECT_EQ(controller->calls, Strings({"down", "before", "drag", "up"}));
            EXPECT_EQ(Sounds(), Strings({Block::kSoundPick, Block::kSoundCannot}));
        } else {
            EXPECT_TRUE(controller->calls.empty());
            EXPECT_TRUE(Sounds().empty());
            EXPECT_FALSE(block->IsSnapping());
        }
        // The old popup has to be gone before the next row, or the wait for a current popup would
        // be met by the wrong one.
        Navlor::PopupManager::CloseAllImmediate();
        screen.Seconds(0.5);
        block->Abandon();
        controller->calls.clear();
    }
}

TEST_F(BlockDragTest, AControllerThatIsGoneLeavesEveryStepHarmless) {
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
    const engine::Vector2 slot = Anchored(block);
    const engine::Vector2 press = ScreenOf(slot);
    Down(block, press);
    // Destroyed at once and in mid-gesture, so the following steps meet a press that was accepted
    // while the controller still existed.
    engine::DestroyImmediate(controller->gameObject());
    // The fixture's own pointer would dangle after the destruction. The block looks its controller
    // up separately and must also report null.
    controller = nullptr;
    EXPECT_EQ(block->GameManager(), nullptr);
    StopSounds();
    DragTo(block, {press.x + 90, press.y + 90});
    Up(block, {press.x + 90, press.y + 90});
    // A second release with no press before it, followed by a new press: both must pass without a
    // sound, a move or a slide.
    block->OnPointerUp();
    Down(block, press);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(Anchored(block).x, slot.x);
    EXPECT_TRUE(block->IsInRotateArea());
    EXPECT_FALSE(block->IsSnapping());
}

// The other tests call the pointer steps on the block directly; here the input has to find the
// block under the finger, so the press starts at its slot.
TEST_F(BlockDragTest, ADragThroughTheEventSystemFromTheTraySlotToAPoint) {
    testing_support::InputDriver input(screen.pump());
    Block* block = MakeBlock({TYPE::NO5, TYPE::NO6}, true, {-200, -450});
    screen.Frame();
    const engine::Vector2 from = ScreenOf({-200, -450});
    const engine::Vector2 to{500, 700};
    StopSounds();
    input.Down(from);
    EXPECT_EQ(Sounds(), Strings({Block::kSoundPick}));
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        // Runs from 1/6 to 1, so the last move lands exactly on the target and the final position
        // can be compared with it.
        float t = static_cast<float>(i) / steps;
        input.Move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    // Calling back() on an empty vector is undefined, so the test has to stop here if no drag
    // arrived.
    ASSERT_FALSE(controller->dragPositions.empty());
    // The block rode one tile above the finger all along and saw the finger's point.
    EXPECT_NEAR(controller->dragPositions.back().x, to.x - 360, 1e-2);
    // The target (500, 700) is (140, 60) in the tray, and the block sits one tile height above
    // that.
    EXPECT_NEAR(controller->dragPositions.back().y, to.y - 640 + ConstData::TILE_HEIGHT, 1e-2);
    // The pointer is passed on as the raw screen point, x 500, while the drag position above is in
    // tray coordinates.
    EXPECT_NEAR(controller->dragPointers.back().x, to.x, 1e-3);
    EXPECT_EQ(controller->calls.front(), "down");
    // Each of the six moves gives one drag call: the first is already past the threshold and none
    // are merged.
    EXPECT_EQ(std::count(controller->calls.begin(), controller->calls.end(), "drag"), steps);
    StopSounds();
    input.Up(to);
    EXPECT_EQ(controller->calls.back(), "up");
    EXPECT_EQ(Sounds(), Strings({Block::kSoundCannot}));
    screen.Seconds(0.3);
    EXPECT_NEAR(Anchored(block).x, -200, 1e-3);
    EXPECT_NEAR(Anchored(block).y, -450, 1e-3);
    // A drag that ends back in the slot must not count as a tap, so the rotation is unchanged.
    EXPECT_EQ(block->GetRotation(), 0);
}

}  // namespace
}  // namespace block_test
