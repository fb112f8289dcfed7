#pragma once
// The result, rate and feedback popups' drawn art, registered by name like the kit's: the six
// message words, the two share icons, the home sign, the record's confetti, the rate star and the support
// bubble.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens {

class ResultSprites {
  public:
    // Entries 0 to 3 are the ordinary messages, 4 the best score, 5 bomb mode's ending.
    static const std::vector<std::string>& MessageNames();
    static constexpr const char* ShareAndroid = "icon_share_And";  // three linked dots
    static constexpr const char* ShareIos = "icon_share_iOS";      // a tray with an arrow up
    static constexpr const char* Star = "Result/Star";
    static constexpr const char* Home = "Result/Home";          // a house
    static constexpr const char* Confetti = "Result/Confetti";  // paper strips strewn over a record
    static constexpr const char* Support = "Result/Support";    // a speech bubble with a heart

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens
