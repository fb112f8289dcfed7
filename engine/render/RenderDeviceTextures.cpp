// Texture uploads: one SDL texture per engine texture, updated when its pixels change, and
// retired ones destroyed once no recorded draw uses them. A texture with a pixel source drops
// its own pixels once uploaded.
#include <SDL.h>
#include <fmt/format.h>

#include <cstring>

#include "engine/core/Console.h"
#include "engine/render/RenderDeviceDetail.h"
#include "engine/render/Texture2D.h"

namespace engine {

RenderDevice::Upload* RenderDevice::TextureFor(const Texture2D* texture) {
    Upload& upload = textures_[texture];
    bool sameObject = upload.texture != nullptr && upload.slot == texture->Slot() &&
                      upload.generation == texture->Generation();
    if (sameObject && upload.version == texture->appliedVersion() && upload.width == texture->width() &&
        upload.height == texture->height())
        return &upload;
    if (upload.texture != nullptr &&
        (!sameObject || upload.width != texture->width() || upload.height != texture->height())) {
        Flush();
        Retire(upload.texture);
        upload.texture = nullptr;
    } else if (upload.texture != nullptr && holding_) {
        // Held batches still sample the old pixels: they keep the old texture until drawn.
        Flush();
        Retire(upload.texture);
        upload.texture = nullptr;
    }
    int w = texture->width(), h = texture->height();
    if (upload.texture == nullptr) {
        upload.texture = SdlCreateTexture(SDL_TEXTUREACCESS_STATIC, w, h);
        if (upload.texture == nullptr) {
            Console::LogError(
                fmt::format("RenderDevice: texture {} x {} not created: {}", w, h, SDL_GetError()));
            textures_.erase(texture);
            return nullptr;
        }
        SDL_SetTextureBlendMode(upload.texture, SDL_BLENDMODE_BLEND);
    } else {
        Flush();
    }
    SdlScaleMode(upload.texture,
                 texture->filterMode() == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    std::vector<Color32> flipped(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(&flipped[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w)],
                    texture->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<std::size_t>(w) * 4);
    }
    SdlUpdateTexture(upload.texture, flipped.data(), w * 4);
    // The device keeps its own copy: pixels that can be made again are not kept twice.
    texture->ReleasePixelsAfterUpload();
    upload.opaque = std::all_of(flipped.begin(), flipped.end(), [](const Color32& c) { return c.a == 255; });
    upload.slot = texture->Slot();
    upload.generation = texture->Generation();
    upload.version = texture->appliedVersion();
    upload.width = w;
    upload.height = h;
    return &upload;
}

void RenderDevice::Retire(SDL_Texture* texture) {
    if (texture == nullptr) return;
    if (holding_)
        retired_.push_back(texture);
    else
        SdlDestroy(texture);
}

void RenderDevice::DestroyRetired() {
    for (SDL_Texture* t : retired_) SdlDestroy(t);
    retired_.clear();
}

void RenderDevice::EvictDeadTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!Object::IsAlive(it->second.slot, it->second.generation)) {
            if (it->second.texture != nullptr) SdlDestroy(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
