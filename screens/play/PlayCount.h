#pragma once
// How the play page's labels count to a number: the count animation (0.3 s for scores and
// costs, 1.3 s for coins, no scale, no unit, "N0": grouped like every number) through the page's count port. The text
// itself is set to the target in the same call.
#include <cstdint>

namespace engine {
class Text;
}

namespace Screens {

struct PlayCount {
    static void Do(engine::Text& label, std::int32_t target, float durationSec);
};

}  // namespace Screens
