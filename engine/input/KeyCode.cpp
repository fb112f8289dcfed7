/*
 * Turns a key code into a printable name by using its numeric value as an index into a constant
 * table.
 */
#include "engine/input/KeyCode.h"

#include <iterator>

namespace engine {

const char* KeyCodeName(KeyCode key) {
    // Position is the only link to the enumerators, so the order here must follow KeyCode: index 0
    // gives "None", 14 "Alpha0", 24 "A".
    static constexpr const char* names[] = {
        "None",       "Escape",      "Return",      "Space",     "Backspace",  "Tab",         "LeftArrow",
        "RightArrow", "UpArrow",     "DownArrow",   "LeftShift", "RightShift", "LeftControl", "RightControl",
        "Alpha0",     "Alpha1",      "Alpha2",      "Alpha3",    "Alpha4",     "Alpha5",      "Alpha6",
        "Alpha7",     "Alpha8",      "Alpha9",      "A",         "B",          "C",           "D",
        "E",          "F",           "G",           "H",         "I",          "J",           "K",
        "L",          "M",           "N",           "O",         "P",          "Q",           "R",
        "S",          "T",           "U",           "V",         "W",          "X",           "Y",
        "Z",          "F1",          "F2",          "F3",        "F4",         "F5",          "F6",
        "F7",         "F8",          "F9",          "F10",       "F11",        "F12",         "LeftAlt",
        "RightAlt",   "LeftBracket", "RightBracket"};
    // Stops the build when a key is added without a name, but does not notice two names in the
    // wrong order.
    static_assert(std::size(names) == static_cast<std::size_t>(KeyCode::Count), "one name per key");
    auto index = static_cast<std::size_t>(key);
    // A value outside the enum falls back to "None" instead of reading past the table.
    return index < std::size(names) ? names[index] : "None";
}

}  // namespace engine
