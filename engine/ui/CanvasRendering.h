#pragma once
// How canvases are drawn: one draw item per root canvas (and per nested canvas that
// overrides sorting), each walking its hierarchy depth-first with the objects' world
// matrices, canvas-group alpha and clip rectangles, drawing every enabled graphic.
#include <vector>

#include "engine/render/RenderSystem.h"

namespace engine {

class Canvas;

class CanvasRendering {
  public:
    static void Collect(std::vector<DrawItem>& items);
    static void DrawCanvas(Canvas& canvas, DrawContext& context);
    // Whether the canvases above an object let it be seen (every one enabled).
    static bool CanvasChainEnabled(const GameObject* object);
};

}  // namespace engine
