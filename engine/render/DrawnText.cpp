// The words of drawn art: a line of text's coverage, read from what SDL_ttf blends.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

#include "engine/render/DrawnArt.h"
#include "engine/render/FontAsset.h"

namespace engine::art {

// Each early return hands back the mask as default-constructed, with no coverage filled in.
CoverageMask TextMask(FontFace& face, const std::string& text) {
    CoverageMask mask;
    if (face.font() == nullptr || text.empty()) return mask;
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(face.font(), text.c_str(), SDL_Color{255, 255, 255, 255});
    if (drawn == nullptr) return mask;
    // In RGBA32 the bytes lie in the order R, G, B, A on either endianness, so alpha is byte x * 4
    // + 3 of a row. An alpha of 51 becomes 51 / 255 = 0.2.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (rgba == nullptr) return mask;
    mask.w = rgba->w;
    mask.h = rgba->h;
    mask.a.resize(static_cast<std::size_t>(mask.w) * static_cast<std::size_t>(mask.h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < mask.h; ++y) {
        // The surface's rows are stepped by pitch, which may exceed w * 4, while the mask's rows
        // are packed without gaps.
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < mask.w; ++x)
            mask.a[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.w) +
                   static_cast<std::size_t>(x)] = row[x * 4 + 3] / 255.0f;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return mask;
}

}  // namespace engine::art
