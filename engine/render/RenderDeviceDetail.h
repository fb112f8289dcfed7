// Pieces of the render device shared by its source files: the band renderers' frame record
// and the software rasteriser's triangle splitting. Not for use outside engine/render.
#pragma once
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace engine {
namespace render_detail {

// Appends triangle (a, b, c) of `vertices`, halved until SDL's software rasteriser can draw
// each piece.
void AppendSoftwareTriangle(std::vector<DrawVertex>& vertices, std::vector<int>& indices, int a, int b, int c,
                            int texW, int texH, int depth = 0);

}  // namespace render_detail

// The draws of a frame kept for the band renderers, and the threads drawing them. Band 0 is
// the device's own renderer over the frame; band k > 0 has a renderer over its own SDL
// surface on the same pixels, and its own copy of every texture. The frame is cut into
// stripes of rows that the bands take one at a time as they get free, so a large effect
// anywhere, or a thread the machine holds back, is shared out. A layer's texture is pixels
// of our own that every band draws into (its surface is pointed at them), so any band may
// take any stripe from frame to frame.
struct RenderDevice::Bands {
    static constexpr int kStripeRows = 16;
    struct Band {
        SDL_Surface* surface = nullptr;  // over the frame's pixels
        bool owned = false;              // band 0 uses the device's surface and renderer
        SDL_Renderer* renderer = nullptr;
    };
    enum class Kind : std::uint8_t { Geometry, Fill, Clear, Target, CopyLayer };
    struct Op {
        Kind kind = Kind::Geometry;
        SDL_Texture* texture = nullptr;  // drawn, or the new target (null: the frame)
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        bool clipped = false;
        SDL_Rect clip{0, 0, 0, 0};
        SDL_Rect rect{0, 0, 0, 0};
        bool everywhere = false;  // else only inside `bounds`
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_Color color{0, 0, 0, 0};
        std::size_t vertexBegin = 0, vertexCount = 0, indexBegin = 0, indexCount = 0;
    };

    std::vector<Band> band;
    std::vector<SDL_Rect> stripes;
    std::atomic<std::size_t> next{0};
    void* frame = nullptr;  // the frame's pixels
    int pitch = 0;
    // Band k's copy of a texture of the device's renderer at [k - 1].
    std::unordered_map<SDL_Texture*, std::vector<SDL_Texture*>> twins;
    // The pixels of each layer texture (the device's texture is a stand-in of 1 x 1).
    std::unordered_map<SDL_Texture*, SDL_Surface*> layers;
    std::vector<Op> ops;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    std::uint64_t generation = 0;
    std::size_t remaining = 0;
    bool stop = false;

    ~Bands() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
        for (auto& [texture, copies] : twins) {
            for (SDL_Texture* c : copies) {
                if (c != nullptr) SDL_DestroyTexture(c);
            }
        }
        for (auto& [texture, pixels] : layers) SDL_FreeSurface(pixels);
        for (Band& b : band) {
            if (!b.owned) continue;  // the device's own
            if (b.renderer != nullptr) SDL_DestroyRenderer(b.renderer);
            if (b.surface != nullptr) SDL_FreeSurface(b.surface);
        }
    }

    void* PixelsOf(SDL_Texture* target) const {
        if (target == nullptr) return frame;
        auto it = layers.find(target);
        return it != layers.end() ? it->second->pixels : nullptr;
    }

    // Each run starts on the frame: a run begun while a texture is the target goes to it first.
    void Push(const Op& op, SDL_Texture* target) {
        if (ops.empty() && target != nullptr && op.kind != Kind::Target) {
            Op to;
            to.kind = Kind::Target;
            to.texture = target;
            to.everywhere = true;
            ops.push_back(to);
        }
        ops.push_back(op);
    }

    SDL_Texture* For(SDL_Texture* texture, std::size_t k) const {
        if (texture == nullptr || k == 0) return texture;
        auto it = twins.find(texture);
        return it != twins.end() && k - 1 < it->second.size() ? it->second[k - 1] : nullptr;
    }

    void Start() {
        for (std::size_t k = 1; k < band.size(); ++k) {
            threads.emplace_back([this, k] {
                std::uint64_t seen = 0;
                for (;;) {
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        wake.wait(lock, [&] { return stop || generation != seen; });
                        if (stop) break;
                        seen = generation;
                    }
                    Run(k);
                    std::lock_guard<std::mutex> lock(mutex);
                    if (--remaining == 0) done.notify_one();
                }
                SDL_TLSCleanup();  // SDL's per-thread data (its error text): freed by SDL's own threads only
            });
        }
    }

    void Execute() {
        if (ops.empty()) return;
        next = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++generation;
            remaining = band.size() - 1;
        }
        wake.notify_all();
        Run(0);
        {
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [&] { return remaining == 0; });
        }
        ops.clear();
        vertices.clear();
        indices.clear();
    }

    // Stripes as they come, each with every draw reaching into it, cut to the stripe as well.
    void Run(std::size_t k) {
        const Band& b = band[k];
        for (std::size_t s = next++; s < stripes.size(); s = next++) RunStripe(k, b, stripes[s]);
        b.surface->pixels = frame;
        SDL_RenderFlush(b.renderer);
        SDL_RenderSetClipRect(b.renderer, nullptr);
        SDL_SetRenderDrawBlendMode(b.renderer, SDL_BLENDMODE_BLEND);
    }

    void RunStripe(std::size_t k, const Band& b, const SDL_Rect& stripe) {
        SDL_Renderer* r = b.renderer;
        b.surface->pixels = frame;
        auto cut = [&](bool clipped, const SDL_Rect& clip) {
            SDL_Rect rect = stripe;
            if (clipped && SDL_IntersectRect(&clip, &stripe, &rect) == SDL_FALSE) return false;
            SDL_RenderSetClipRect(r, &rect);
            return true;
        };
        for (const Op& op : ops) {
            if (!op.everywhere && SDL_HasIntersection(&op.bounds, &stripe) == SDL_FALSE) continue;
            switch (op.kind) {
                case Kind::Target:
                    if (void* pixels = PixelsOf(op.texture)) b.surface->pixels = pixels;
                    break;
                case Kind::Clear:
                    // A clear fills the whole target: here, this stripe of it.
                    SDL_RenderSetClipRect(r, &stripe);
                    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
                    SDL_RenderFillRect(r, &stripe);
                    break;
                case Kind::Fill:
                    if (!cut(op.clipped, op.clip)) break;
                    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
                    SDL_RenderFillRect(r, &op.rect);
                    break;
                case Kind::CopyLayer: {
                    // SDL copies an opaque quad over the whole target of a texture of the
                    // target's size row by row: so do we, from the layer's pixels.
                    SDL_Rect rows = stripe;
                    if (op.clipped && SDL_IntersectRect(&op.clip, &stripe, &rows) == SDL_FALSE) break;
                    const void* from = PixelsOf(op.texture);
                    if (from == nullptr || from == b.surface->pixels) break;
                    for (int y = rows.y; y < rows.y + rows.h; ++y) {
                        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                                               static_cast<std::size_t>(rows.x) * 4;
                        std::memcpy(static_cast<std::uint8_t*>(b.surface->pixels) + at,
                                    static_cast<const std::uint8_t*>(from) + at,
                                    static_cast<std::size_t>(rows.w) * 4);
                    }
                    break;
                }
                case Kind::Geometry: {
                    if (!cut(op.clipped, op.clip)) break;
                    SDL_Texture* texture = For(op.texture, k);
                    if (texture != nullptr)
                        SDL_SetTextureBlendMode(texture, op.blend);
                    else
                        SDL_SetRenderDrawBlendMode(r, op.blend);
                    SDL_RenderGeometry(r, texture, vertices.data() + op.vertexBegin,
                                       static_cast<int>(op.vertexCount), indices.data() + op.indexBegin,
                                       static_cast<int>(op.indexCount));
                    break;
                }
            }
        }
    }
};

}  // namespace engine
