// The device's calls into SDL's renderer; with bands, each is also recorded for them.
#include <SDL.h>
#include <fmt/format.h>

#include <cstring>

#include "engine/core/Console.h"
#include "engine/render/RenderDeviceDetail.h"

namespace engine {

// Passes the device's drawing calls to SDL's renderer at once or, with bands, pushes clears, fills
// and target switches as ops that wait until `SdlSync` executes them. The current target and clip
// are tracked here in both modes, because a pushed fill has to carry the clip that held when it
// was made. With bands a texture also owns either one copy per further band or, as a render
// target, a surface. Creating, updating, scaling and destroying therefore go through these
// methods, which keep those in step and run waiting ops before changing what they use.
void RenderDevice::SdlClip(const int* rect) {
    // As SDL takes it: a rectangle without area removes the cut.
    const bool on = rect != nullptr && rect[2] > 0 && rect[3] > 0;
    sdlClipped_ = on;
    // No clip is stored as four zeros, so an old rectangle never lingers behind a false
    // `sdlClipped_`.
    for (int i = 0; i < 4; ++i) sdlClip_[i] = on ? rect[i] : 0;
    if (bands_ != nullptr) return;
    if (!on) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{rect[0], rect[1], rect[2], rect[3]};
    SDL_RenderSetClipRect(renderer_, &r);
}

// Returns false only when SDL refuses the switch, with the tracked target and clip untouched; with
// bands the switch is just queued.
bool RenderDevice::SdlTarget(SDL_Texture* texture) {
    if (texture == sdlTarget_) return true;  // SDL does nothing either
    if (bands_ != nullptr) {
        Bands::Op op;
        op.kind = Bands::Kind::Target;
        op.texture = texture;
        op.everywhere = true;
        // `sdlTarget_` still names the target being left; it changes only at the end.
        bands_->Push(op, sdlTarget_);
    } else if (SDL_SetRenderTarget(renderer_, texture) != 0) {
        return false;
    }
    // SDL keeps the screen's clip while a texture is the target, which starts without one.
    if (texture != nullptr && sdlTarget_ == nullptr) {
        // Saved only on leaving the screen: going from one texture straight to another must not
        // overwrite the screen's clip with the first texture's.
        savedClipped_ = sdlClipped_;
        std::copy(sdlClip_, sdlClip_ + 4, savedClip_);
    }
    if (texture != nullptr) {
        sdlClipped_ = false;
        std::fill(sdlClip_, sdlClip_ + 4, 0);
    } else {
        sdlClipped_ = savedClipped_;
        std::copy(savedClip_, savedClip_ + 4, sdlClip_);
    }
    sdlTarget_ = texture;
    return true;
}

void RenderDevice::SdlClear(const std::uint8_t (&color)[4]) {
    if (bands_ != nullptr) {
        Bands::Op op;
        op.kind = Bands::Kind::Clear;
        // SDL's clear ignores the clip, so the op carries none.
        op.everywhere = true;
        op.color = {color[0], color[1], color[2], color[3]};
        bands_->Push(op, sdlTarget_);
        return;
    }
    SDL_SetRenderDrawColor(renderer_, color[0], color[1], color[2], color[3]);
    SDL_RenderClear(renderer_);
}

void RenderDevice::SdlFill(const int (&rect)[4], const std::uint8_t (&color)[4]) {
    if (bands_ != nullptr) {
        Bands::Op op;
        op.kind = Bands::Kind::Fill;
        op.rect = {rect[0], rect[1], rect[2], rect[3]};
        op.clipped = sdlClipped_;
        op.clip = {sdlClip_[0], sdlClip_[1], sdlClip_[2], sdlClip_[3]};
        op.color = {color[0], color[1], color[2], color[3]};
        // The bounds are the part the clip leaves: a fill from x 10 to 30 under a clip from 25 to
        // 75 keeps 25 to 30. With nothing left, no op is pushed.
        op.bounds = op.rect;
        if (op.clipped && SDL_IntersectRect(&op.rect, &op.clip, &op.bounds) == SDL_FALSE) return;
        bands_->Push(op, sdlTarget_);
        return;
    }
    SDL_Rect r{rect[0], rect[1], rect[2], rect[3]};
    // Without blending the colour replaces the pixels, alpha included.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, color[0], color[1], color[2], color[3]);
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SDL_Texture* RenderDevice::SdlCreateTexture(int access, int width, int height) {
    if (bands_ != nullptr && access == SDL_TEXTUREACCESS_TARGET) {
        // Pixels the bands draw into, laid out as the frame's; the device's texture names them.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        // A surface whose size or pitch differs from the frame's is refused, and the caller gets
        // null.
        if (pixels != nullptr && (width != width_ || height != height_ || pixels->pitch != bands_->pitch)) {
            SDL_FreeSurface(pixels);
            pixels = nullptr;
        }
        // One pixel is enough, as this texture only serves as the key to the surface in `layers`.
        SDL_Texture* name =
            pixels != nullptr ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, access, 1, 1) : nullptr;
        if (name == nullptr) {
            if (pixels != nullptr) SDL_FreeSurface(pixels);
            return nullptr;
        }
        bands_->layers[name] = pixels;
        return name;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, access, width, height);
    if (texture == nullptr || bands_ == nullptr) return texture;
    std::vector<SDL_Texture*> copies;
    // Starts at 1 because `texture` itself is on `renderer_`: four bands make three copies, and
    // copy k - 1 belongs to band k.
    for (std::size_t k = 1; k < bands_->band.size(); ++k) {
        SDL_Texture* copy =
            SDL_CreateTexture(bands_->band[k].renderer, SDL_PIXELFORMAT_RGBA32, access, width, height);
        if (copy == nullptr) {
            // All or nothing: one failed copy frees the others, so `twins` never holds a partial
            // set.
            for (SDL_Texture* c : copies) SDL_DestroyTexture(c);
            SDL_DestroyTexture(texture);
            return nullptr;
        }
        copies.push_back(copy);
    }
    bands_->twins[texture] = std::move(copies);
    return texture;
}

void RenderDevice::SdlUpdateTexture(SDL_Texture* texture, const void* pixels, int pitch) {
    SdlSync();  // draws kept before it sample the old pixels
    SDL_UpdateTexture(texture, nullptr, pixels, pitch);
    if (bands_ == nullptr) return;
    if (auto it = bands_->twins.find(texture); it != bands_->twins.end()) {
        for (SDL_Texture* c : it->second) SDL_UpdateTexture(c, nullptr, pixels, pitch);
    }
}

void RenderDevice::SdlScaleMode(SDL_Texture* texture, int mode) {
    const auto scale = static_cast<SDL_ScaleMode>(mode);
    SDL_ScaleMode was = SDL_ScaleModeNearest;
    // Waiting draws would sample with the new mode, so they run first, but only if the mode really
    // changes.
    if (bands_ != nullptr && SDL_GetTextureScaleMode(texture, &was) == 0 && was != scale) SdlSync();
    SDL_SetTextureScaleMode(texture, scale);
    if (bands_ == nullptr) return;
    if (auto it = bands_->twins.find(texture); it != bands_->twins.end()) {
        for (SDL_Texture* c : it->second) SDL_SetTextureScaleMode(c, scale);
    }
}

void RenderDevice::SdlDestroy(SDL_Texture* texture) {
    if (texture == nullptr) return;
    if (bands_ != nullptr) {
        // Waiting ops may still use the texture, its copies or its surface, so they run before any
        // is freed.
        SdlSync();
        if (auto it = bands_->twins.find(texture); it != bands_->twins.end()) {
            for (SDL_Texture* c : it->second) SDL_DestroyTexture(c);
            bands_->twins.erase(it);
        }
        if (auto it = bands_->layers.find(texture); it != bands_->layers.end()) {
            SDL_FreeSurface(it->second);
            bands_->layers.erase(it);
        }
    }
    SDL_DestroyTexture(texture);
}

void RenderDevice::SdlSync() {
    if (bands_ != nullptr) bands_->Execute();
}

}  // namespace engine
