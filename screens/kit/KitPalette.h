#pragma once
// The game's named colours. Templates write the names ("color": "Teal", "Black@0.6");
// code reads them from here, so a colour is changed in one place.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace Screens::Kit {

struct KitPalette {
    static constexpr const char* Backdrop = "Backdrop";          // (36, 41, 56), the gradient's top
    static constexpr const char* BackdropDeep = "BackdropDeep";  // (24, 28, 40), its bottom
    static constexpr const char* Panel = "Panel";                // panels and rows (43, 48, 63)
    static constexpr const char* Sunken = "Sunken";              // wells, tracks (28, 32, 44)
    static constexpr const char* Teal = "Teal";                  // primary (13, 191, 173)
    static constexpr const char* TealBright = "TealBright";      // primary, the toggles' on (0, 191, 175)
    static constexpr const char* Gold = "Gold";                  // rewards (235, 175, 63)
    static constexpr const char* Alert = "Alert";                // (217, 78, 95)
    static constexpr const char* AlertDeep = "AlertDeep";        // (184, 52, 70), fills under white text
    static constexpr const char* Caption = "Caption";            // secondary captions (126, 139, 194)
    static constexpr const char* Ink = "Ink";                    // (24, 28, 40), text on teal and gold
    static constexpr const char* Text = "Text";                  // white
    static constexpr const char* Black = "Black";

    static const std::vector<std::pair<std::string, engine::Color>>& All();
    // The colour of a name above; white for an unknown one.
    static engine::Color Of(const std::string& name);
    // Registers every name for templates.
    static void Register();
};

}  // namespace Screens::Kit
