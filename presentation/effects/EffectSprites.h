#pragma once
// The effects' drawn art, painted once in code and registered by name as the kit's is:
// the band's words on their ribbons, the combo badges ("2c" for combo 1 up to "10c") and
// the fireworks' spark and glow.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace Screens {

class EffectSprites {
  public:
    static constexpr const char* Marvelous = "band_marvelous";
    static constexpr const char* Super = "band_super";
    static constexpr const char* Incredible = "band_incredible";
    static constexpr const char* Spark = "Fx/Spark";  // white four-pointed sparkle
    static constexpr const char* Glow = "Fx/Glow";    // soft white dot
    static constexpr int kFirstCombo = 2;             // "2c", shown for combo 1
    static constexpr int kLastCombo = 10;             // "10c", shown for combo 9

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);

    // A word in the display face drawn as the band's words are: a fill from `top` to
    // `bottom` with a light upper half, an outline and a drop shadow, centred in a
    // `width` x `height` picture (smaller when too wide). Other screens draw their word art
    // with it so every word looks the same.
    struct WordStyle {
        engine::Color top, bottom, outline;
        float outlineWidth = 7, shadowDrop = 6;
    };
    static std::shared_ptr<engine::Sprite> PaintWordArt(const std::string& name, const std::string& word,
                                                        int width, int height, int pixelSize,
                                                        const WordStyle& style);
};

}  // namespace Screens
