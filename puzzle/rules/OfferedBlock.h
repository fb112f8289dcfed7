#pragma once
// One block on offer as the rules see it: its slot number, its one or two numbers in tile
// order (tile 0 is the left one before any turn), its rotation and whether a tap turns it.
#include <cstdint>
#include <vector>

#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

struct OfferedBlock {
    std::int32_t Id = 0;
    std::vector<Tile::TYPE> tiles;
    Block::ROTATION rotation = Block::ROTATION::A0;
    bool canRotateMultiBlock = false;

    std::int32_t TileCount() const { return static_cast<std::int32_t>(tiles.size()); }
    bool operator==(const OfferedBlock&) const = default;
};

}  // namespace Puzzle
