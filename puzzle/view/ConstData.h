#pragma once
// The reference screen, tile measures and the seven tile colours shared by the board, the
// blocks and the cells.
#include <array>
#include <cstdint>

#include "engine/core/Math.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle::View {

struct ConstData {
    using DIR = Puzzle::ConstData::DIR;

    static constexpr float SCREEN_DEFAULT_WIDTH = 720.0f;
    static constexpr float SCREEN_DEFAULT_HEIGHT = 1280.0f;
    static constexpr float TILE_WIDTH = Puzzle::ConstData::TILE_WIDTH;
    static constexpr float TILE_HEIGHT = Puzzle::ConstData::TILE_HEIGHT;
    static constexpr float PLAY_TOP_HEIGHT = 100.0f;
    static constexpr float PLAY_TOP_HEIGHT_NORMAL = 90.0f;
    static constexpr float PLAY_BOTTOM_HEIGHT = 70.0f;
    static constexpr float TILE_SPRITE_SCALE = 1.11f;
    static constexpr std::int32_t MOVE_MAX_COUNT = 999;
    static constexpr float BLOCK_MOVE_MIN_DISTANCE = 0.3f;

    // Indexed by number - 1.
    static constexpr std::array<engine::Color, 7> colors = {{
        {0.51f, 0.24f, 0.60f, 1.0f},
        {0.95f, 0.47f, 0.17f, 1.0f},
        {0.93f, 0.30f, 0.37f, 1.0f},
        {0.12f, 0.66f, 0.87f, 1.0f},
        {0.00f, 0.75f, 0.69f, 1.0f},
        {0.95f, 0.77f, 0.18f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
    }};

    // The colour of a number 1..7; false (and `out` untouched) for any other index.
    static bool ColorOf(std::int32_t number, engine::Color& out) {
        if (number < 1 || number > 7) return false;
        out = colors[static_cast<std::size_t>(number - 1)];
        return true;
    }
};

}  // namespace Puzzle::View
