#pragma once
// The main menu's drawn art: the three modes' small board pictures, the board-size popup's
// hexagon pictures and the menu's round icon plates. Painted once, registered by name.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens {

class MainSprites {
  public:
    static constexpr const char* ClassicBoard = "Main/ClassicBoard";  // a size-3 board with numbers
    static constexpr const char* Block3Board = "Main/Block3Board";    // a board under a tray of three
    static constexpr const char* BombBoard = "Main/BombBoard";        // a board with a lit bomb
    static constexpr const char* Hex3 = "Main/Hex3";  // white hexagons of 3, 4, 5 cells a side
    static constexpr const char* Hex4 = "Main/Hex4";
    static constexpr const char* Hex5 = "Main/Hex5";
    static constexpr const char* Card = "Main/Card";          // the mode cards' sliced plate
    static constexpr const char* Calendar = "Main/Calendar";  // the daily missions' icon

    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens
