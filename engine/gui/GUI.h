#pragma once
// Immediate-mode GUI drawn over everything else: behaviours call these from OnGUI each
// frame, in screen pixels from the top-left corner (y down). `color` tints what follows
// (backgrounds also by `backgroundColor`, text by `contentColor`); `depth` orders the
// elements: a lower depth is drawn on top. State resets to the defaults each frame.
// Text is one line per line break, from the padded rect's top-left corner, in the
// default font at the style's size (14 pixels when 0), cut to the rect.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/GUIStyle.h"
#include "engine/render/Texture2D.h"

namespace engine {

class DrawContext;

// One element recorded in this frame's GUI pass.
struct GUIElement {
    Rect rect;  // GUI pixels, top-left origin
    std::string text;
    std::shared_ptr<Texture2D> background;
    Color backgroundTint;
    Color textColor;
    int fontSize = 0;
    RectOffset padding;
    int depth = 0;
};

class GUI {
  public:
    static Color color();
    static void SetColor(Color color);
    static Color backgroundColor();
    static void SetBackgroundColor(Color color);
    static Color contentColor();
    static void SetContentColor(Color color);
    static int depth();
    static void SetDepth(int depth);

    // Outside the GUI pass (the render phase) they log an error and draw nothing.
    static void Label(Rect position, std::string_view text);
    static void Label(Rect position, std::string_view text, const GUIStyle& style);
    static void Label(Rect position, std::string_view text, std::string_view styleName);
    static void Box(Rect position, std::string_view text);
    static void DrawTexture(Rect position, std::shared_ptr<Texture2D> texture);

    // This frame's elements in draw order (the highest depth first).
    static std::vector<GUIElement> Elements();

  private:
    static void EnsureInstalled();
    static void Add(Rect position, std::string_view text, const GUIStyle& style);
    static void BeginPass();
    static void Draw(DrawContext& context);
    static void DrawText(DrawContext& context, Rect area, const GUIElement& element);
};

}  // namespace engine
