#pragma once
// The help pages' own art, drawn once in code and registered by name so the page templates
// can name it: the pointing finger, the round item button with its hammer and undo icons,
// the wastebasket's bin and lid, and the demo board's card.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Flow {

class HelpSprites {
  public:
    static constexpr const char* Finger = "Help/Finger";  // a hand pointing up; tip at the top centre
    static constexpr const char* Button = "Help/Button";  // white round button, lit from above (tinted)
    static constexpr const char* Hammer = "Help/Hammer";  // white hammer icon
    static constexpr const char* Undo = "Help/Undo";      // white curved arrow icon
    static constexpr const char* Bin = "Help/Bin";        // the wastebasket's body
    static constexpr const char* Lid = "Help/Lid";        // the wastebasket's lid
    static constexpr const char* Card = "Help/Card";      // rounded card with a soft shadow (tinted)

    // Draws on the first call and registers every call (a cleared library gets them back).
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Flow
