#pragma once
// A headless screen with a full-screen tray under an overlay canvas, blocks from the pool
// on it, a controller that records the drag handlers it is asked and answers like the game's
// (down selects, drag-before fails unless selected, up clears the selection), the message bus
// recorded, and the block sounds read off the dummy audio driver.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEventData.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

namespace block_test {

using Puzzle::View::Block;
using Puzzle::View::BlockTile;
using TYPE = Block::TYPE;
using ROTATION = Block::ROTATION;
constexpr std::int32_t kSuccess = TivraModule::TivraConstants::Success;
constexpr std::int32_t kFail = TivraModule::TivraConstants::Fail;

class RecordingController : public engine::Behaviour, public Puzzle::View::IBlockDragHandler {
  public:
    std::int32_t HandleBlockMouseDown(Block& block) override;
    std::int32_t HandleBlockMouseDragBefore(Block& block) override;
    std::int32_t HandleBlockMouseDrag(Block& block) override;
    std::int32_t HandleBlockMouseUp(Block& block) override;

    // "down", "before", "drag", "up" in order.
    std::vector<std::string> calls;
    // Where the block was and what pointer it saw at each drag.
    std::vector<engine::Vector2> dragPositions;
    std::vector<engine::Vector2> dragPointers;
    // What a release answers for the selected block: Success leaves it to the block,
    // Fail means the controller took it.
    std::int32_t upAnswer = kSuccess;
    engine::Ref<Block> selected;
};

class RecordingPort : public Flow::IMessagePort {
  public:
    void Send(Flow::MessageKey key, const std::any&) override { keys.push_back(key); }
    int Count(Flow::MessageKey key) const;
    std::vector<Flow::MessageKey> keys;
};

class BlockTest : public ::testing::Test {
  public:
    static float LocalZ(const Block* block);    // in [0, 360)
    static float WorldZ(engine::Transform* t);  // in (-180, 180]
    static engine::Vector2 Anchored(const Block* block);

  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A block from the pool in the tray at `slot` (anchored), built with `types`.
    Block* MakeBlock(const std::vector<TYPE>& types, bool canRotate, engine::Vector2 slot = {-200, -450});

    // Pointer steps straight to the block, as the event system delivers them.
    void Down(Block* block, engine::Vector2 screen);
    void DragTo(Block* block, engine::Vector2 screen);
    void Up(Block* block, engine::Vector2 screen);
    void Tap(Block* block, engine::Vector2 screen) {
        Down(block, screen);
        Up(block, screen);
    }
    // The screen point of an anchored position in the tray (the tray fills the screen).
    static engine::Vector2 ScreenOf(engine::Vector2 anchored) { return {anchored.x + 360, anchored.y + 640}; }

    // Which of "block_pick", "block_rotate", "block_cannot" sound right now; StopSounds
    // silences them so the next step starts clean.
    static std::vector<std::string> Sounds();
    static void StopSounds();

    testing_support::ScreenDriver screen{720, 1280};
    testing_support::CapturingConsole console;
    std::shared_ptr<RecordingPort> port;
    engine::GameObject* canvas = nullptr;
    engine::RectTransform* tray = nullptr;
    RecordingController* controller = nullptr;
};

}  // namespace block_test
