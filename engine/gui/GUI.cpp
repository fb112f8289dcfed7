/*
 * Records GUI calls as elements during the render phase and draws them together as one overlay
 * item. The first call that sets state or adds an element installs a hook that clears the previous
 * frame's elements and tints, a collector that queues the overlay item, and a test reset. Each
 * element takes the colours and depth in force when it is added. Drawing then sorts the elements,
 * flips them to bottom-up screen space, and lays out the text glyph by glyph.
 */
#include "engine/gui/GUI.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/core/Utf.h"
#include "engine/render/Color32.h"
#include "engine/render/DrawContext.h"
#include "engine/render/FontAsset.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Shared by all GUI calls with no locking. BeginPass resets everything except `installed`.
struct State {
    bool installed = false;
    Color color = Color::white();
    Color backgroundColor = Color::white();
    Color contentColor = Color::white();
    int depth = 0;
    std::vector<GUIElement> elements;
};

State& S() {
    static State s;
    return s;
}

constexpr int kDefaultFontSize = 14;

// Decodes through UTF-16 so that malformed bytes arrive as U+FFFD, then joins surrogate pairs
// again, giving one entry per glyph lookup.
std::vector<char32_t> CodePoints(std::string_view utf8) {
    const std::u16string units = ToUtf16(utf8);
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

bool InGUIPass() {
    return FrameLoop::InFrame() && FrameLoop::CurrentPhase() == FramePhase::Render;
}

}  // namespace

Color GUI::color() {
    return S().color;
}
void GUI::SetColor(Color color) {
    // Installing here matters even if nothing is drawn: the hook is what returns the colour to
    // white at the next pass.
    EnsureInstalled();
    S().color = color;
}
Color GUI::backgroundColor() {
    return S().backgroundColor;
}
void GUI::SetBackgroundColor(Color color) {
    EnsureInstalled();
    S().backgroundColor = color;
}
Color GUI::contentColor() {
    return S().contentColor;
}
void GUI::SetContentColor(Color color) {
    EnsureInstalled();
    S().contentColor = color;
}
int GUI::depth() {
    return S().depth;
}
void GUI::SetDepth(int depth) {
    EnsureInstalled();
    S().depth = depth;
}

void GUI::Label(Rect position, std::string_view text) {
    Add(position, text, GUISkin::current().GetStyle("label"));
}

void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) {
    Add(position, text, style);
}

void GUI::Label(Rect position, std::string_view text, std::string_view styleName) {
    Add(position, text, GUISkin::current().GetStyle(styleName));
}

void GUI::Box(Rect position, std::string_view text) {
    Add(position, text, GUISkin::current().GetStyle("box"));
}

void GUI::DrawTexture(Rect position, std::shared_ptr<Texture2D> texture) {
    // This style is not in the skin; it only carries the texture into Add, where the empty text
    // leaves just the background to draw.
    GUIStyle style("texture");
    style.normal.background = std::move(texture);
    Add(position, {}, style);
}

std::vector<GUIElement> GUI::Elements() {
    std::vector<GUIElement> sorted = S().elements;
    // The sort is stable, so elements of equal depth keep their call order and the later one
    // covers the earlier. Depths 0, 5, 0 draw as 5, then the two zeros in order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GUIElement& a, const GUIElement& b) { return a.depth > b.depth; });
    return sorted;
}

void GUI::EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    // Before the behaviours' OnGUI (order 0) and after the frame's draw (order 1000).
    FrameLoop::AddSystemHook(
        FramePhase::Render, [] { BeginPass(); }, -1000);
    // Collects only a marker item: the elements are read when the item is drawn, not copied here.
    // The maximum sorting values place it last among overlay items.
    RenderSystem::AddCollector([](std::vector<DrawItem>& items) {
        if (S().elements.empty()) return;
        DrawItem item;
        item.space = DrawSpace::Overlay;
        item.sortingLayerValue = std::numeric_limits<int>::max();
        item.sortingOrder = std::numeric_limits<int>::max();
        item.draw = [](DrawContext& context) { Draw(context); };
        items.push_back(std::move(item));
    });
    // `installed` stays set, so the next GUI call does not register the hooks a second time.
    TestResets::Add("engine::GUI", [] {
        auto& st = S();
        st.elements.clear();
        st.color = st.backgroundColor = st.contentColor = Color::white();
        st.depth = 0;
    });
}

void GUI::Add(Rect position, std::string_view text, const GUIStyle& style) {
    EnsureInstalled();
    if (!InGUIPass()) {
        Console::LogError("GUI: elements can only be drawn from OnGUI");
        return;
    }
    auto& s = S();
    GUIElement e;
    e.rect = position;
    e.text = std::string(text);
    e.background = style.normal.background;
    // Colours are multiplied in now, so a later SetColor affects only the elements added after it.
    e.backgroundTint = s.color * s.backgroundColor;
    e.textColor = style.normal.textColor * s.color * s.contentColor;
    e.fontSize = style.fontSize;
    e.padding = style.padding;
    e.depth = s.depth;
    s.elements.push_back(std::move(e));
}

void GUI::BeginPass() {
    auto& s = S();
    s.elements.clear();
    s.color = s.backgroundColor = s.contentColor = Color::white();
    s.depth = 0;
}

void GUI::Draw(DrawContext& context) {
    const auto height = static_cast<float>(context.height());
    // On a target 600 high, a rect at y 10 with height 20 becomes 570 to 590. The old yMax gives
    // the new yMin, which keeps the height positive.
    for (const GUIElement& e : Elements()) {
        // GUI rects count from the top; the screen from the bottom.
        const Rect r =
            Rect::MinMaxRect(e.rect.xMin(), height - e.rect.yMax(), e.rect.xMax(), height - e.rect.yMin());
        if (e.background) {
            const Color32 c = Color32::FromColor(e.backgroundTint);
            const DrawVertex quad[4] = {{r.xMin(), r.yMin(), c, 0, 0},
                                        {r.xMin(), r.yMax(), c, 0, 1},
                                        {r.xMax(), r.yMax(), c, 1, 1},
                                        {r.xMax(), r.yMin(), c, 1, 0}};
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            context.DrawScreen(e.background.get(), quad, indices);
        }
        if (!e.text.empty()) {
            // After the flip the top edge is yMax, so top padding is subtracted there and bottom
            // padding added to yMin.
            const Rect inner = Rect::MinMaxRect(r.xMin() + e.padding.left, r.yMin() + e.padding.bottom,
                                                r.xMax() - e.padding.right, r.yMax() - e.padding.top);
            DrawText(context, inner, e);
        }
    }
}

void GUI::DrawText(DrawContext& context, Rect area, const GUIElement& e) {
    if (area.width <= 0 || area.height <= 0) return;
    auto font = FontAsset::Default();
    // Without a font or face the text is skipped silently; the background has already been drawn.
    if (!font) return;
    FontFace* face = font->Face(e.fontSize > 0 ? e.fontSize : kDefaultFontSize);
    if (face == nullptr) return;
    const Color32 color = Color32::FromColor(e.textColor);
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
    struct Placed {
        const Glyph* glyph;
        float x, y;  // the bitmap's lower-left corner
    };
    std::vector<Placed> placed;
    float pen = area.xMin();
    // The pen runs along the baseline, so the first line sits one ascent below the top edge.
    float baseline = area.yMax() - face->ascent();
    char32_t previous = 0;
    for (char32_t c : CodePoints(e.text)) {
        if (c == U'\n') {
            pen = area.xMin();
            baseline -= face->lineHeight();
            // Zero means no previous glyph, so no kerning is applied across a line break.
            previous = 0;
            continue;
        }
        if (previous != 0) pen += face->Kerning(previous, c);
        const Glyph& g = face->GetGlyph(c);
        // Glyphs without a bitmap, such as spaces, add no quad but still advance the pen. The
        // stored pointer has to outlast the later GetGlyph calls of this loop.
        if (g.width > 0 && g.height > 0) placed.push_back({&g, pen + g.left, baseline + g.top - g.height});
        pen += g.advance;
        previous = c;
    }
    // Glyphs first, then the atlas: drawing new glyphs may grow it.
    const std::shared_ptr<Texture2D>& atlas = face->atlas();
    for (const Placed& p : placed) {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        face->GlyphUV(*p.glyph, u0, v0, u1, v1);
        // Indices are relative to the whole vertex list: the second glyph starts at 4 and uses 4,
        // 5, 6, 4, 6, 7.
        const auto base = static_cast<int>(vertices.size());
        const float x1 = p.x + p.glyph->width;
        const float y1 = p.y + p.glyph->height;
        vertices.push_back({p.x, p.y, color, u0, v0});
        vertices.push_back({p.x, y1, color, u0, v1});
        vertices.push_back({x1, y1, color, u1, v1});
        vertices.push_back({x1, p.y, color, u1, v0});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Text made only of blanks or line breaks ends here, before a clip is pushed.
    if (indices.empty()) return;
    context.PushClip(
        PixelRect{static_cast<int>(std::floor(area.xMin())), static_cast<int>(std::floor(area.yMin())),
                  static_cast<int>(std::ceil(area.width)), static_cast<int>(std::ceil(area.height))});
    context.DrawScreen(atlas.get(), vertices, indices);
    context.PopClip();
}

}  // namespace engine
