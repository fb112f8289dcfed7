#pragma once
// The game's enumerations shared by the rules and, later, the views. The holders `Tile`,
// `ConstData` and `Block` carry only the enumerations here; the view classes of the same
// names alias them (`using TYPE = Puzzle::Tile::TYPE;`).
#include <cstdint>
#include <string>

namespace Puzzle {

enum class GAME_MODE : std::int32_t { NORMAL = 0, BLOCK3 = 1, BOMB = 2 };
enum class PLAY_MODE : std::int32_t { PLAY = 0, TUTORIAL = 1, BOMBTUTORIAL = 2 };
enum class ITEM_MODE : std::int32_t { NONE = 0, HAMMER = 1 };
enum class DIFFICULTY : std::int32_t { EASY = 0, MEDIUM = 1, HARD = 2 };

struct Tile {
    enum class TYPE : std::int32_t {
        HIDDEN = -1,
        EMPTY = 0,
        NO1 = 1,
        NO2,
        NO3,
        NO4,
        NO5,
        NO6,
        S = 7,
        MAX = 8
    };

    // Neither EMPTY nor HIDDEN: a cell the player or a merge has put a number on.
    static bool IsNumber(TYPE type) { return type >= TYPE::NO1 && type <= TYPE::S; }
    // The enumeration's own name ("NO4", "S"); "MAX" for values outside it.
    static const char* Name(TYPE type);
};

struct ConstData {
    enum class DIR : std::int32_t { RU = 0, R = 1, RD = 2, LD = 3, L = 4, LU = 5, MAX = 6 };

    static constexpr float TILE_WIDTH = 139.0f;
    static constexpr float TILE_HEIGHT = 161.8f;
};

struct Block {
    // Index k: a turn of 60 x k degrees clockwise.
    enum class ROTATION : std::int32_t { A0 = 0, A60 = 1, A120 = 2, A180 = 3, A240 = 4, A300 = 5 };
};

inline constexpr std::int32_t ToInt(Tile::TYPE v) {
    return static_cast<std::int32_t>(v);
}
inline constexpr std::int32_t ToInt(ConstData::DIR v) {
    return static_cast<std::int32_t>(v);
}
inline constexpr std::int32_t ToInt(Block::ROTATION v) {
    return static_cast<std::int32_t>(v);
}
inline constexpr std::int32_t ToInt(GAME_MODE v) {
    return static_cast<std::int32_t>(v);
}
inline constexpr std::int32_t ToInt(DIFFICULTY v) {
    return static_cast<std::int32_t>(v);
}

// "EASY", "MEDIUM", "HARD", else the number in decimal.
std::string DifficultyName(DIFFICULTY difficulty);

// 3 in classic mode, 4 in the other modes.
inline constexpr std::int32_t BoardSizeOf(GAME_MODE mode) {
    return mode == GAME_MODE::NORMAL ? 3 : 4;
}

// A mode value the rules know (the per-mode tables are indexed by it).
inline constexpr bool IsKnownMode(GAME_MODE mode) {
    return mode == GAME_MODE::NORMAL || mode == GAME_MODE::BLOCK3 || mode == GAME_MODE::BOMB;
}

}  // namespace Puzzle
