#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>

#include "engine/core/Console.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

SDL_Rect ToSdl(const PixelRect& r, int targetHeight) {
    return SDL_Rect{r.x, targetHeight - (r.y + r.height), r.width, r.height};
}

std::uint8_t Byte(float v) {
    return Color32::FromColor({v, 0, 0, 0}).r;
}

int RendererIndex(const char* name) {
    int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr &&
            std::strcmp(info.name, name) == 0)
            return i;
    }
    return -1;
}

bool AllOpaque(std::span<const DrawVertex> vertices) {
    for (const DrawVertex& v : vertices) {
        if (v.color.a != 255) return false;
    }
    return true;
}

// SDL's software rasteriser works on whole pixels doubled (one fixed-point bit) and
// multiplies the third corner's texel coordinate by the triangle's doubled area in a
// 32-bit int; past that it reads outside the texture and crashes. A full-screen image
// with a 512-texel sprite gets there.
std::int64_t SdlInt(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -1.0e8f, 1.0e8f));  // (int)v, as SDL does
}

bool TexelProductOverflows(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, int texW,
                           int texH) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t x0 = SdlInt(a.x) * 2, y0 = SdlInt(a.y) * 2, x1 = SdlInt(b.x) * 2, y1 = SdlInt(b.y) * 2,
                       x2 = SdlInt(c.x) * 2, y2 = SdlInt(c.y) * 2;
    const std::int64_t area = std::abs((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0));
    if (area == 0) return false;  // not drawn
    if (area > kMax) return true;
    const std::int64_t sx[3] = {SdlInt(a.u * static_cast<float>(texW)),
                                SdlInt(b.u * static_cast<float>(texW)),
                                SdlInt(c.u * static_cast<float>(texW))};
    const std::int64_t sy[3] = {SdlInt(a.v * static_cast<float>(texH)),
                                SdlInt(b.v * static_cast<float>(texH)),
                                SdlInt(c.v * static_cast<float>(texH))};
    // SDL first lowers the largest texel coordinate by one.
    auto third = [](const std::int64_t(&s)[3]) {
        const std::int64_t hi = std::max({s[0], s[1], s[2]}), lo = std::min({s[0], s[1], s[2]});
        return hi > lo && s[2] == hi ? s[2] - 1 : s[2];
    };
    return std::abs(third(sx)) * area > kMax || std::abs(third(sy)) * area > kMax;
}

// Appends triangle (a, b, c) of `vertices`, halved until SDL's software rasteriser can
// draw each piece. The new corner goes on a point of SDL's pixel grid on the edge it
// splits where the edge has one (every horizontal or vertical edge does), so the pieces
// cover exactly the pixels the whole triangle would.
void AppendSoftwareTriangle(std::vector<DrawVertex>& vertices, std::vector<int>& indices, int a, int b, int c,
                            int texW, int texH, int depth = 0) {
    const int corner[3] = {a, b, c};
    if (!TexelProductOverflows(vertices[a], vertices[b], vertices[c], texW, texH)) {
        indices.insert(indices.end(), corner, corner + 3);
        return;
    }
    if (depth >= 24) return;  // still too big: leaving it out beats reading outside the texture
    // Edge k runs from corner k to corner k + 1; `steps` grid points split it evenly.
    int best = -1;
    std::int64_t bestLength = 0, bestSteps = 1;
    for (int k = 0; k < 3; ++k) {
        const DrawVertex& p = vertices[corner[k]];
        const DrawVertex& q = vertices[corner[(k + 1) % 3]];
        const std::int64_t dx = std::abs(SdlInt(q.x) - SdlInt(p.x)), dy = std::abs(SdlInt(q.y) - SdlInt(p.y));
        const std::int64_t length = std::max(dx, dy), steps = std::gcd(dx, dy);
        if (length < 2) continue;
        const bool onGrid = steps >= 2, bestOnGrid = bestSteps >= 2;
        if (best < 0 || (onGrid && !bestOnGrid) || (onGrid == bestOnGrid && length > bestLength)) {
            best = k;
            bestLength = length;
            bestSteps = steps;
        }
    }
    if (best < 0) return;
    const DrawVertex p = vertices[corner[best]];
    const DrawVertex q = vertices[corner[(best + 1) % 3]];
    DrawVertex mid;
    float t = 0.5f;
    if (bestSteps >= 2) {
        const std::int64_t px = SdlInt(p.x), py = SdlInt(p.y);
        const std::int64_t half = bestSteps / 2;
        t = static_cast<float>(half) / static_cast<float>(bestSteps);
        mid.x = static_cast<float>(px + (SdlInt(q.x) - px) / bestSteps * half);
        mid.y = static_cast<float>(py + (SdlInt(q.y) - py) / bestSteps * half);
    } else {
        mid.x = p.x + (q.x - p.x) * t;
        mid.y = p.y + (q.y - p.y) * t;
    }
    auto mix = [t](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(
            std::lround(static_cast<float>(from) + static_cast<float>(to - from) * t));
    };
    mid.color = {mix(p.color.r, q.color.r), mix(p.color.g, q.color.g), mix(p.color.b, q.color.b),
                 mix(p.color.a, q.color.a)};
    mid.u = p.u + (q.u - p.u) * t;
    mid.v = p.v + (q.v - p.v) * t;
    const int m = static_cast<int>(vertices.size());
    vertices.push_back(mid);
    const int from = corner[best], to = corner[(best + 1) % 3], opposite = corner[(best + 2) % 3];
    AppendSoftwareTriangle(vertices, indices, from, m, opposite, texW, texH, depth + 1);
    AppendSoftwareTriangle(vertices, indices, m, to, opposite, texW, texH, depth + 1);
}

}  // namespace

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

namespace {

int gDefaultBands = 8;

// SDL works out the processor's features and its blitters' once, in statics: done here on
// one thread before the bands share them.
void WarmUpBlitters() {
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (a != nullptr && b != nullptr) {
        SDL_SetSurfaceBlendMode(a, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(a, nullptr, b, nullptr);
        SDL_BlitScaled(a, nullptr, b, nullptr);
        SDL_SetSurfaceColorMod(a, 10, 20, 30);
        SDL_BlitScaled(a, nullptr, b, nullptr);
    }
    if (a != nullptr) SDL_FreeSurface(a);
    if (b != nullptr) SDL_FreeSurface(b);
}

}  // namespace

RenderDevice::RenderDevice() = default;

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
    count = std::clamp(std::min(count, cores), 1, std::max(1, height_ / 128));
    if (count == bands()) return;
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
            b.surface = SDL_CreateRGBSurfaceWithFormatFrom(surface_->pixels, width_, height_, 32,
                                                           surface_->pitch, SDL_PIXELFORMAT_RGBA32);
            if (b.surface != nullptr) b.renderer = SDL_CreateSoftwareRenderer(b.surface);
            if (b.renderer == nullptr) {
                Console::LogWarning(std::string("RenderDevice: no band renderer, drawing in one: ") +
                                    SDL_GetError());
                if (b.surface != nullptr) SDL_FreeSurface(b.surface);
                return;  // `bands` frees the others
            }
            SDL_SetRenderDrawBlendMode(b.renderer, SDL_BLENDMODE_BLEND);
        }
        bands->band.push_back(b);
    }
    for (int y = 0; y < height_; y += Bands::kStripeRows)
        bands->stripes.push_back({0, y, width_, std::min(Bands::kStripeRows, height_ - y)});
    bands->frame = surface_->pixels;
    bands->pitch = surface_->pitch;
    bands->Start();
    bands_ = std::move(bands);
}

void RenderDevice::SdlClip(const int* rect) {
    // As SDL takes it: a rectangle without area removes the cut.
    const bool on = rect != nullptr && rect[2] > 0 && rect[3] > 0;
    sdlClipped_ = on;
    for (int i = 0; i < 4; ++i) sdlClip_[i] = on ? rect[i] : 0;
    if (bands_ != nullptr) return;
    if (!on) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{rect[0], rect[1], rect[2], rect[3]};
    SDL_RenderSetClipRect(renderer_, &r);
}

bool RenderDevice::SdlTarget(SDL_Texture* texture) {
    if (texture == sdlTarget_) return true;  // SDL does nothing either
    if (bands_ != nullptr) {
        Bands::Op op;
        op.kind = Bands::Kind::Target;
        op.texture = texture;
        op.everywhere = true;
        bands_->Push(op, sdlTarget_);
    } else if (SDL_SetRenderTarget(renderer_, texture) != 0) {
        return false;
    }
    // SDL keeps the screen's clip while a texture is the target, which starts without one.
    if (texture != nullptr && sdlTarget_ == nullptr) {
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
        op.bounds = op.rect;
        if (op.clipped && SDL_IntersectRect(&op.rect, &op.clip, &op.bounds) == SDL_FALSE) return;
        bands_->Push(op, sdlTarget_);
        return;
    }
    SDL_Rect r{rect[0], rect[1], rect[2], rect[3]};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, color[0], color[1], color[2], color[3]);
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SDL_Texture* RenderDevice::SdlCreateTexture(int access, int width, int height) {
    if (bands_ != nullptr && access == SDL_TEXTUREACCESS_TARGET) {
        // Pixels the bands draw into, laid out as the frame's; the device's texture names them.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (pixels != nullptr && (width != width_ || height != height_ || pixels->pitch != bands_->pitch)) {
            SDL_FreeSurface(pixels);
            pixels = nullptr;
        }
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
    for (std::size_t k = 1; k < bands_->band.size(); ++k) {
        SDL_Texture* copy =
            SDL_CreateTexture(bands_->band[k].renderer, SDL_PIXELFORMAT_RGBA32, access, width, height);
        if (copy == nullptr) {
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

std::optional<RenderPath> RenderPathFromName(std::string_view name) {
    if (name == "software") return RenderPath::Software;
    if (name == "opengl") return RenderPath::OpenGL;
    if (name == "auto") return RenderPath::Auto;
    return std::nullopt;
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

RenderDevice::~RenderDevice() {
    bands_.reset();  // what they still hold is not drawn
    DestroyRetired();
    for (auto& [key, layer] : layers_) {
        if (layer.texture != nullptr) SDL_DestroyTexture(layer.texture);
    }
    for (auto& [key, upload] : textures_) {
        if (upload.texture != nullptr) SDL_DestroyTexture(upload.texture);
    }
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
    if (ownsWindow_ && window_ != nullptr) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<RenderDevice> RenderDevice::CreateOffscreenGl(int width, int height) {
    std::unique_ptr<RenderDevice> device(new RenderDevice());
    // Each device holds its own count on SDL's video. Started here, it is the offscreen
    // driver, needing no display; the hint is put back so a later window still gets the
    // desktop's driver.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    const char* before = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string saved = before != nullptr ? before : "";
    if (!started) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (!started) {
        if (before != nullptr)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, saved.c_str());
        else
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (rc != 0) {
        Console::LogWarning(std::string("RenderDevice: no offscreen video driver: ") + SDL_GetError());
        return nullptr;
    }
    device->ownsVideo_ = true;
    device->window_ =
        SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    device->ownsWindow_ = device->window_ != nullptr;
    if (device->window_ == nullptr) {
        Console::LogWarning(std::string("RenderDevice: no OpenGL window: ") + SDL_GetError());
        return nullptr;
    }
    int index = RendererIndex("opengl");
    if (index >= 0) device->renderer_ = SDL_CreateRenderer(device->window_, index, SDL_RENDERER_ACCELERATED);
    if (device->renderer_ == nullptr) {
        Console::LogWarning(std::string("RenderDevice: no OpenGL renderer: ") + SDL_GetError());
        return nullptr;
    }
    device->name_ = "opengl";
    device->layerCaching_ = false;  // OpenGL draws the whole canvas about as fast as it copies it
    SDL_SetRenderDrawBlendMode(device->renderer_, SDL_BLENDMODE_BLEND);
    if (!device->EnsureTarget() || device->target_ == nullptr || device->width_ != width ||
        device->height_ != height) {
        Console::LogWarning(fmt::format("RenderDevice: the OpenGL target is {} x {}, not {} x {}",
                                        device->width_, device->height_, width, height));
        return nullptr;
    }
    return device;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateOffscreen(int width, int height, RenderPath path,
                                                            int bands) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Console::LogError(fmt::format("RenderDevice: offscreen size {} x {} refused", width, height));
        return nullptr;
    }
    if (path != RenderPath::Software) {
        if (auto gl = CreateOffscreenGl(width, height)) return gl;
        if (path == RenderPath::OpenGL) return nullptr;
        Console::Log("RenderDevice: OpenGL did not start offscreen; drawing in software");
    }
    std::unique_ptr<RenderDevice> device(new RenderDevice());
    device->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (device->surface_ == nullptr) {
        Console::LogError(std::string("RenderDevice: no offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    device->renderer_ = SDL_CreateSoftwareRenderer(device->surface_);
    if (device->renderer_ == nullptr) {
        Console::LogError(std::string("RenderDevice: no software renderer: ") + SDL_GetError());
        return nullptr;
    }
    device->width_ = width;
    device->height_ = height;
    device->name_ = "software";
    SDL_SetRenderDrawBlendMode(device->renderer_, SDL_BLENDMODE_BLEND);
    device->SetBands(bands > 0 ? bands : gDefaultBands);
    return device;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateForWindow(SDL_Window* window, RenderPath path) {
    if (window == nullptr) return nullptr;
    std::unique_ptr<RenderDevice> device(new RenderDevice());
    device->window_ = window;
    if (path == RenderPath::Software) {
        device->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    } else if (path == RenderPath::OpenGL) {
        int index = RendererIndex("opengl");
        if (index >= 0) device->renderer_ = SDL_CreateRenderer(window, index, 0);
        if (device->renderer_ == nullptr)
            Console::LogWarning(std::string("RenderDevice: no OpenGL renderer for the window: ") +
                                SDL_GetError());
    }
    if (device->renderer_ == nullptr) device->renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (device->renderer_ == nullptr)
        device->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (device->renderer_ == nullptr) {
        Console::LogError(std::string("RenderDevice: no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(device->renderer_, &info) == 0 && info.name != nullptr) device->name_ = info.name;
    device->layerCaching_ = device->name_ == "software";
    SDL_SetRenderDrawBlendMode(device->renderer_, SDL_BLENDMODE_BLEND);
    if (!device->EnsureTarget()) return nullptr;
    return device;
}

bool RenderDevice::EnsureTarget() {
    if (window_ == nullptr) return true;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        Console::LogError(std::string("RenderDevice: no output size: ") + SDL_GetError());
        return false;
    }
    if (w == width_ && h == height_ &&
        (target_ != nullptr || SDL_RenderTargetSupported(renderer_) == SDL_FALSE))
        return true;
    width_ = w;
    height_ = h;
    if (target_ != nullptr) {
        SdlTarget(nullptr);
        SDL_DestroyTexture(target_);
        target_ = nullptr;
    }
    // Drawing into a texture keeps the last frame readable after it was shown.
    if (SDL_RenderTargetSupported(renderer_) == SDL_TRUE) {
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (target_ != nullptr) SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    }
    return true;
}

void RenderDevice::BeginFrame() {
    if (inLayer_) EndLayer();
    EvictDeadTextures();
    EnsureTarget();
    if (target_ != nullptr) SdlTarget(target_);
    SdlClip(nullptr);
}

void RenderDevice::Clear(Color color) {
    BreakLayer();
    Flush();
    SdlClear({Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)});
}

void RenderDevice::Clear(Color color, const PixelRect& area) {
    BreakLayer();
    Flush();
    PixelRect r = area.Intersect({0, 0, width_, height_});
    if (r.empty()) return;
    SDL_Rect rect = ToSdl(r, height_);
    SdlFill({rect.x, rect.y, rect.w, rect.h}, {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)});
}

void RenderDevice::SetClip(const PixelRect* clip) {
    Flush();
    clipOn_ = clip != nullptr;
    if (clip != nullptr) {
        PixelRect r = clip->Intersect({0, 0, width_, height_});
        // An empty clip must still clip everything; SDL reads a zero-size rectangle as "none".
        if (r.empty()) r = {-2, -2, 1, 1};
        SDL_Rect rect = ToSdl(r, height_);
        clipRect_[0] = rect.x;
        clipRect_[1] = rect.y;
        clipRect_[2] = rect.w;
        clipRect_[3] = rect.h;
    }
    if (!holding_) ApplyClipState();
}

void RenderDevice::ApplyClipState() {
    SdlClip(clipOn_ ? clipRect_ : nullptr);
}

void RenderDevice::Draw(const Texture2D* texture, std::span<const DrawVertex> vertices,
                        std::span<const int> indices) {
    if (vertices.empty() || indices.empty()) return;
    int count = static_cast<int>(vertices.size());
    // A bad index would make SDL refuse the whole batch: leave this list out instead.
    for (int i : indices) {
        if (i < 0 || i >= count) return;
    }
    Upload* upload = texture != nullptr ? TextureFor(texture) : nullptr;
    if (texture != nullptr && upload == nullptr) return;
    SDL_Texture* sdlTexture = upload != nullptr ? upload->texture : nullptr;
    bool opaque = (upload == nullptr || upload->opaque) && AllOpaque(vertices);
    if (holding_ && layerFirstDraw_) {
        layerCovers_ = layerCaching_ && opaque && !clipOn_ && CoversTarget(vertices, indices);
        // A layer that lets what is below show through is drawn as it comes.
        if (!layerCovers_) BreakLayer();
    }
    layerFirstDraw_ = false;
    if (sdlTexture != pendingTexture_ || opaque != pendingOpaque_) Flush();
    pendingTexture_ = sdlTexture;
    pendingOpaque_ = opaque;
    pendingSlot_ = upload != nullptr ? upload->slot : 0;
    pendingGeneration_ = upload != nullptr ? upload->generation : 0;
    pendingVersion_ = upload != nullptr ? upload->version : 0;
    int base = static_cast<int>(pending_.size());
    for (const DrawVertex& v : vertices) {
        pending_.push_back({v.x, static_cast<float>(height_) - v.y, v.color, v.u, 1.0f - v.v});
    }
    std::size_t whole = indices.size() - indices.size() % 3;
    if (sdlTexture != nullptr && name_ == "software") {
        for (std::size_t k = 0; k < whole; k += 3)
            AppendSoftwareTriangle(pending_, pendingIndices_, base + indices[k], base + indices[k + 1],
                                   base + indices[k + 2], upload->width, upload->height);
        return;
    }
    for (std::size_t k = 0; k < whole; ++k) pendingIndices_.push_back(base + indices[k]);
}

void RenderDevice::Flush() {
    if (!pending_.empty() && pendingIndices_.size() >= 3) {
        if (holding_) {
            RecordedBatch batch;
            batch.texture = pendingTexture_;
            batch.blendMode = static_cast<int>(pendingOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            batch.clipped = clipOn_;
            std::copy(clipRect_, clipRect_ + 4, batch.clip);
            batch.vertices = pending_;
            batch.indices = pendingIndices_;
            batch.textureSlot = pendingSlot_;
            batch.textureGeneration = pendingGeneration_;
            batch.textureVersion = pendingVersion_;
            held_.push_back(std::move(batch));
        } else {
            Geometry(pendingTexture_, pendingOpaque_, pending_, pendingIndices_);
        }
    }
    pending_.clear();
    pendingIndices_.clear();
    pendingTexture_ = nullptr;
    pendingOpaque_ = false;
}

void RenderDevice::Geometry(SDL_Texture* texture, bool opaque, const std::vector<DrawVertex>& vertices,
                            const std::vector<int>& indices) {
    int indexCount = static_cast<int>(indices.size());
    SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (bands_ != nullptr) {
        Bands::Op op;
        // Only a layer's copy draws a layer texture: an opaque quad over the whole target.
        op.kind = bands_->layers.count(texture) != 0 ? Bands::Kind::CopyLayer : Bands::Kind::Geometry;
        op.texture = texture;
        op.blend = mode;
        op.clipped = sdlClipped_;
        op.clip = {sdlClip_[0], sdlClip_[1], sdlClip_[2], sdlClip_[3]};
        op.vertexBegin = bands_->vertices.size();
        op.vertexCount = vertices.size();
        op.indexBegin = bands_->indices.size();
        op.indexCount = indices.size();
        // What it can reach: its corners, two pixels more for SDL's rounding to its grid.
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        bool finite = true;
        for (const DrawVertex& d : vertices) {
            finite = finite && std::isfinite(d.x) && std::isfinite(d.y);
            x0 = std::min(x0, d.x), x1 = std::max(x1, d.x), y0 = std::min(y0, d.y), y1 = std::max(y1, d.y);
        }
        if (!finite || vertices.empty()) {
            op.everywhere = true;
        } else {
            auto low = [](float f) {
                return static_cast<int>(std::clamp(std::floor(f), -1.0e8f, 1.0e8f)) - 2;
            };
            auto high = [](float f) {
                return static_cast<int>(std::clamp(std::ceil(f), -1.0e8f, 1.0e8f)) + 2;
            };
            op.bounds = {low(x0), low(y0), high(x1) - low(x0), high(y1) - low(y0)};
        }
        const auto* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
        bands_->vertices.insert(bands_->vertices.end(), v, v + vertices.size());
        bands_->indices.insert(bands_->indices.end(), indices.begin(), indices.end());
        bands_->Push(op, sdlTarget_);
    } else {
        if (texture != nullptr)
            SDL_SetTextureBlendMode(texture, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                           static_cast<int>(vertices.size()), indices.data(), indexCount);
        if (texture == nullptr && opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    ++drawCalls_;
    if (recording_) {
        RecordedBatch batch;
        batch.texture = texture;
        batch.blendMode = static_cast<int>(mode);
        batch.clipped = sdlClipped_;
        std::copy(sdlClip_, sdlClip_ + 4, batch.clip);
        batch.vertices = vertices;
        batch.indices = indices;
        recorded_.push_back(std::move(batch));
    }
}

void RenderDevice::Replay(const std::vector<RecordedBatch>& batches, std::size_t begin, std::size_t end) {
    end = std::min(end, batches.size());
    for (std::size_t i = begin; i < end; ++i) {
        const RecordedBatch& b = batches[i];
        SdlClip(b.clipped ? b.clip : nullptr);
        Geometry(b.texture, b.blendMode == SDL_BLENDMODE_NONE, b.vertices, b.indices);
    }
    if (begin < end) layerBatchesDrawn_ += end - begin;
    ApplyClipState();
}

bool RenderDevice::CoversTarget(std::span<const DrawVertex> vertices, std::span<const int> indices) const {
    // Two triangles over the four corners of an axis-aligned rectangle, split on a diagonal.
    if (vertices.size() != 4 || indices.size() != 6) return false;
    float x0 = vertices[0].x, x1 = x0, y0 = vertices[0].y, y1 = y0;
    for (const DrawVertex& v : vertices) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    if (x0 > 0 || y0 > 0 || x1 < static_cast<float>(width_) || y1 < static_cast<float>(height_)) return false;
    int corners = 0;
    for (const DrawVertex& v : vertices) {
        if ((v.x != x0 && v.x != x1) || (v.y != y0 && v.y != y1)) return false;
        corners |= 1 << ((v.x == x1 ? 1 : 0) + (v.y == y1 ? 2 : 0));
    }
    if (corners != 0xF) return false;
    int first = (1 << indices[0]) | (1 << indices[1]) | (1 << indices[2]);
    int second = (1 << indices[3]) | (1 << indices[4]) | (1 << indices[5]);
    int shared = first & second;
    if ((first | second) != 0xF || std::popcount(static_cast<unsigned>(shared)) != 2 ||
        std::popcount(static_cast<unsigned>(first)) != 3 || std::popcount(static_cast<unsigned>(second)) != 3)
        return false;
    int a = std::countr_zero(static_cast<unsigned>(shared));
    int b = 31 - std::countl_zero(static_cast<unsigned>(shared));
    const DrawVertex& p = vertices[static_cast<std::size_t>(a)];
    const DrawVertex& q = vertices[static_cast<std::size_t>(b)];
    return p.x != q.x && p.y != q.y;
}

void RenderDevice::SetLayerCaching(bool on) {
    layerCaching_ = on;
    if (on) return;
    for (auto& [key, layer] : layers_) {
        if (layer.texture != nullptr) SdlDestroy(layer.texture);
    }
    layers_.clear();
}

void RenderDevice::BeginLayer(std::uint64_t key) {
    if (inLayer_) EndLayer();
    Flush();
    inLayer_ = true;
    holding_ = true;
    layerKey_ = key;
    layerCovers_ = false;
    layerFirstDraw_ = true;
    held_.clear();
}

void RenderDevice::BreakLayer() {
    if (!holding_) return;
    Flush();
    holding_ = false;
    Replay(held_, 0, held_.size());
    held_.clear();
    DestroyRetired();
}

namespace {

using Box = RenderDevice::LayerBox;

Box Meet(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box Join(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Adds `box` to a list of boxes, merged with those it overlaps or nearly fills a box with:
// each box drawn again costs a pass over the layer's batches.
void AddBox(std::vector<Box>& boxes, Box box) {
    constexpr long long kSlack = 64 * 64;
    constexpr std::size_t kMostBoxes = 24;
    if (box.empty()) return;
    for (std::size_t i = 0; i < boxes.size();) {
        const Box joined = Join(boxes[i], box);
        if (!Meet(boxes[i], box).empty() || joined.area() <= boxes[i].area() + box.area() + kSlack) {
            box = joined;
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    boxes.push_back(box);
    if (boxes.size() > kMostBoxes) {
        Box all = boxes.front();
        for (const Box& b : boxes) all = Join(all, b);
        boxes.assign(1, all);
    }
}

std::uint64_t HashOf(const RenderDevice::RecordedBatch& b) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const auto texture = reinterpret_cast<std::uintptr_t>(b.texture);
    mix(&texture, sizeof texture);
    mix(&b.blendMode, sizeof b.blendMode);
    mix(&b.clipped, sizeof b.clipped);
    if (b.clipped) mix(b.clip, sizeof b.clip);
    mix(&b.textureSlot, sizeof b.textureSlot);
    mix(&b.textureGeneration, sizeof b.textureGeneration);
    mix(&b.textureVersion, sizeof b.textureVersion);
    for (const DrawVertex& v : b.vertices) {
        mix(&v.x, sizeof v.x);
        mix(&v.y, sizeof v.y);
        mix(&v.color, sizeof v.color);
        mix(&v.u, sizeof v.u);
        mix(&v.v, sizeof v.v);
    }
    mix(b.indices.data(), b.indices.size() * sizeof(int));
    return h;
}

// For each of `now`, the index in `was` of the same batch in the longest common run in
// order (by hash), or none. Both lists start with `prefix` equal batches.
std::vector<std::size_t> MatchBatches(const std::vector<std::uint64_t>& was,
                                      const std::vector<std::uint64_t>& now, std::size_t prefix) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr std::size_t kMostCells = 1 << 18;
    std::vector<std::size_t> match(now.size(), kNone);
    for (std::size_t j = 0; j < prefix; ++j) match[j] = j;
    std::size_t wasEnd = was.size(), nowEnd = now.size();
    while (wasEnd > prefix && nowEnd > prefix && was[wasEnd - 1] == now[nowEnd - 1])
        match[--nowEnd] = --wasEnd;
    const std::size_t rows = wasEnd - prefix, cols = nowEnd - prefix;
    if (rows == 0 || cols == 0 || rows * cols > kMostCells) return match;
    // Lengths of the longest common runs of the tails, then walked from the front.
    std::vector<std::uint32_t> table((rows + 1) * (cols + 1), 0);
    auto at = [&](std::size_t r, std::size_t c) -> std::uint32_t& { return table[r * (cols + 1) + c]; };
    for (std::size_t r = rows; r-- > 0;) {
        for (std::size_t c = cols; c-- > 0;) {
            at(r, c) = was[prefix + r] == now[prefix + c] ? at(r + 1, c + 1) + 1
                                                          : std::max(at(r + 1, c), at(r, c + 1));
        }
    }
    for (std::size_t r = 0, c = 0; r < rows && c < cols;) {
        if (was[prefix + r] == now[prefix + c]) {
            match[prefix + c] = prefix + r;
            ++r;
            ++c;
        } else if (at(r + 1, c) >= at(r, c + 1)) {
            ++r;
        } else {
            ++c;
        }
    }
    return match;
}

}  // namespace

RenderDevice::LayerBox RenderDevice::BoundsOf(const RecordedBatch& batch) const {
    const Box target{0, 0, width_, height_};
    if (batch.vertices.empty()) return {};
    float x0 = batch.vertices[0].x, x1 = x0, y0 = batch.vertices[0].y, y1 = y0;
    for (const DrawVertex& v : batch.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return target;
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // A margin of two pixels covers SDL's rounding of edges to its pixel grid.
    auto low = [](float v) { return static_cast<int>(std::clamp(std::floor(v), -1.0e8f, 1.0e8f)) - 2; };
    auto high = [](float v) { return static_cast<int>(std::clamp(std::ceil(v), -1.0e8f, 1.0e8f)) + 2; };
    Box box = Meet({low(x0), low(y0), high(x1), high(y1)}, target);
    if (batch.clipped)
        box = Meet(box, {batch.clip[0], batch.clip[1], batch.clip[0] + batch.clip[2],
                         batch.clip[1] + batch.clip[3]});
    return box.empty() ? Box{} : box;
}

void RenderDevice::Redraw(const std::vector<RecordedBatch>& batches, const std::vector<Box>& bounds,
                          std::size_t count, const std::vector<Box>& boxes) {
    count = std::min(count, batches.size());
    for (const Box& box : boxes) {
        for (std::size_t j = 0; j < count; ++j) {
            if (Meet(bounds[j], box).empty()) continue;
            const RecordedBatch& b = batches[j];
            Box cut = box;
            if (b.clipped)
                cut = Meet(cut, {b.clip[0], b.clip[1], b.clip[0] + b.clip[2], b.clip[1] + b.clip[3]});
            if (cut.empty()) continue;
            const int rect[4] = {cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0};
            SdlClip(rect);
            Geometry(b.texture, b.blendMode == SDL_BLENDMODE_NONE, b.vertices, b.indices);
            ++layerBatchesDrawn_;
        }
    }
    ApplyClipState();
}

bool RenderDevice::DrawIntoLayer(Layer& layer, const std::function<void()>& draw) {
    if (layer.texture == nullptr) {
        layer.texture = SdlCreateTexture(SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (layer.texture == nullptr) return false;
        layer.width = width_;
        layer.height = height_;
        SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
        SdlScaleMode(layer.texture, SDL_ScaleModeNearest);
    }
    SDL_Texture* previous = sdlTarget_;
    if (!SdlTarget(layer.texture)) return false;
    const bool recording = recording_;
    recording_ = false;  // the copy is what the frame draws
    draw();
    recording_ = recording;
    SdlTarget(previous);
    return true;
}

void RenderDevice::EndLayer() {
    if (!inLayer_) return;
    Flush();
    inLayer_ = false;
    DrawLayer();
    DestroyRetired();
}

void RenderDevice::DrawLayer() {
    if (!holding_) {
        // Drawn as it came (the target was cleared or read on the way).
        if (auto it = layers_.find(layerKey_); it != layers_.end()) {
            if (it->second.texture != nullptr) SdlDestroy(it->second.texture);
            layers_.erase(it);
        }
        return;
    }
    holding_ = false;
    bool targets = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    if (!layerCaching_ || !layerCovers_ || held_.empty() || !targets) {
        Replay(held_, 0, held_.size());
        held_.clear();
        return;
    }
    Layer& layer = layers_[layerKey_];
    layer.frame = frame_;
    if (layer.texture != nullptr && (layer.width != width_ || layer.height != height_)) {
        SdlDestroy(layer.texture);
        layer.texture = nullptr;
        layer.cachedCount = 0;
    }
    const std::vector<RecordedBatch>& was = layer.batches;
    const std::size_t count = held_.size(), wasCount = was.size();
    std::vector<Box> bounds(count);
    std::vector<std::uint64_t> hashes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bounds[i] = BoundsOf(held_[i]);
        hashes[i] = HashOf(held_[i]);
    }
    std::size_t prefix = 0;
    while (prefix < count && prefix < wasCount && held_[prefix] == was[prefix]) ++prefix;
    const std::size_t use = layer.texture != nullptr ? std::min(layer.cachedCount, wasCount) : 0;
    auto keep = [&](std::size_t cached) {
        layer.batches = std::move(held_);
        layer.bounds = std::move(bounds);
        layer.hashes = std::move(hashes);
        layer.cachedCount = cached;
        held_.clear();
    };
    auto direct = [&] {
        Replay(held_, 0, count);
        if (layer.texture != nullptr) SdlDestroy(layer.texture);
        layer.texture = nullptr;
        keep(0);
    };
    std::size_t cut = prefix;
    bool drawn = false;  // the texture got new pixels this frame
    bool ok = true;
    if (use == 0) {
        // Filled with what held still since last frame; the backdrop alone is not worth a copy.
        if (prefix < 2) return direct();
        ok = DrawIntoLayer(layer, [&] { Replay(held_, 0, prefix); });
        drawn = true;
    } else {
        LayerPlan plan = PlanLayer(layer, use, prefix, bounds, hashes);
        cut = plan.cut;
        if (plan.append) {
            if (cut > use) {
                ok = DrawIntoLayer(layer, [&] { Replay(held_, use, cut); });
                drawn = true;
            }
        } else if (!plan.boxes.empty()) {
            ok = DrawIntoLayer(layer, [&] { Redraw(held_, bounds, cut, plan.boxes); });
            drawn = true;
        }
    }
    if (!ok) return direct();
    if (!drawn) ++layerCopies_;
    // The copy as geometry, so a recording draws it again the same way.
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const Color32 white{255, 255, 255, 255};
    std::vector<DrawVertex> quad = {
        {0, 0, white, 0, 0}, {w, 0, white, 1, 0}, {w, h, white, 1, 1}, {0, h, white, 0, 1}};
    static const std::vector<int> kQuad = {0, 1, 2, 2, 3, 0};
    SdlClip(nullptr);
    Geometry(layer.texture, true, quad, kQuad);
    ApplyClipState();
    // What the texture does not hold is drawn over it.
    Replay(held_, cut, count);
    keep(cut);
}

RenderDevice::LayerPlan RenderDevice::PlanLayer(const Layer& layer, std::size_t use, std::size_t prefix,
                                                const std::vector<Box>& bounds,
                                                const std::vector<std::uint64_t>& hashes) const {
    // The texture holds the first `use` batches of last frame's list. It is brought to the
    // first `cut` batches of this frame's, and the rest is drawn over the copy. A batch
    // that changed this frame is taken to change again the next: kept in the texture, it is
    // drawn again there (with everything below it, inside the boxes it touches); drawn over
    // the copy, only itself. The cut drawing the fewest pixels now and in the next frames
    // wins; on a tie, the one keeping more in the texture.
    constexpr long long kRedrawCost = 2;  // a pixel drawn again passes every batch below it
    const std::vector<RecordedBatch>& was = layer.batches;
    const std::vector<RecordedBatch>& now = held_;
    const std::size_t count = now.size(), wasCount = was.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Last frame's batch each batch stands for: the longest run of equal batches in the same
    // order, and between two of them, batches one for one where both sides have as many.
    std::vector<std::size_t> match = MatchBatches(layer.hashes, hashes, prefix);
    for (std::size_t j = 0; j < count; ++j) {
        if (match[j] != kNone && !(was[match[j]] == now[j])) match[j] = kNone;  // a hash collision
    }
    for (std::size_t i = 0, j = 0;;) {
        std::size_t nj = j;
        while (nj < count && match[nj] == kNone) ++nj;
        const std::size_t ni = nj < count ? match[nj] : wasCount;
        if (ni >= i && nj - j == ni - i) {
            for (std::size_t k = 0; k < nj - j; ++k) match[j + k] = i + k;
        }
        if (nj >= count) break;
        i = ni + 1;
        j = nj + 1;
    }
    // For each batch: what taking it into the texture draws again, whether it changed, and
    // its own pixels.
    std::vector<std::vector<Box>> take(count);
    std::vector<long long> takeArea(count, 0), own(count, 0);
    std::vector<char> changed(count, 0);
    for (std::size_t j = 0; j < count; ++j) {
        own[j] = bounds[j].area();
        const std::size_t i = match[j];
        changed[j] = i == kNone || !(was[i] == now[j]);
        if (i != kNone && i < use) {
            if (changed[j]) ChangedParts(was[i], layer.bounds[i], now[j], bounds[j], take[j]);
        } else {
            AddBox(take[j], bounds[j]);
        }
        for (const Box& b : take[j]) takeArea[j] += b.area();
    }
    // Last frame's batches in the texture that nothing of this frame stands for go in any case.
    std::vector<Box> gone;
    std::vector<char> matched(use, 0);
    for (std::size_t j = 0; j < count; ++j) {
        if (match[j] != kNone && match[j] < use) matched[match[j]] = 1;
    }
    for (std::size_t i = 0; i < use; ++i) {
        if (!matched[i]) AddBox(gone, layer.bounds[i]);
    }
    long long goneArea = 0;
    for (const Box& b : gone) goneArea += b.area();
    // Appending is exact while the texture holds this frame's first batches unchanged.
    const bool appendable = prefix >= use;
    long long best = 0;
    std::size_t bestCut = 0;
    bool first = true;
    // Sums over the batches after the cut, updated as the cut moves down.
    long long after = 0, leaving = 0;
    for (std::size_t j = 0; j < count; ++j) {
        after += own[j];
        if (match[j] != kNone && match[j] < use) leaving += layer.bounds[match[j]].area();
    }
    long long before = 0, again = 0, appended = 0;
    for (std::size_t cut = 0; cut <= count; ++cut) {
        if (cut > 0) {
            const std::size_t j = cut - 1;
            after -= own[j];
            if (match[j] != kNone && match[j] < use) leaving -= layer.bounds[match[j]].area();
            before += takeArea[j];
            if (changed[j]) again += takeArea[j];
            if (j >= use) appended += own[j];
        }
        if (cut == 0) continue;
        long long nowCost = appendable && cut >= use ? appended : kRedrawCost * (before + leaving + goneArea);
        // What the next frames draw again counts twice: it comes back while the change goes on.
        const long long cost = nowCost + after + 2 * (after + kRedrawCost * again);
        if (first || cost <= best) {
            best = cost;
            bestCut = cut;
            first = false;
        }
    }
    LayerPlan plan;
    plan.cut = bestCut;
    plan.append = appendable && bestCut >= use;
    if (!plan.append) {
        plan.boxes = gone;
        for (std::size_t j = 0; j < bestCut; ++j) {
            for (const Box& b : take[j]) AddBox(plan.boxes, b);
        }
        for (std::size_t j = bestCut; j < count; ++j) {
            if (match[j] != kNone && match[j] < use) AddBox(plan.boxes, layer.bounds[match[j]]);
        }
    }
    return plan;
}

void RenderDevice::ChangedParts(const RecordedBatch& a, const Box& aBounds, const RecordedBatch& b,
                                const Box& bBounds, std::vector<Box>& out) const {
    const bool sameShape = a.texture == b.texture && a.blendMode == b.blendMode && a.clipped == b.clipped &&
                           std::equal(a.clip, a.clip + 4, b.clip) && a.textureSlot == b.textureSlot &&
                           a.textureGeneration == b.textureGeneration &&
                           a.textureVersion == b.textureVersion && a.indices == b.indices &&
                           a.vertices.size() == b.vertices.size();
    if (!sameShape) {
        AddBox(out, aBounds);
        AddBox(out, bBounds);
        return;
    }
    // Same triangles: only those with a corner that changed draw differently.
    RecordedBatch one;
    one.clipped = a.clipped;
    std::copy(a.clip, a.clip + 4, one.clip);
    auto at = [](const RecordedBatch& r, int i) { return r.vertices[static_cast<std::size_t>(i)]; };
    for (std::size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const int i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        if (at(a, i0) == at(b, i0) && at(a, i1) == at(b, i1) && at(a, i2) == at(b, i2)) continue;
        for (const RecordedBatch* r : {&a, &b}) {
            one.vertices = {at(*r, i0), at(*r, i1), at(*r, i2)};
            AddBox(out, BoundsOf(one));
        }
    }
}

void RenderDevice::SetRecording(bool on) {
    Flush();
    recording_ = on;
    if (on) recorded_.clear();
}

void RenderDevice::Present() {
    if (inLayer_) EndLayer();
    Flush();
    // A layer not drawn this frame has gone (or is hidden): its texture is freed.
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (it->second.frame != frame_) {
            if (it->second.texture != nullptr) SdlDestroy(it->second.texture);
            it = layers_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
    if (window_ == nullptr || ownsWindow_) {
        SdlSync();
        SDL_RenderFlush(renderer_);
        return;
    }
    if (target_ != nullptr) {
        SdlTarget(nullptr);
        SdlClip(nullptr);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

bool RenderDevice::ReadPixels(const PixelRect& area, std::vector<Color32>& out) {
    if (area.empty() || area.x < 0 || area.y < 0 || area.x + area.width > width_ ||
        area.y + area.height > height_)
        return false;
    BreakLayer();
    Flush();
    out.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), Color32{});
    std::vector<Color32> rows(out.size());
    if (surface_ != nullptr) {
        SdlSync();
        SDL_RenderFlush(renderer_);
        SDL_Rect r = ToSdl(area, height_);
        for (int row = 0; row < area.height; ++row) {
            const auto* src =
                static_cast<const std::uint8_t*>(surface_->pixels) +
                static_cast<std::size_t>(r.y + row) * static_cast<std::size_t>(surface_->pitch) +
                static_cast<std::size_t>(r.x) * 4;
            std::memcpy(&rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width)], src,
                        static_cast<std::size_t>(area.width) * 4);
        }
    } else {
        SDL_Texture* previous = sdlTarget_;
        if (target_ != nullptr) SdlTarget(target_);
        SDL_Rect r = ToSdl(area, height_);
        int rc = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, rows.data(), area.width * 4);
        SdlTarget(previous);
        if (rc != 0) {
            Console::LogError(std::string("RenderDevice: reading pixels failed: ") + SDL_GetError());
            return false;
        }
    }
    // SDL's rows run top-down; ours bottom-up.
    for (int row = 0; row < area.height; ++row) {
        std::memcpy(
            &out[static_cast<std::size_t>(area.height - 1 - row) * static_cast<std::size_t>(area.width)],
            &rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width)],
            static_cast<std::size_t>(area.width) * 4);
    }
    return true;
}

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
