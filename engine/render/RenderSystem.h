#pragma once
// The screen's renderer and the frame's draw: cameras in depth order, each drawing the
// world renderers its culling mask sees and the canvases bound to it, then the overlay
// canvases on top. Within a camera things are ordered by sorting layer, sorting order
// (a sorting group's for the renderers under it), distance (farther first), then
// hierarchy. The engine's UI adds its canvases as a collector. Rendering happens in the
// frame loop's Render phase once a device is open; headless runs open none.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderDevice.h"

struct SDL_Window;

namespace engine {

class Camera;
class GameObject;
class Renderer;
class Texture2D;

enum class DrawSpace {
    Overlay,  // screen pixels, after every camera
    Camera,   // drawn only by `camera`
    World,    // drawn by every camera whose culling mask holds `layer`
};

struct DrawItem {
    DrawSpace space = DrawSpace::World;
    const Camera* camera = nullptr;
    int layer = 0;
    int sortingLayerValue = 0;
    int sortingOrder = 0;
    int innerOrder = 0;  // the renderer's own order inside a sorting group
    Vector3 position;    // for the distance to the camera
    std::vector<int> hierarchy;
    std::function<void(DrawContext&)> draw;
};

// The sort values a sorting group above an object imposes.
struct SortingOverride {
    int sortingLayerValue = 0;
    int sortingOrder = 0;
    Vector3 position;
};

class RenderSystem {
  public:
    // An offscreen renderer, software unless asked otherwise (screenshot references are
    // drawn in software); the screen takes its size (and later changes of the screen size
    // resize the target). False when SDL refuses.
    static bool OpenOffscreen(int width, int height, RenderPath path = RenderPath::Software);
    // The window's renderer; the screen takes the window's drawable size.
    static bool OpenWindow(SDL_Window* window, RenderPath path = RenderPath::Auto);
    static void Close();
    static bool IsOpen() { return device() != nullptr; }
    static RenderDevice* device();

    // Draws one frame now and presents it. The frame loop calls it in the Render phase.
    static void RenderFrame();
    // Draws what `camera` sees into `target` (a render texture's device or the screen's).
    static void RenderCamera(const Camera& camera, RenderDevice& target, bool clear);
    static std::uint64_t framesRendered();
    // Runs that only look at the picture of a later frame (screenshot tests bringing a screen to
    // its state) may leave the frame loop's frames undrawn; everything else still runs.
    static void SetFrameLoopDrawing(bool draw);

    using Collector = std::function<void(std::vector<DrawItem>&)>;
    static int AddCollector(Collector collector);
    static void RemoveCollector(int id);
    // Run before a frame is collected (canvases settle their layout here).
    static int AddPreRender(std::function<void()> hook);

    static void RegisterRenderer(Renderer* renderer);
    static void UnregisterRenderer(Renderer* renderer);
    static void RegisterCamera(Camera* camera);
    static void UnregisterCamera(Camera* camera);
    static std::vector<Camera*> RegisteredCameras();

    using SortingGroupResolver = std::function<std::optional<SortingOverride>(const GameObject& object)>;
    static void SetSortingGroupResolver(SortingGroupResolver resolver);
    static std::optional<SortingOverride> ResolveSortingGroup(const GameObject& object);

    // Scene order, then sibling indices from the root down: sorts like the hierarchy.
    static std::vector<int> HierarchyPath(const GameObject* object);

  private:
    static void EnsureInstalled();
    // Renderers on layers outside `rendererLayers` are left out: no camera would draw them.
    static std::vector<DrawItem> Collect(LayerMask rendererLayers);
};

}  // namespace engine
