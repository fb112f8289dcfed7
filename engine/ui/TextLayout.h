#pragma once
// Lays a text out in a rectangle: rich-text colour tags, line breaks, word wrapping,
// alignment and kerning, with glyphs from a font face drawn at the size the text shows on
// screen (its size times the pixels per unit) so they stay sharp.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/FontAsset.h"
#include "engine/ui/TextInfo.h"

namespace engine {

struct TextLayoutSettings {
    std::string_view text;
    bool richText = true;
    FontAsset* font = nullptr;
    float fontSize = 36;
    float pixelsPerUnit = 1;  // screen pixels per layout unit
    Color color = Color::white();
    TextAlignmentOptions alignment = TextAlignmentOptions::TopLeft;
    Rect rect;
    bool wordWrap = true;
    float lineSpacing = 0;       // extra, in hundredths of the font size
    float characterSpacing = 0;  // extra, in hundredths of the font size
};

class TextLayout {
  public:
    // Fills `info`; answers the face the glyphs come from (nullptr without a font).
    static FontFace* Build(const TextLayoutSettings& settings, TextInfo& info);
    // Vertex colours from the text colour and each character's tags.
    static void ApplyColors(TextInfo& info, Color color);
    // Texture coordinates from the glyphs' atlas places (the atlas may have grown).
    static void ApplyUVs(TextInfo& info, const FontFace& face);
};

}  // namespace engine
