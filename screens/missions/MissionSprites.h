#pragma once
// The daily mission popup's own drawn art, registered by name like the kit's: the clock
// beside the remaining time, and a white pill button the rows tint by their state.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens::Missions {

class MissionSprites {
  public:
    static constexpr const char* Clock = "Missions/Clock";
    // Nine-sliced; white body, so the row's state colour shows as it is.
    static constexpr const char* ButtonTint = "Missions/ButtonTint";

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens::Missions
