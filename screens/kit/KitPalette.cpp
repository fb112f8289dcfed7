#include "screens/kit/KitPalette.h"

#include "engine/core/TemplateProperties.h"

namespace Screens::Kit {

namespace {
engine::Color Rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}
}  // namespace

// AlertDeep and Ink: white on the alert red, and any text but navy on teal or gold, is too
// faint to read, so white text gets the deeper red and text on teal and gold the deep navy.
const std::vector<std::pair<std::string, engine::Color>>& KitPalette::All() {
    static const auto* all = new std::vector<std::pair<std::string, engine::Color>>{
        {Backdrop, Rgb(36, 41, 56)}, {BackdropDeep, Rgb(24, 28, 40)}, {Panel, Rgb(43, 48, 63)},
        {Sunken, Rgb(28, 32, 44)},   {Teal, Rgb(13, 191, 173)},       {TealBright, Rgb(0, 191, 175)},
        {Gold, Rgb(235, 175, 63)},   {Alert, Rgb(217, 78, 95)},       {Caption, Rgb(126, 139, 194)},
        {Text, Rgb(255, 255, 255)},  {Black, Rgb(0, 0, 0)},           {AlertDeep, Rgb(184, 52, 70)},
        {Ink, Rgb(24, 28, 40)},
    };
    return *all;
}

engine::Color KitPalette::Of(const std::string& name) {
    for (const auto& [n, c] : All())
        if (n == name) return c;
    return {1, 1, 1, 1};
}

void KitPalette::Register() {
    for (const auto& [n, c] : All()) engine::RegisterNamedColor(n, c);
}

}  // namespace Screens::Kit
