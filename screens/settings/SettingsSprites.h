#pragma once
// The settings and game-service popups' drawn icons, painted in code the kit's way and
// registered by name: the copy mark of the id line (its text's sprite 0) and the row icons.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens {

class SettingsSprites {
  public:
    static constexpr const char* Copy = "Settings/Copy";
    static constexpr const char* Bell = "Settings/Bell";
    static constexpr const char* Mail = "Settings/Mail";
    static constexpr const char* Star = "Settings/Star";
    static constexpr const char* Book = "Settings/Book";
    static constexpr const char* Shield = "Settings/Shield";
    static constexpr const char* Trash = "Settings/Trash";
    static constexpr const char* GamePad = "Settings/GamePad";
    static constexpr const char* Trophy = "Settings/Trophy";
    static constexpr const char* Podium = "Settings/Podium";
    static constexpr const char* Warning = "Settings/Warning";
    static constexpr const char* Upload = "Settings/Upload";

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens
