#pragma once
// What a block tells its game controller while the player handles it. The controller's base
// (BaseGameManager) implements it; each handler answers Success or Fail and the block stops the
// current step on Fail.
#include <cstdint>

namespace Puzzle::View {

class Block;

class IBlockDragHandler {
  public:
    virtual ~IBlockDragHandler() = default;
    virtual std::int32_t HandleBlockMouseDown(Block& block) = 0;
    virtual std::int32_t HandleBlockMouseDragBefore(Block& block) = 0;
    virtual std::int32_t HandleBlockMouseDrag(Block& block) = 0;
    virtual std::int32_t HandleBlockMouseUp(Block& block) = 0;
    // The block's size factor (`Block::scale`) from the moment it is dragged until it goes
    // back to its slot, where it is 1 again.
    virtual float DragScale(const Block& /*block*/) { return 1.0f; }
};

}  // namespace Puzzle::View
