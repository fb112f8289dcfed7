// Building a block from the pool, its rotations set at once and by a tap, its tiles and the
// small pointer forwarder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "presentation/pool/Pool.h"
#include "puzzle/block/BlockInputManager.h"
#include "puzzle/view/ConstData.h"
#include "tests/puzzle/block/BlockTestSupport.h"

namespace block_test {
namespace {

using Flow::MessageKey;
using Puzzle::View::ConstData;

// Angles compared on the circle: 300 and -60 are the same turn.
float Wrap360(float degrees) {
    // The remainder keeps the sign of its input, so -60 stays -60 and needs the extra 360 to
    // become 300.
    float z = std::fmod(degrees, 360.0f);
    return z < 0 ? z + 360.0f : z;
}
void ExpectAngle(float actual, float expected, const std::string& what) {
    // Measures the shorter way round the circle. For 359.995 against 0, d is 359.995, but 360 - d
    // is 0.005 and passes.
    float d = std::fabs(Wrap360(actual) - Wrap360(expected));
    EXPECT_LT(std::min(d, 360.0f - d), 0.01f) << what << ": " << actual << " vs " << expected;
}

using BlockBuildTest = BlockTest;

TEST_F(BlockBuildTest, OneAndTwoTileBlocksSitAroundTheCentreInTheirSlot) {
    struct Case {
        std::vector<TYPE> types;
        bool canRotate;
        std::vector<float> xs;
    };
    // A single tile sits on the centre. Two tiles sit 69.5 to either side of it, 139 apart.
    const Case cases[] = {{{TYPE::NO3}, false, {0.0f}}, {{TYPE::NO2, TYPE::S}, true, {-69.5f, 69.5f}}};
    for (const Case& c : cases) {
        Block* block = MakeBlock(c.types, c.canRotate, {120, -430});
        ASSERT_NE(block, nullptr);
        SCOPED_TRACE(c.types.size());
        // The last x is also the expected offset: 0 for one tile, 69.5 for two.
        EXPECT_FLOAT_EQ(block->Offset(), c.xs.back());
        ASSERT_EQ(block->Tiles().size(), c.xs.size());
        EXPECT_EQ(block->TileTypes(), c.types);
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            BlockTile* tile = block->Tiles()[i].Get();
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->transform()->parent(), block->transform());
            EXPECT_FLOAT_EQ(tile->transform()->localPosition().x, c.xs[i]);
            EXPECT_FALSE(tile->IsDropShadowActive());
            EXPECT_TRUE(tile->tileImg->gameObject()->activeSelf());
        }
        EXPECT_EQ(block->GetRotation(), 0);
        EXPECT_EQ(block->CanRotate(), c.canRotate);
        EXPECT_TRUE(block->IsInRotateArea());
        EXPECT_EQ(block->Indicator->gameObject()->activeSelf(), c.canRotate);
        EXPECT_FLOAT_EQ(block->BlockOriginPos().x, 120);
        EXPECT_FLOAT_EQ(block->BlockOriginPos().y, -430);
        // Known from the start, not only after the first trip back to the slot.
        EXPECT_FLOAT_EQ(block->TileSize(), Block::TILE_HEIGHT);
        const Puzzle::OfferedBlock offered = block->ToOfferedBlock();
        // MakeBlock builds each block with id 7.
        EXPECT_EQ(offered.Id, 7);
        EXPECT_EQ(offered.tiles, c.types);
        EXPECT_EQ(offered.canRotateMultiBlock, c.canRotate);
    }
    // The two-tile block's digit shows; a seven has its own look and no digits.
    Block* block = MakeBlock({TYPE::NO2, TYPE::S}, true);
    EXPECT_EQ(block->Tiles()[0]->numberText->text(), "2");
    EXPECT_EQ(block->Tiles()[1]->numberText->text(), "");
    EXPECT_TRUE(block->Tiles()[1]->tile7->activeSelf());
    // The packaged templates bind every reference and name only sprites that exist.
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u) << console.Messages().size();
    EXPECT_NE(block->Tiles()[0]->dropShadowImg.Get(), nullptr);
    EXPECT_NE(block->Tiles()[0]->tileImg->sprite(), nullptr);
}

// A block takes one or two tiles, so the empty list and the list of three are the nearest counts
// outside that range. Both calls must fail without leaving a tile attached.
TEST_F(BlockBuildTest, BadArgumentsFailAndLeaveNoTiles) {
    auto* block = TivraModule::Pool::GetItem<Block>("Block", tray);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GenerateBlock(1, {}, false, controller), kFail);
    EXPECT_EQ(block->GenerateBlock(1, {TYPE::NO1, TYPE::NO2, TYPE::NO3}, true, controller), kFail);
    EXPECT_TRUE(block->Tiles().empty());
    // The controller must be a component: the block keeps a Ref to it.
    struct Loose : Puzzle::View::IBlockDragHandler {
        std::int32_t HandleBlockMouseDown(Block&) override { return kSuccess; }
        std::int32_t HandleBlockMouseDragBefore(Block&) override { return kSuccess; }
        std::int32_t HandleBlockMouseDrag(Block&) override { return kSuccess; }
        std::int32_t HandleBlockMouseUp(Block&) override { return kSuccess; }
    } loose;
    // The handler implements the whole interface and the tile list is valid, so only its not being
    // a component can cause this failure.
    EXPECT_EQ(block->GenerateBlock(1, {TYPE::NO1}, false, &loose), kFail);
}

TEST_F(BlockBuildTest, AReusedBlockComesBackUprightWithOnlyItsNewTiles) {
    Block* block = MakeBlock({TYPE::NO4, TYPE::NO5}, true);
    // Turn the block, shrink its tiles and give it two of them, so that leftovers of each kind
    // would show after reuse.
    block->GetRotateSavedZ60(ROTATION::A180);
    block->scale = 0.5f;
    block->InitTilesScale();
    // The tile is kept by Ref before Abandon, so its state can be checked without going through
    // the abandoned block's tile list.
    const engine::Ref<BlockTile> oldTile = block->Tiles()[0];
    block->Abandon();
    EXPECT_FALSE(block->gameObject()->activeSelf());
    EXPECT_FALSE(oldTile->gameObject()->activeSelf());
    screen.Frame();

    Block* again = MakeBlock({TYPE::NO1}, false);
    ASSERT_EQ(again, block);  // the pool hands the same block out again
    EXPECT_EQ(again->Tiles().size(), 1u);
    EXPECT_EQ(again->GetRotation(), 0);
    ExpectAngle(LocalZ(again), 0, "rebuilt block");
    // MakeBlock resets the root scale itself, so this covers the block as the helper delivers it.
    // The tile size on the next line is what shows that the earlier 0.5 is gone.
    EXPECT_FLOAT_EQ(again->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(again->TileSize(), Block::TILE_HEIGHT);
}

TEST_F(BlockBuildTest, TilesAlphaKeepsTheColourAndShadowsFollowTheBlock) {
    Block* block = MakeBlock({TYPE::NO3, TYPE::NO6}, true);
    // Only alpha may change. The red, green and blue checked below are the 3 tile's own colour,
    // which must survive the fade.
    block->SetTilesAlpha(0.5f);
    engine::Color c = block->Tiles()[0]->tileImg->color();
    EXPECT_NEAR(c.r, 0.93f, 1e-5);
    EXPECT_NEAR(c.g, 0.30f, 1e-5);
    EXPECT_NEAR(c.b, 0.37f, 1e-5);
    EXPECT_NEAR(c.a, 0.5f, 1e-5);
    block->ActiveTilesDropShadow(true);
    for (const auto& tile : block->Tiles()) EXPECT_TRUE(tile->IsDropShadowActive());

    // A tile handed out again starts bare: no seven look, hexagon, digit or shadow.
    BlockTile* tile = block->Tiles()[1].Get();
    // Give the tile the seven look first, so Reset has something to undo. Its shadow was switched
    // on with the whole block above.
    tile->SetTile(TYPE::S, false);
    tile->Reset();
    EXPECT_TRUE(tile->gameObject()->activeSelf());
    EXPECT_FALSE(tile->tile7->activeSelf());
    EXPECT_FALSE(tile->tileImg->gameObject()->activeSelf());
    EXPECT_FALSE(tile->numberText->gameObject()->activeSelf());
    EXPECT_FALSE(tile->IsDropShadowActive());
    // Without a shadow the call is harmless.
    tile->dropShadowImg = nullptr;
    tile->ActiveDropShadow(true);
}

using BlockRotationTest = BlockTest;

TEST_F(BlockRotationTest, SavedRotationsUseTheAngleTableAndKeepTilesUpright) {
    // Each index means 60 degrees more clockwise, though the table mixes signs: index 2 is 240,
    // the same turn as -120, and index 5 is 60, the same as -300. ExpectAngle treats such pairs as
    // equal.
    const int angles[6] = {0, -60, 240, 180, 120, 60};
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(Block::degreeRotation[static_cast<std::size_t>(k)], angles[k]);
        block->GetRotateSavedZ60(k);
        EXPECT_EQ(block->GetRotation(), k);
        ExpectAngle(LocalZ(block), static_cast<float>(angles[k]), "index " + std::to_string(k));
        for (const auto& tile : block->Tiles()) {
            // Checked in world space, because the tile is a child of the block. With the block at
            // 240, a tile reads 0 only if its local turn cancels the parent's.
            ExpectAngle(WorldZ(tile->transform()), 0, "tile");
            ExpectAngle(WorldZ(tile->numberText->transform()), 0, "digit");
        }
    }
    // Valid indices run from 0 to 5, so 6 is the first one past the end. The 5 set by the last
    // pass of the loop must remain.
    block->GetRotateSavedZ60(6);  // out of range: ignored
    EXPECT_EQ(block->GetRotation(), 5);

    // The first scripted value, 4, becomes the rotation index itself. The second, 1, is a position
    // in the list passed next, {A60, A240}, and so picks A240.
    engine::Random::ScriptInts({4, 1});
    block->RandomRotateZ60();
    EXPECT_EQ(block->GetRotation(), 4);
    block->RandomRotateZ60(std::vector<ROTATION>{ROTATION::A60, ROTATION::A240});
    EXPECT_EQ(block->Rotation(), ROTATION::A240);
    block->RandomRotateZ60(std::vector<ROTATION>{ROTATION::A120});
    EXPECT_EQ(block->Rotation(), ROTATION::A120);
    ExpectAngle(LocalZ(block), 240, "single entry");
    block->RandomRotateZ60(std::vector<ROTATION>{});  // nothing to choose: unchanged
    EXPECT_EQ(block->Rotation(), ROTATION::A120);
    // The script is set through a static call and is not tied to this fixture, so it is cleared
    // here to keep it from reaching later tests.
    engine::Random::ClearScript();
}

TEST_F(BlockRotationTest, EachTapTurnsSixtyClockwiseAndTellsTheBusWhenItEnds) {
    const int angles[6] = {0, -60, 240, 180, 120, 60};
    Block* block = MakeBlock({TYPE::NO1, TYPE::NO4}, true);
    block->GetRotateSavedZ60(ROTATION::A300);  // the wrap: A300 goes to A0
    const engine::Vector2 at = ScreenOf(Anchored(block));
    // Seven taps start at A300 and pass through each position, crossing the wrap twice: step 0
    // goes from 5 to 0, step 1 from 0 to 1, and step 6 from 5 to 0 again.
    for (int step = 0; step < 7; ++step) {
        const int from = (5 + step) % 6, to = (from + 1) % 6;
        SCOPED_TRACE("from A" + std::to_string(60 * from));
        // Silences what the previous tap started, so the list below holds only this tap's sounds.
        StopSounds();
        Tap(block, at);
        EXPECT_EQ(Sounds(), std::vector<std::string>({Block::kSoundPick, Block::kSoundRotate}));
        EXPECT_EQ(block->GetRotation(), to);  // the index moves at once
        EXPECT_TRUE(block->IsRotating());
        // At this point exactly step earlier turns have finished, so the count must still equal
        // step. It becomes step + 1 once this turn is over.
        EXPECT_EQ(port->Count(MessageKey::OnClickRotate), step);  // not before the turn ends
        for (const auto& tile : block->Tiles()) EXPECT_FALSE(tile->IsDropShadowActive());

        screen.Seconds(0.05);  // mid-turn: the digit swings against the turn
        // WorldZ reports a lean in this direction as a negative angle, not as one near 340, so a
        // plain less-than works. The tile itself must stay level while its digit swings.
        EXPECT_LT(WorldZ(block->Tiles()[0]->numberText->transform()), -20.0f);
        ExpectAngle(WorldZ(block->Tiles()[0]->transform()), 0, "tile stays upright");

        // With the 0.05 above, 0.25 seconds have passed since the tap, by which time the turn must
        // be over.
        screen.Seconds(0.2);
        EXPECT_FALSE(block->IsRotating());
        ExpectAngle(LocalZ(block), static_cast<float>(angles[to]), "end angle");
        EXPECT_NEAR(WorldZ(block->Tiles()[0]->numberText->transform()), 0.0f, 0.01f);
        EXPECT_EQ(port->Count(MessageKey::OnClickRotate), step + 1);
        EXPECT_FLOAT_EQ(Anchored(block).y, block->BlockOriginPos().y);  // a tap never moves it
        EXPECT_TRUE(block->IsInRotateArea());
    }
}

TEST_F(BlockRotationTest, ASecondQuickTapFinishesTheFirstTurnAtOnce) {
    Block* block = MakeBlock({TYPE::NO2, TYPE::NO3}, true);
    const engine::Vector2 at = ScreenOf(Anchored(block));
    Tap(block, at);
    // A single frame leaves the first turn unfinished when the second tap arrives.
    screen.Frame();
    Tap(block, at);
    // The first turn jumped to its end (-60) and reported; the second starts from there.
    EXPECT_EQ(port->Count(MessageKey::OnClickRotate), 1);
    // The index has moved twice, from 0 to 1 to 2, although only the first turn has reported its
    // end.
    EXPECT_EQ(block->GetRotation(), 2);
    EXPECT_TRUE(block->IsRotating());
    screen.Seconds(0.3);
    EXPECT_FALSE(block->IsRotating());
    // Index 2 stands at 240, which is two clockwise turns of 60. A second turn started from a
    // half-finished angle would miss it.
    ExpectAngle(LocalZ(block), 240, "two turns");
    EXPECT_EQ(port->Count(MessageKey::OnClickRotate), 2);
    for (const auto& tile : block->Tiles()) ExpectAngle(WorldZ(tile->transform()), 0, "tile");
}

TEST_F(BlockRotationTest, AMissingTileIsReportedAndTheTurnGoesOn) {
    Block* block = MakeBlock({TYPE::NO2, TYPE::NO3}, true);
    // Destroys the tile behind the block's back. The block's list still has an entry for it, and
    // that entry no longer leads to a live tile.
    engine::DestroyImmediate(block->Tiles()[1]->gameObject());
    bool done = false;
    // The call still answers success, and the callback comes when the turn ends. The checks after
    // the wait show that the missing tile stopped neither the callback nor the rotation.
    EXPECT_EQ(block->RotateZ60([&] { done = true; }), kSuccess);
    EXPECT_TRUE(console.Contains("Block.RotateZ60 : blockTile is null"));
    screen.Seconds(0.3);
    EXPECT_TRUE(done);
    EXPECT_EQ(block->GetRotation(), 1);
    ExpectAngle(LocalZ(block), -60, "turned");
}

TEST_F(BlockRotationTest, TheIndicatorSpinsShrinksAndGrowsOnlyOnARotatableBlock) {
    Block* turning = MakeBlock({TYPE::NO1, TYPE::NO2}, true);
    // Placed in a slot of its own, so both blocks are in use together and can be compared under
    // the same calls.
    Block* fixed = MakeBlock({TYPE::NO1}, false, {200, -450});
    const float full = ConstData::TILE_SPRITE_SCALE;
    EXPECT_FLOAT_EQ(turning->Indicator->localScale().x, full);
    const float z0 = turning->Indicator->localEulerAngles().z;
    screen.Seconds(1.0);
    // Asks only for more than one degree of change, so the test does not depend on the exact
    // speed.
    EXPECT_GT(std::fabs(turning->Indicator->localEulerAngles().z - z0), 1.0f);  // spinning

    // The two calls go opposite ways: the rotatable block hides its indicator, while the fixed one
    // is asked to show an indicator that must stay inactive.
    turning->ActiveIndicator(false);
    fixed->ActiveIndicator(true);
    screen.Seconds(0.2);
    EXPECT_NEAR(turning->Indicator->localScale().x, 0.0f, 1e-4);
    EXPECT_FALSE(fixed->Indicator->gameObject()->activeSelf());
    turning->ActiveIndicator(true);
    screen.Seconds(0.2);
    EXPECT_NEAR(turning->Indicator->localScale().x, full, 1e-4);

    // Unlike ActiveIndicator, this takes effect at once: the scale is read as 0 with no frame run
    // in between. The spin must stop as well, so the angle is compared again half a second later.
    turning->AnimateRotateIndicator(false);
    EXPECT_FLOAT_EQ(turning->Indicator->localScale().x, 0.0f);
    const float stopped = turning->Indicator->localEulerAngles().z;
    screen.Seconds(0.5);
    EXPECT_FLOAT_EQ(turning->Indicator->localEulerAngles().z, stopped);
    // Brings the indicator back to full size at once, again with no frame run before the check.
    turning->TurnOn();
    EXPECT_FLOAT_EQ(turning->Indicator->localScale().x, full);
}

TEST(BlockInputManagerTest, EachNotificationCallsItsCallbackWhenSet) {
    // This test does without the block fixture, since the forwarder needs no canvas, pool or
    // controller.
    testing_support::FramePump pump;
    engine::GameObject* go = engine::GameObject::Create("Input");
    auto* input = go->AddComponent<Puzzle::View::BlockInputManager>();
    engine::PointerEventData data;
    // Unset: nothing happens.
    input->OnPointerDown(data);
    input->OnDrag(data);
    input->OnPointerUp(data);
    // The callbacks hold this string by reference, so it has to outlive their use. The input
    // object is destroyed before the string goes out of scope.
    std::string got;
    input->OnMouseDownEvent = [&] { got += "d"; };
    input->OnMouseDragEvent = [&] { got += "m"; };
    input->OnMouseUpEvent = [&] { got += "u"; };
    input->OnPointerDown(data);
    input->OnDrag(data);
    // A second drag shows that each one is passed on separately, which gives two m's in "dmmu".
    input->OnDrag(data);
    input->OnPointerUp(data);
    EXPECT_EQ(got, "dmmu");
    engine::DestroyImmediate(go);
}

}  // namespace
}  // namespace block_test
