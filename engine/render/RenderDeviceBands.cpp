// The band threads: how many, and their renderers over the frame's pixels.
#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "engine/core/Console.h"
#include "engine/render/RenderDeviceDetail.h"

namespace engine {

namespace {

// Rebuilds an offscreen software device to draw with a given number of band renderers. SetBands
// limits the count, finishes the drawing under way, drops every texture, then builds one renderer
// per band over the same pixels and starts the threads. The default count is a process-wide value
// kept apart from any device's own bands.
int gDefaultBands = 8;

// SDL works out the processor's features and its blitters' once, in statics: done here on
// one thread before the bands share them.
void WarmUpBlitters() {
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (a != nullptr && b != nullptr) {
        SDL_SetSurfaceBlendMode(a, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(a, nullptr, b, nullptr);
        // 2 x 2 into 4 x 4, so this blit really has to scale; the colour mod below then makes SDL
        // choose a blitter again.
        SDL_BlitScaled(a, nullptr, b, nullptr);
        SDL_SetSurfaceColorMod(a, 10, 20, 30);
        SDL_BlitScaled(a, nullptr, b, nullptr);
    }
    if (a != nullptr) SDL_FreeSurface(a);
    if (b != nullptr) SDL_FreeSurface(b);
}

}  // namespace

void RenderDevice::SetDefaultBands(int count) {
    gDefaultBands = std::max(1, count);
}

int RenderDevice::defaultBands() {
    return gDefaultBands;
}

int RenderDevice::bands() const {
    return bands_ != nullptr ? static_cast<int>(bands_->band.size()) : 1;
}

void RenderDevice::SetBands(int count) {
    if (surface_ == nullptr || window_ != nullptr) return;  // offscreen software only
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 16 cores, asking for 12 bands at height 1080 gives 1080 / 128 = 8; below 256 rows it is
    // 1.
    count = std::clamp(std::min(count, cores), 1, std::max(1, height_ / 128));
    if (count == bands()) return;
    // Held layer draws, then the pending batch, then the recorded ops: each step feeds the next,
    // and all must be drawn before their textures are destroyed below.
    if (inLayer_) EndLayer();
    Flush();
    SdlSync();
    // Every texture is made again for the new renderers on its next use.
    DestroyRetired();
    for (auto& [key, layer] : layers_) {
        if (layer.texture != nullptr) SdlDestroy(layer.texture);
    }
    layers_.clear();
    for (auto& [key, upload] : textures_) {
        if (upload.texture != nullptr) SdlDestroy(upload.texture);
    }
    textures_.clear();
    // Joins the old threads and frees their renderers; band 0's belong to the device and stay.
    bands_.reset();
    if (count <= 1) return;
    WarmUpBlitters();
    auto bands = std::make_unique<Bands>();
    for (int k = 0; k < count; ++k) {
        Bands::Band b;
        if (k == 0) {
            b.surface = surface_;
            b.renderer = renderer_;
        } else {
            b.owned = true;
            // Shares the frame's memory without copying, so surface_ must outlive the bands.
            b.surface = SDL_CreateRGBSurfaceWithFormatFrom(surface_->pixels, width_, height_, 32,
                                                           surface_->pitch, SDL_PIXELFORMAT_RGBA32);
            if (b.surface != nullptr) b.renderer = SDL_CreateSoftwareRenderer(b.surface);
            if (b.renderer == nullptr) {
                Console::LogWarning(std::string("RenderDevice: no band renderer, drawing in one: ") +
                                    SDL_GetError());
                // This band is not in the list yet, so its surface is freed here.
                if (b.surface != nullptr) SDL_FreeSurface(b.surface);
                return;  // `bands` frees the others
            }
            SDL_SetRenderDrawBlendMode(b.renderer, SDL_BLENDMODE_BLEND);
        }
        bands->band.push_back(b);
    }
    // Height 1080 gives 67 stripes of 16 rows and a last one of 8.
    for (int y = 0; y < height_; y += Bands::kStripeRows)
        bands->stripes.push_back({0, y, width_, std::min(Bands::kStripeRows, height_ - y)});
    bands->frame = surface_->pixels;
    bands->pitch = surface_->pitch;
    // Only once bands and stripes are complete, as the threads read both; moving the pointer
    // afterwards leaves the object they captured in place.
    bands->Start();
    bands_ = std::move(bands);
}

}  // namespace engine
