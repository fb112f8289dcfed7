#pragma once
// One SDL2 renderer and what it draws into: a software renderer over an offscreen surface
// (no display needed), or a window's renderer drawing into a screen-sized target texture
// that Present copies to the window. Triangles come in screen pixels with y up from the
// bottom; consecutive draws with the same texture and clip go out as one
// SDL_RenderGeometry call. Textures are uploaded on first use and after each Apply.
// Opaque textures and colours are drawn without blending (the software renderer copies
// them instead of mixing every pixel), so a batch is one texture and one blend mode.
#include <cstdint>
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

    // nullptr (with the reason on the console) when SDL refuses.
    static std::unique_ptr<RenderDevice> CreateOffscreen(int width, int height,
                                                         RenderPath path = RenderPath::Software);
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
    };
    void SetRecording(bool on);
    std::vector<RecordedBatch> TakeRecording() { return std::move(recorded_); }

  private:
    RenderDevice() = default;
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
    bool EnsureTarget();
    static std::unique_ptr<RenderDevice> CreateOffscreenGl(int width, int height);

    SDL_Window* window_ = nullptr;
    bool ownsWindow_ = false;  // the hidden window of an offscreen OpenGL device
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
    bool recording_ = false;
    std::vector<RecordedBatch> recorded_;
    std::uint64_t drawCalls_ = 0;
};

}  // namespace engine
