#pragma once
// One SDL2 renderer and what it draws into: a software renderer over an offscreen surface
// (no display needed), or a window's renderer drawing into a screen-sized target texture
// that Present copies to the window. Triangles come in screen pixels with y up from the
// bottom; consecutive draws with the same texture and clip go out as one
// SDL_RenderGeometry call. Textures are uploaded on first use and after each Apply.
// Opaque textures and colours are drawn without blending (the software renderer copies
// them instead of mixing every pixel), so a batch is one texture and one blend mode.
// A layer (a canvas) that starts with an opaque rectangle over the whole target keeps the
// part of it that did not change in a texture of its own and copies it.
// An offscreen software device can draw its frame in horizontal bands on threads: the same
// draws go to one software renderer per band, each cut to its band, over the same pixels.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color32.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace engine {

class Texture2D;

// Which SDL renderer an offscreen device uses: the software one over a surface, OpenGL in a
// hidden window of SDL's offscreen video driver (EGL, no display), or OpenGL when it starts
// and software otherwise.
enum class RenderPath { Software, OpenGL, Auto };
// "software", "opengl", "auto"; nullopt for anything else.
std::optional<RenderPath> RenderPathFromName(std::string_view name);

// Screen pixels, y up from the bottom edge.
struct DrawVertex {
    float x = 0, y = 0;
    Color32 color{255, 255, 255, 255};
    float u = 0, v = 0;
    friend bool operator==(const DrawVertex&, const DrawVertex&) = default;
};

// A pixel rectangle with its origin at the bottom-left corner of the target.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    PixelRect Intersect(const PixelRect& o) const;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class RenderDevice {
  public:
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // nullptr (with the reason on the console) when SDL refuses. Software draws in `bands`
    // bands (0: the default count).
    static std::unique_ptr<RenderDevice> CreateOffscreen(int width, int height,
                                                         RenderPath path = RenderPath::Software,
                                                         int bands = 0);
    // The renderer is created with flags 0 (or the named SDL driver) and falls back to
    // software.
    static std::unique_ptr<RenderDevice> CreateForWindow(SDL_Window* window,
                                                         RenderPath path = RenderPath::Auto);

    bool isWindow() const { return window_ != nullptr && !ownsWindow_; }
    RenderPath path() const { return name_ == "software" ? RenderPath::Software : RenderPath::OpenGL; }
    int width() const { return width_; }
    int height() const { return height_; }
    // SDL's name of the renderer in use ("software", "opengl", ...).
    const std::string& name() const { return name_; }

    // Starts a frame; a window's target follows its output size.
    void BeginFrame();
    // The whole target, or one area of it.
    void Clear(Color color);
    void Clear(Color color, const PixelRect& area);
    // Later draws are cut to the rectangle; nullptr removes the cut.
    void SetClip(const PixelRect* clip);
    // Indices refer to `vertices`; a null texture draws plain vertex colours.
    void Draw(const Texture2D* texture, std::span<const DrawVertex> vertices, std::span<const int> indices);
    void Flush();
    // Offscreen: finishes the frame. Window: shows it.
    void Present();

    // Offscreen software only: the frame is drawn in `count` horizontal bands at once, each
    // by a software renderer of its own (with its own copy of every texture) cut to its band,
    // on a thread of its own; draws wait until the frame is read or shown. 1 draws directly.
    // Bands never change a pixel: SDL composes each pixel the same whatever the cut.
    void SetBands(int count);
    int bands() const;
    // The band count of software devices made from now on; bands are at least 128 rows
    // high and one per core at most. 0 or 1: one renderer.
    static void SetDefaultBands(int count);
    static int defaultBands();

    // The last frame drawn, row 0 at the bottom; false when the area is not inside.
    bool ReadPixels(const PixelRect& area, std::vector<Color32>& out);
    std::uint64_t drawCalls() const { return drawCalls_; }
    std::size_t cachedTextureCount() const { return textures_.size(); }
    SDL_Renderer* sdlRenderer() const { return renderer_; }

    // The geometry calls of the frames drawn while recording, as SDL got them: a floor for
    // benchmarks, drawn again with bare SDL calls.
    struct RecordedBatch {
        SDL_Texture* texture = nullptr;
        int blendMode = 0;  // SDL_BlendMode
        bool clipped = false;
        int clip[4] = {0, 0, 0, 0};
        std::vector<DrawVertex> vertices;
        std::vector<int> indices;
        // The texture's object and pixel version: the same SDL texture gets new pixels.
        std::uint32_t textureSlot = 0, textureGeneration = 0;
        std::uint64_t textureVersion = 0;
        friend bool operator==(const RecordedBatch& a, const RecordedBatch& b) {
            return a.texture == b.texture && a.blendMode == b.blendMode && a.clipped == b.clipped &&
                   (!a.clipped || std::equal(a.clip, a.clip + 4, b.clip)) && a.textureSlot == b.textureSlot &&
                   a.textureGeneration == b.textureGeneration && a.textureVersion == b.textureVersion &&
                   a.indices == b.indices && a.vertices == b.vertices;
        }
    };
    void SetRecording(bool on);
    std::vector<RecordedBatch> TakeRecording() { return std::move(recorded_); }

    // Draws between BeginLayer and EndLayer are held back until EndLayer. A layer whose
    // first draw is an opaque rectangle over the whole unclipped target does not depend on
    // what lies below it: the leading batches (geometry, textures and their pixel versions,
    // clips) that equal the last frame's are drawn once into a texture of its own, and
    // later frames copy that texture and draw only the batches after it, while those
    // leading batches stay equal. Anything else is drawn as it came.
    // `key` names the layer from frame to frame.
    void BeginLayer(std::uint64_t key);
    void EndLayer();
    // On by default in software (where pixels are the cost), off on OpenGL; off draws every
    // layer as it comes.
    void SetLayerCaching(bool on);
    bool layerCaching() const { return layerCaching_; }
    // Frames a layer was copied from its texture (whole, or its first part with the rest
    // drawn over it), and the batches layers drew as geometry (not counting copies).
    std::uint64_t layerCopies() const { return layerCopies_; }
    std::uint64_t layerBatchesDrawn() const { return layerBatchesDrawn_; }

    // A pixel box in SDL coordinates (y down), [x0, x1) x [y0, y1).
    struct LayerBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    };

  private:
    RenderDevice();
    struct Upload {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
        std::uint64_t version = 0;
        int width = 0, height = 0;
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // every pixel's alpha is 255
    };
    Upload* TextureFor(const Texture2D* texture);
    void EvictDeadTextures();
    // A texture replaced while a layer holds batches that sample it lives until they are drawn.
    void Retire(SDL_Texture* texture);
    void DestroyRetired();
    bool EnsureTarget();
    static std::unique_ptr<RenderDevice> CreateOffscreenGl(int width, int height);
    // Every SDL call that draws or changes a texture goes through these. With bands, draws
    // are kept (with the clip and target SDL would draw them with) for the band renderers.
    void SdlClip(const int* rect);  // x, y, w, h in SDL coordinates; null: no cut
    bool SdlTarget(SDL_Texture* texture);
    void SdlClear(const std::uint8_t (&color)[4]);
    void SdlFill(const int (&rect)[4], const std::uint8_t (&color)[4]);
    SDL_Texture* SdlCreateTexture(int access, int width, int height);
    void SdlUpdateTexture(SDL_Texture* texture, const void* pixels, int pitch);
    void SdlScaleMode(SDL_Texture* texture, int mode);
    void SdlDestroy(SDL_Texture* texture);
    // Draws what the bands hold, all bands at once, and waits for them.
    void SdlSync();
    void Geometry(SDL_Texture* texture, bool opaque, const std::vector<DrawVertex>& vertices,
                  const std::vector<int>& indices);
    void Replay(const std::vector<RecordedBatch>& batches, std::size_t begin, std::size_t end);
    void ApplyClipState();
    // Draws what a layer held back and lets the rest of it through as it comes.
    void BreakLayer();
    bool CoversTarget(std::span<const DrawVertex> vertices, std::span<const int> indices) const;

    struct Layer {
        std::vector<RecordedBatch> batches;  // the last frame's
        std::vector<std::uint64_t> hashes;
        std::vector<LayerBox> bounds;  // what each of them can touch
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::size_t cachedCount = 0;  // the texture holds the first batches of `batches` drawn
        std::uint64_t frame = 0;
    };
    LayerBox BoundsOf(const RecordedBatch& batch) const;
    struct LayerPlan {
        std::size_t cut = 0;          // the texture holds this frame's first `cut` batches
        bool append = false;          // drawn on top of what it holds
        std::vector<LayerBox> boxes;  // or drawn again inside these
    };
    LayerPlan PlanLayer(const Layer& layer, std::size_t use, std::size_t prefix,
                        const std::vector<LayerBox>& bounds, const std::vector<std::uint64_t>& hashes) const;
    // Boxes outside which two batches draw the same pixels.
    void ChangedParts(const RecordedBatch& a, const LayerBox& aBounds, const RecordedBatch& b,
                      const LayerBox& bBounds, std::vector<LayerBox>& out) const;
    void DrawLayer();
    // Draws the first `count` batches again inside each box only, over what is there.
    void Redraw(const std::vector<RecordedBatch>& batches, const std::vector<LayerBox>& bounds,
                std::size_t count, const std::vector<LayerBox>& boxes);
    // Draws into the layer's texture (made when missing); false when SDL refuses.
    bool DrawIntoLayer(Layer& layer, const std::function<void()>& draw);

    SDL_Window* window_ = nullptr;
    bool ownsWindow_ = false;  // the hidden window of an offscreen OpenGL device
    // Ends an offscreen OpenGL frame: with nothing swapped, the driver would keep every
    // frame's work (and the textures it freed) queued.
    void (*glFinish_)() = nullptr;
    bool ownsVideo_ = false;   // SDL's video was started for that window
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr;  // window mode; null when targets are not supported
    int width_ = 0, height_ = 0;
    std::string name_;
    std::unordered_map<const Texture2D*, Upload> textures_;
    std::vector<DrawVertex> pending_;  // flipped to SDL coordinates; same layout as SDL_Vertex
    std::vector<int> pendingIndices_;
    SDL_Texture* pendingTexture_ = nullptr;
    bool pendingOpaque_ = false;
    std::uint32_t pendingSlot_ = 0, pendingGeneration_ = 0;
    std::uint64_t pendingVersion_ = 0;
    bool clipOn_ = false;  // the clip as asked for, in SDL coordinates
    int clipRect_[4] = {0, 0, 0, 0};
    bool layerCaching_ = true;
    bool inLayer_ = false;
    bool holding_ = false;  // the layer's draws are held back
    bool layerCovers_ = false;
    bool layerFirstDraw_ = true;
    std::uint64_t layerKey_ = 0;
    std::vector<RecordedBatch> held_;
    std::vector<SDL_Texture*> retired_;
    std::unordered_map<std::uint64_t, Layer> layers_;
    std::uint64_t frame_ = 0;
    std::uint64_t layerCopies_ = 0;
    std::uint64_t layerBatchesDrawn_ = 0;
    bool recording_ = false;
    std::vector<RecordedBatch> recorded_;
    // SDL's clip and target as this device set them.
    bool sdlClipped_ = false, savedClipped_ = false;
    int sdlClip_[4] = {0, 0, 0, 0}, savedClip_[4] = {0, 0, 0, 0};
    SDL_Texture* sdlTarget_ = nullptr;
    struct Bands;
    std::unique_ptr<Bands> bands_;  // null: one renderer, drawing as it is asked
    std::uint64_t drawCalls_ = 0;
};

}  // namespace engine
