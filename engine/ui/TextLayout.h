#pragma once
// Lays a text out in a rectangle: rich-text colour tags, line breaks, word wrapping,
// alignment and kerning, inline sprites as boxes of the line's size, with glyphs from a font face drawn at
// the size the text shows on screen (its size times the pixels per unit) so they stay sharp.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Sprite.h"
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
    // The sheet "<sprite=N>" indexes; an index without a sprite takes no room.
    const std::vector<std::shared_ptr<Sprite>>* sprites = nullptr;
};

class TextLayout {
  public:
    // An inline sprite's height as a share of the font size; its width keeps its aspect.
    static constexpr float SpriteScale = 0.95f;
    // Fills `info`; answers the face the glyphs come from (nullptr without a font).
    static FontFace* Build(const TextLayoutSettings& settings, TextInfo& info);
    // Vertex colours from the text colour and each character's tags.
    static void ApplyColors(TextInfo& info, Color color);
    // Texture coordinates from the glyphs' atlas places (the atlas may have grown).
    static void ApplyUVs(TextInfo& info, const FontFace& face);
};

}  // namespace engine
