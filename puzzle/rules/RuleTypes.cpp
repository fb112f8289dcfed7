/*
 * Turns rule enumerators into text with switches that list each named value and leave a fallback
 * behind them for numbers cast into the type.
 */
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

const char* Tile::Name(TYPE type) {
    switch (type) {
        case TYPE::HIDDEN:
            return "HIDDEN";
        case TYPE::EMPTY:
            return "EMPTY";
        case TYPE::NO1:
            return "NO1";
        case TYPE::NO2:
            return "NO2";
        case TYPE::NO3:
            return "NO3";
        case TYPE::NO4:
            return "NO4";
        case TYPE::NO5:
            return "NO5";
        case TYPE::NO6:
            return "NO6";
        case TYPE::S:
            return "S";
        case TYPE::MAX:
            return "MAX";
    }
    // Reached by a value no enumerator names, such as 9 cast to TYPE.
    return "MAX";
}

std::string DifficultyName(DIFFICULTY difficulty) {
    switch (difficulty) {
        case DIFFICULTY::EASY:
            return "EASY";
        case DIFFICULTY::MEDIUM:
            return "MEDIUM";
        case DIFFICULTY::HARD:
            return "HARD";
    }
    // A difficulty cast from 5 comes out as "5", so an unknown value can still be told apart in
    // the text.
    return std::to_string(ToInt(difficulty));
}

}  // namespace Puzzle
