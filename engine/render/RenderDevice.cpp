/*
 * Turns lists of triangles in bottom-up pixel coordinates into SDL draw calls, offscreen or in a
 * window. Draw flips each list to SDL's top-down space and joins it to the pending batch while
 * texture and opacity stay the same. Flush ends the batch, sending it through Geometry or, while a
 * layer is held, storing it in held_. Code that changes the clip, clears or reads pixels flushes
 * first, or earlier draws would land in the wrong order or under the wrong clip. A frame runs from
 * BeginFrame, which selects the target, to Present, which finishes the picture and frees layers it
 * did not use.
 */
#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/Console.h"
#include "engine/render/RenderDeviceDetail.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Geometry passes DrawVertex arrays to SDL by reinterpret_cast, which needs the same size and
// field offsets in both structs. A change to either one stops the build here.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

// Flips a bottom-up rectangle into SDL's top-down rows. On a target 100 high, y 10 with height 20
// starts at row 100 - 30 = 70.
SDL_Rect ToSdl(const PixelRect& r, int targetHeight) {
    return SDL_Rect{r.x, targetHeight - (r.y + r.height), r.width, r.height};
}

// Goes through Color32 so that clear colours are converted to bytes by the same rule as vertex
// colours.
std::uint8_t Byte(float v) {
    return Color32::FromColor({v, 0, 0, 0}).r;
}

// Callers must test for -1 before passing the result on, because SDL_CreateRenderer reads -1 as
// "take the first driver that fits" and would quietly pick another one.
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

// One vertex below 255 is enough to need blending, since alpha is interpolated across the
// triangle.
bool AllOpaque(std::span<const DrawVertex> vertices) {
    for (const DrawVertex& v : vertices) {
        if (v.color.a != 255) return false;
    }
    return true;
}

}  // namespace

using render_detail::AppendSoftwareTriangle;

RenderDevice::RenderDevice() = default;

std::optional<RenderPath> RenderPathFromName(std::string_view name) {
    if (name == "software") return RenderPath::Software;
    if (name == "opengl") return RenderPath::OpenGL;
    if (name == "auto") return RenderPath::Auto;
    return std::nullopt;
}

// Rectangles that do not overlap, or only touch, give size 0, never a negative one. {0, 0, 10, 10}
// and {5, 5, 10, 10} give {5, 5, 5, 5}.
PixelRect PixelRect::Intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The order matters: textures go before the renderer that made them, and the renderer before the
// surface or window it draws to. A window passed to CreateForWindow belongs to the caller and is
// left alone. It also cleans up half-built devices when a factory returns null, hence the null
// checks.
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
    // Copied because the pointer from SDL_GetHint may no longer be valid once the hint is set
    // again.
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
    // Set as soon as the start succeeds, so that the returns below give the count back through the
    // destructor.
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
    device->glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    SDL_SetRenderDrawBlendMode(device->renderer_, SDL_BLENDMODE_BLEND);
    // EnsureTarget also returns true when no target texture could be made, so the texture is
    // checked separately. The size is compared because the window may not have got the size asked
    // for.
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
    // Auto tries OpenGL and falls back to software, while an explicit request for OpenGL gets null
    // instead of a substitute.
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
    // This renderer draws straight into the surface's memory, which is where ReadPixels later
    // copies from.
    device->renderer_ = SDL_CreateSoftwareRenderer(device->surface_);
    if (device->renderer_ == nullptr) {
        Console::LogError(std::string("RenderDevice: no software renderer: ") + SDL_GetError());
        return nullptr;
    }
    device->width_ = width;
    device->height_ = height;
    // Draw compares this name to choose how textured triangles are appended, so it must match the
    // name SDL gives its software driver.
    device->name_ = "software";
    SDL_SetRenderDrawBlendMode(device->renderer_, SDL_BLENDMODE_BLEND);
    device->SetBands(bands > 0 ? bands : defaultBands());
    return device;
}

// Unlike the offscreen case, a failed request does not end here: whichever path was asked for,
// SDL's own choice is tried next and its software renderer last. name_ then tells which driver was
// really obtained.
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

// Follows the output size of the window and remakes the target texture when it changes. A surface
// device has no window and keeps its first size. True does not promise a target: where SDL
// supports none, or creating it fails, target_ stays null and drawing goes directly to the window.
bool RenderDevice::EnsureTarget() {
    if (window_ == nullptr) return true;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        Console::LogError(std::string("RenderDevice: no output size: ") + SDL_GetError());
        return false;
    }
    // With an unchanged size there is still work to do if targets are supported but none exists,
    // so a failed creation is tried again on the next call.
    if (w == width_ && h == height_ &&
        (target_ != nullptr || SDL_RenderTargetSupported(renderer_) == SDL_FALSE))
        return true;
    width_ = w;
    height_ = h;
    if (target_ != nullptr) {
        // The texture must not be the current target when it is destroyed.
        SdlTarget(nullptr);
        SDL_DestroyTexture(target_);
        target_ = nullptr;
    }
    // Drawing into a texture keeps the last frame readable after it was shown.
    if (SDL_RenderTargetSupported(renderer_) == SDL_TRUE) {
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        // Without blending, the copy in Present replaces the window's pixels, whatever alpha the
        // frame ended with.
        if (target_ != nullptr) SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    }
    return true;
}

void RenderDevice::BeginFrame() {
    if (inLayer_) EndLayer();
    EvictDeadTextures();
    EnsureTarget();
    // Present leaves the window as the target, so the texture has to be selected again for each
    // frame.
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
    // Draws still pending belong before the clear; sent later, they would show on top of it.
    Flush();
    PixelRect r = area.Intersect({0, 0, width_, height_});
    if (r.empty()) return;
    SDL_Rect rect = ToSdl(r, height_);
    SdlFill({rect.x, rect.y, rect.w, rect.h}, {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)});
}

void RenderDevice::SetClip(const PixelRect* clip) {
    // The clip is read when a batch is flushed, not when it is drawn, so pending triangles must
    // leave before it changes.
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
    // While draws are held, SDL's clip stays as it is, because each held batch carries its own and
    // Replay sets it.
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
    // When there is no upload for a given texture the list is left out, not drawn as plain colour.
    if (texture != nullptr && upload == nullptr) return;
    SDL_Texture* sdlTexture = upload != nullptr ? upload->texture : nullptr;
    // Opaque draws can skip blending, which needs both the texture and the vertex colours to be
    // free of transparency.
    bool opaque = (upload == nullptr || upload->opaque) && AllOpaque(vertices);
    if (holding_ && layerFirstDraw_) {
        // The first draw decides whether the layer stays held: only an opaque, unclipped quad over
        // the whole target hides what is below it. A clip would leave part of the target
        // uncovered.
        layerCovers_ = layerCaching_ && opaque && !clipOn_ && CoversTarget(vertices, indices);
        // A layer that lets what is below show through is drawn as it comes.
        if (!layerCovers_) BreakLayer();
    }
    layerFirstDraw_ = false;
    // A batch has one texture and one blend mode, so a change in either ends it. Right after a
    // flush both are reset, and flushing the empty batch does nothing.
    if (sdlTexture != pendingTexture_ || opaque != pendingOpaque_) Flush();
    pendingTexture_ = sdlTexture;
    pendingOpaque_ = opaque;
    pendingSlot_ = upload != nullptr ? upload->slot : 0;
    pendingGeneration_ = upload != nullptr ? upload->generation : 0;
    pendingVersion_ = upload != nullptr ? upload->version : 0;
    int base = static_cast<int>(pending_.size());
    for (const DrawVertex& v : vertices) {
        // Flips position and texture row together: on a target 600 high, y 100 becomes 500 and v
        // 0.25 becomes 0.75.
        pending_.push_back({v.x, static_cast<float>(height_) - v.y, v.color, v.u, 1.0f - v.v});
    }
    // Leftover indices that make no whole triangle are dropped: of 8, the first 6 are used.
    std::size_t whole = indices.size() - indices.size() % 3;
    // Textured triangles on the software renderer go one by one through a helper that also takes
    // the texture's size. Others are appended unchanged, shifted by base to point at the vertices
    // just added.
    if (sdlTexture != nullptr && name_ == "software") {
        for (std::size_t k = 0; k < whole; k += 3)
            AppendSoftwareTriangle(pending_, pendingIndices_, base + indices[k], base + indices[k + 1],
                                   base + indices[k + 2], upload->width, upload->height);
        return;
    }
    for (std::size_t k = 0; k < whole; ++k) pendingIndices_.push_back(base + indices[k]);
}

// Ends the current batch and leaves the pending state empty in every case. Vertices without at
// least one triangle are discarded.
void RenderDevice::Flush() {
    if (!pending_.empty() && pendingIndices_.size() >= 3) {
        if (holding_) {
            RecordedBatch batch;
            batch.texture = pendingTexture_;
            batch.blendMode = static_cast<int>(pendingOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            // Takes the clip asked for by SetClip, because SDL's own clip is not updated while
            // draws are held.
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

// Sends one batch on its way. With bands it is only queued: vertices and indices are appended to
// shared arrays and the op remembers its part of them. Otherwise SDL draws it at once. In both
// cases it counts as a draw call and is added to the recording if that is on.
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
        // The begin offsets must be taken before the inserts further down, as they are the array
        // sizes without this batch.
        op.vertexBegin = bands_->vertices.size();
        op.vertexCount = vertices.size();
        op.indexBegin = bands_->indices.size();
        op.indexCount = indices.size();
        // What it can reach: its corners, two pixels more for SDL's rounding to its grid.
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        // A vertex at infinity or NaN gives no usable box, so the op is marked as reaching
        // everywhere.
        bool finite = true;
        for (const DrawVertex& d : vertices) {
            finite = finite && std::isfinite(d.x) && std::isfinite(d.y);
            x0 = std::min(x0, d.x), x1 = std::max(x1, d.x), y0 = std::min(y0, d.y), y1 = std::max(y1, d.y);
        }
        if (!finite || vertices.empty()) {
            op.everywhere = true;
        } else {
            // Converting a float beyond the int range is undefined, so the value is clamped first.
            // The limit also leaves room for the subtraction that gives the width.
            auto low = [](float f) {
                return static_cast<int>(std::clamp(std::floor(f), -1.0e8f, 1.0e8f)) - 2;
            };
            auto high = [](float f) {
                return static_cast<int>(std::clamp(std::ceil(f), -1.0e8f, 1.0e8f)) + 2;
            };
            // Corners from x 10.3 to 20.7 give 10 - 2 = 8 and 21 + 2 = 23, so the box starts at 8
            // and is 15 wide.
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
        // Puts back the blend mode that the factories set on the renderer.
        if (texture == nullptr && opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    ++drawCalls_;
    if (recording_) {
        RecordedBatch batch;
        batch.texture = texture;
        batch.blendMode = static_cast<int>(mode);
        // Records the clip SDL really has, not the one from SetClip, as the two differ while
        // Replay draws older batches.
        batch.clipped = sdlClipped_;
        std::copy(sdlClip_, sdlClip_ + 4, batch.clip);
        batch.vertices = vertices;
        batch.indices = indices;
        recorded_.push_back(std::move(batch));
    }
}

// Draws stored batches from begin up to, but not including, end, each under its own clip. An end
// past the list is cut: 2 to 10 of 5 batches draws 3.
void RenderDevice::Replay(const std::vector<RecordedBatch>& batches, std::size_t begin, std::size_t end) {
    end = std::min(end, batches.size());
    for (std::size_t i = begin; i < end; ++i) {
        const RecordedBatch& b = batches[i];
        SdlClip(b.clipped ? b.clip : nullptr);
        Geometry(b.texture, b.blendMode == SDL_BLENDMODE_NONE, b.vertices, b.indices);
    }
    if (begin < end) layerBatchesDrawn_ += end - begin;
    // The last batch's clip is still set, so the caller's own clip is put back for the draws that
    // follow.
    ApplyClipState();
}

// Strict on purpose: false only costs the shortcut, while a wrong true would let a layer hide
// pixels it does not paint. The indices must lie within 0 to 3, which Draw has already checked.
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
        // Numbers the corners 0 to 3, adding 1 for the right side and 2 for the high y. Four
        // different corners fill the mask to 0xF, and a repeated one leaves a gap.
        corners |= 1 << ((v.x == x1 ? 1 : 0) + (v.y == y1 ? 2 : 0));
    }
    if (corners != 0xF) return false;
    // Each triangle becomes a mask of the vertices it uses. Indices 0, 1, 2 and 0, 2, 3 give 0111
    // and 1101; together they use all four vertices and they share 0101, the two ends of the
    // common edge.
    int first = (1 << indices[0]) | (1 << indices[1]) | (1 << indices[2]);
    int second = (1 << indices[3]) | (1 << indices[4]) | (1 << indices[5]);
    int shared = first & second;
    if ((first | second) != 0xF || std::popcount(static_cast<unsigned>(shared)) != 2 ||
        std::popcount(static_cast<unsigned>(first)) != 3 || std::popcount(static_cast<unsigned>(second)) != 3)
        return false;
    // The lowest and highest set bits are the shared vertices; for 0101 these are 0 and 2.
    int a = std::countr_zero(static_cast<unsigned>(shared));
    int b = 31 - std::countl_zero(static_cast<unsigned>(shared));
    const DrawVertex& p = vertices[static_cast<std::size_t>(a)];
    const DrawVertex& q = vertices[static_cast<std::size_t>(b)];
    // The shared edge must be a diagonal. Triangles sharing a side, such as 0, 1, 2 and 0, 1, 3,
    // overlap and leave part of the rectangle bare.
    return p.x != q.x && p.y != q.y;
}

// Flushing first keeps draws made before the switch on the right side of it. The list is emptied
// only on starting, so it can still be read after recording stops.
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
    // An offscreen device has nothing to show, so its queued work is only finished, including the
    // wait for OpenGL where glFinish was found.
    if (window_ == nullptr || ownsWindow_) {
        SdlSync();
        SDL_RenderFlush(renderer_);
        if (glFinish_ != nullptr) glFinish_();
        return;
    }
    if (target_ != nullptr) {
        // Target and clip are both reset before the copy, so that the frame reaches the window
        // itself and is not cut by the last clip.
        SdlTarget(nullptr);
        SdlClip(nullptr);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

// Copies a rectangle into out, starting with the bottom-left pixel. An area that is empty or
// reaches outside the target is refused, not trimmed, and leaves out untouched.
bool RenderDevice::ReadPixels(const PixelRect& area, std::vector<Color32>& out) {
    if (area.empty() || area.x < 0 || area.y < 0 || area.x + area.width > width_ ||
        area.y + area.height > height_)
        return false;
    BreakLayer();
    Flush();
    // From here on out is overwritten, so a failed read returns false with out full of default
    // colours.
    out.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), Color32{});
    std::vector<Color32> rows(out.size());
    if (surface_ != nullptr) {
        // Queued bands and SDL's own command queue must be finished before the surface memory
        // holds the picture.
        SdlSync();
        SDL_RenderFlush(renderer_);
        SDL_Rect r = ToSdl(area, height_);
        for (int row = 0; row < area.height; ++row) {
            // Rows are found by the pitch, since SDL may pad them beyond width times 4 bytes. This
            // is also why they are copied one at a time.
            const auto* src =
                static_cast<const std::uint8_t*>(surface_->pixels) +
                static_cast<std::size_t>(r.y + row) * static_cast<std::size_t>(surface_->pitch) +
                static_cast<std::size_t>(r.x) * 4;
            std::memcpy(&rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width)], src,
                        static_cast<std::size_t>(area.width) * 4);
        }
    } else {
        // SDL reads from the current target, so the frame's texture is selected for the read and
        // the earlier target is restored, even on failure.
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
        // With a height of 3, SDL's row 0 goes to row 2 of out, and row 2 to row 0.
        std::memcpy(
            &out[static_cast<std::size_t>(area.height - 1 - row) * static_cast<std::size_t>(area.width)],
            &rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width)],
            static_cast<std::size_t>(area.width) * 4);
    }
    return true;
}
}  // namespace engine
