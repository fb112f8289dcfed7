/*
 * Turns a string and its settings into positioned characters and one mesh. Build runs in a fixed
 * order: pick a font face, parse the tags, measure every character's advance, break lines, place
 * the block in the rect, then emit a box and four vertices per character. Colours and texture
 * coordinates are filled in last by ApplyColors and ApplyUVs, which work from data stored per
 * character and can therefore be run again without a new layout. The y axis points up, so descent
 * is expected to be negative and later lines have smaller baselines.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RichText.h"

namespace engine {

HorizontalAlignment HorizontalOf(TextAlignmentOptions a) {
    switch (a) {
        case TextAlignmentOptions::TopLeft:
        case TextAlignmentOptions::Left:
        case TextAlignmentOptions::BottomLeft:
            return HorizontalAlignment::Left;
        case TextAlignmentOptions::TopRight:
        case TextAlignmentOptions::Right:
        case TextAlignmentOptions::BottomRight:
            return HorizontalAlignment::Right;
        // Top, Center and Bottom land here.
        default:
            return HorizontalAlignment::Center;
    }
}

VerticalAlignment VerticalOf(TextAlignmentOptions a) {
    switch (a) {
        case TextAlignmentOptions::TopLeft:
        case TextAlignmentOptions::Top:
        case TextAlignmentOptions::TopRight:
            return VerticalAlignment::Top;
        case TextAlignmentOptions::BottomLeft:
        case TextAlignmentOptions::Bottom:
        case TextAlignmentOptions::BottomRight:
            return VerticalAlignment::Bottom;
        // Left, Center and Right land here.
        default:
            return VerticalAlignment::Middle;
    }
}

TextAlignmentOptions ParseTextAlignment(std::string_view name) {
    struct Entry {
        const char* name;
        TextAlignmentOptions value;
    };
    // Several spellings share one value. The match is exact and case-sensitive, so "topleft" falls
    // through to Center.
    static const Entry entries[] = {
        {"TopLeft", TextAlignmentOptions::TopLeft},
        {"UpperLeft", TextAlignmentOptions::TopLeft},
        {"Top", TextAlignmentOptions::Top},
        {"UpperCenter", TextAlignmentOptions::Top},
        {"TopCenter", TextAlignmentOptions::Top},
        {"TopRight", TextAlignmentOptions::TopRight},
        {"UpperRight", TextAlignmentOptions::TopRight},
        {"Left", TextAlignmentOptions::Left},
        {"MiddleLeft", TextAlignmentOptions::Left},
        {"MidlineLeft", TextAlignmentOptions::Left},
        {"Center", TextAlignmentOptions::Center},
        {"Middle", TextAlignmentOptions::Center},
        {"MiddleCenter", TextAlignmentOptions::Center},
        {"Midline", TextAlignmentOptions::Center},
        {"Right", TextAlignmentOptions::Right},
        {"MiddleRight", TextAlignmentOptions::Right},
        {"MidlineRight", TextAlignmentOptions::Right},
        {"BottomLeft", TextAlignmentOptions::BottomLeft},
        {"LowerLeft", TextAlignmentOptions::BottomLeft},
        {"Bottom", TextAlignmentOptions::Bottom},
        {"LowerCenter", TextAlignmentOptions::Bottom},
        {"BottomCenter", TextAlignmentOptions::Bottom},
        {"BottomRight", TextAlignmentOptions::BottomRight},
        {"LowerRight", TextAlignmentOptions::BottomRight},
    };
    for (const Entry& e : entries) {
        if (name == e.name) return e.value;
    }
    return TextAlignmentOptions::Center;
}

namespace {

// Blank characters get no triangles, never start a wrap, mark where a line may be cut, and don't
// count towards a line's width when they trail it.
bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000 || c == 0xA0 || c < 0x20;
}

}  // namespace

FontFace* TextLayout::Build(const TextLayoutSettings& s, TextInfo& info) {
    // Everything is reset before the first early return, so a failed build leaves no characters,
    // zero preferred sizes and one empty mesh. Callers can rely on meshInfo[0] after any build.
    info = TextInfo{};
    info.meshInfo.resize(1);
    if (s.font == nullptr) return nullptr;
    float ppu = std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0
                    ? std::clamp(s.pixelsPerUnit, 0.05f, 16.0f)
                    : 1.0f;
    float size = std::isfinite(s.fontSize) && s.fontSize > 0 ? std::min(s.fontSize, 4096.0f) : 0.0f;
    if (size <= 0) return nullptr;
    // The face is picked in whole pixels at screen scale, and k converts its metrics back to
    // layout units. Size 36 at 2 pixels per unit uses a 72-pixel face with k = 0.5. At the 512
    // limit k makes up the difference: size 100 at scale 16 asks for 1600 pixels, gets 512, and k
    // is about 0.195, so the text keeps its size and is only less sharp.
    int facePixels = std::clamp(static_cast<int>(std::lround(size * ppu)), 1, 512);
    FontFace* face = s.font->Face(facePixels);
    if (face == nullptr) return nullptr;
    float k = size / static_cast<float>(facePixels);  // layout units per face pixel
    // Spacing is in hundredths of the font size: 10 at size 36 adds 3.6 units after each
    // character.
    float spacing = s.characterSpacing * size / 100.0f;
    std::vector<std::string> linkIds;
    std::vector<RichCharacter> chars = RichText::Parse(s.text, s.richText, linkIds);
    const float spriteHeight = size * SpriteScale;
    // The sprite a character stands for, or null (a glyph, or an index the sheet lacks).
    auto spriteOf = [&](const RichCharacter& rc) -> const Sprite* {
        if (rc.sprite < 0 || s.sprites == nullptr) return nullptr;
        auto index = static_cast<std::size_t>(rc.sprite);
        if (index >= s.sprites->size()) return nullptr;
        const Sprite* sprite = (*s.sprites)[index].get();
        // The height check protects the division in spriteWidth.
        return sprite != nullptr && sprite->rect().height > 0 ? sprite : nullptr;
    };
    auto spriteWidth = [&](const Sprite& sprite) {
        // Keeps the sprite's proportions at a fixed height: a 64 by 32 sprite shown 40 units high
        // is 80 wide.
        return spriteHeight * sprite.rect().width / sprite.rect().height;
    };
    // What a character adds to the pen besides kerning.
    auto ownAdvance = [&](const RichCharacter& rc) {
        char32_t c = rc.codePoint;
        // Line ends stay in the character list but take no width and no spacing.
        if (c == U'\n' || c == U'\r') return 0.0f;
        if (rc.sprite >= 0) {
            const Sprite* sprite = spriteOf(rc);
            // An index without a usable sprite takes no room at all, not even the character
            // spacing.
            return sprite != nullptr ? spriteWidth(*sprite) + spacing : 0.0f;
        }
        return face->GetGlyph(c).advance * k + spacing;
    };

    // Line breaking: each character lands in exactly one line.
    auto advanceOf = [&](std::size_t i) {
        char32_t c = chars[i].codePoint;
        float a = ownAdvance(chars[i]);
        if (c == U'\n' || c == U'\r') return a;
        // Kerning applies only between two glyphs, so it is left out after a newline and next to a
        // sprite.
        if (i > 0 && chars[i - 1].codePoint != U'\n' && chars[i].sprite < 0 && chars[i - 1].sprite < 0)
            a += face->Kerning(chars[i - 1].codePoint, c) * k;
        return a;
    };
    std::vector<float> advances(chars.size());
    // Measured once up front; breaking, alignment and pen movement all read these same values,
    // which keeps them consistent.
    for (std::size_t i = 0; i < chars.size(); ++i) advances[i] = advanceOf(i);
    // Starting with one line means an empty text still has a line and a block one line high.
    std::vector<std::vector<std::size_t>> lines(1);
    float width = 0;
    bool wrap = s.wordWrap && s.rect.width > 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i].codePoint;
        auto& line = lines.back();
        // Blanks never trigger a break and may hang past the edge. The non-empty check gives every
        // line at least one character, so a glyph wider than the rect still gets placed. The small
        // tolerance keeps rounding from wrapping text that fits exactly.
        if (wrap && c != U'\n' && !IsBlank(c) && !line.empty() &&
            width + advances[i] > s.rect.width + 1e-3f) {
            // Break after the last blank of the line, else before this character.
            std::size_t cut = line.size();
            for (std::size_t j = line.size(); j-- > 0;) {
                if (IsBlank(chars[line[j]].codePoint)) {
                    cut = j + 1;
                    break;
                }
            }
            // The unfinished word moves down with the new character. With "aa bb", advances of 20
            // and a width of 90, the last b would reach 100; the cut is 3, the first b moves, and
            // the new line is 20 wide before the last b makes it 40.
            std::vector<std::size_t> moved(line.begin() + static_cast<std::ptrdiff_t>(cut), line.end());
            // With no blank in the line, or a blank at its very end, nothing moves and the new
            // line starts with this character.
            if (cut == line.size() || cut == 0) moved.clear();
            if (!moved.empty()) line.resize(cut);
            // This may reallocate the vector and leave the reference `line` dangling, so the code
            // below goes through lines.back().
            lines.push_back(std::move(moved));
            width = 0;
            for (std::size_t j : lines.back()) width += advances[j];
        }
        lines.back().push_back(i);
        width += advances[i];
        // The newline belongs to the line it ends. A text ending in one therefore gets an extra
        // empty line, which counts towards the block's height.
        if (c == U'\n') {
            lines.emplace_back();
            width = 0;
        }
    }

    float ascent = face->ascent() * k, descent = face->descent() * k;
    float lineHeight = face->lineHeight() * k + s.lineSpacing * size / 100.0f;
    auto lineWidth = [&](const std::vector<std::size_t>& line) {
        float w = 0, visibleEnd = 0;
        for (std::size_t j : line) {
            w += advances[j];
            // Trailing blanks are left out so that they don't shift centred or right-aligned text.
            if (!IsBlank(chars[j].codePoint)) visibleEnd = w;
        }
        return visibleEnd;
    };
    int n = static_cast<int>(lines.size());
    // Height from the top of the first line to the bottom of the last. With ascent 30, descent -8,
    // line height 40 and two lines it is 30 + 8 + 40 = 78.
    float block = ascent - descent + static_cast<float>(n - 1) * lineHeight;
    float firstBaseline = 0;
    // With those numbers and a rect from y 0 to 100, the first baseline is 70 for Top, 59 for
    // Middle and 48 for Bottom; the last baseline for Bottom is then 8, which leaves just enough
    // room for the descent.
    switch (VerticalOf(s.alignment)) {
        case VerticalAlignment::Top:
            firstBaseline = s.rect.yMax() - ascent;
            break;
        case VerticalAlignment::Middle:
            firstBaseline = s.rect.center().y + block * 0.5f - ascent;
            break;
        case VerticalAlignment::Bottom:
            firstBaseline = s.rect.yMin() - descent + static_cast<float>(n - 1) * lineHeight;
            break;
    }

    TextMeshInfo& mesh = info.meshInfo[0];
    info.characterInfo.reserve(chars.size());
    float widest = 0;
    for (int li = 0; li < n; ++li) {
        const auto& line = lines[static_cast<std::size_t>(li)];
        float w = lineWidth(line);
        widest = std::max(widest, w);
        float x = s.rect.xMin();
        if (HorizontalOf(s.alignment) == HorizontalAlignment::Center) x = s.rect.center().x - w * 0.5f;
        if (HorizontalOf(s.alignment) == HorizontalAlignment::Right) x = s.rect.xMax() - w;
        float baseline = firstBaseline - static_cast<float>(li) * lineHeight;
        TextLineInfo lineInfo;
        lineInfo.firstCharacterIndex = static_cast<int>(info.characterInfo.size());
        lineInfo.width = w;
        lineInfo.baseline = baseline;
        lineInfo.ascender = baseline + ascent;
        lineInfo.descender = baseline + descent;
        for (std::size_t j : line) {
            const RichCharacter& rc = chars[j];
            TextCharacterInfo ci;
            ci.character = rc.codePoint;
            ci.index = rc.sourceIndex;
            ci.lineNumber = li;
            ci.tinted = rc.tinted;
            ci.tint = rc.tint;
            ci.alphaTag = rc.alpha ? *rc.alpha : -1;
            ci.linkIndex = rc.link;
            ci.baseLine = baseline;
            // Kerning moves this glyph's pen; it is part of its advance.
            float kern = advances[j] - ownAdvance(rc);
            x += kern;
            ci.origin = x;
            const Sprite* sprite = rc.sprite >= 0 ? spriteOf(rc) : nullptr;
            static const Glyph kNoGlyph{};
            const Glyph& g = rc.sprite >= 0 ? kNoGlyph : face->GetGlyph(rc.codePoint);
            // Sprites count as not visible here, so they get no triangles in the glyph mesh.
            ci.isVisible = rc.sprite < 0 && !IsBlank(rc.codePoint) && g.width > 0 && g.height > 0;
            if (sprite != nullptr) {
                // Centred on the line's middle; drawn by the text from the sprite's texture.
                float middle = baseline + (ascent + descent) * 0.5f;
                float x1 = x + spriteWidth(*sprite);
                // Set only for a usable sprite; a missing one keeps -1 and takes the last branch
                // with a box of zero width.
                ci.spriteIndex = rc.sprite;
                ci.bottomLeft = {x, middle - spriteHeight * 0.5f, 0};
                ci.topLeft = {x, middle + spriteHeight * 0.5f, 0};
                ci.topRight = {x1, middle + spriteHeight * 0.5f, 0};
                ci.bottomRight = {x1, middle - spriteHeight * 0.5f, 0};
            } else if (ci.isVisible) {
                // left and top are offsets from the pen and the baseline to the bitmap's
                // upper-left corner, so the box extends right and down from there.
                float x0 = x + g.left * k, x1 = x0 + static_cast<float>(g.width) * k;
                float y1 = baseline + g.top * k, y0 = y1 - static_cast<float>(g.height) * k;
                ci.bottomLeft = {x0, y0, 0};
                ci.topLeft = {x0, y1, 0};
                ci.topRight = {x1, y1, 0};
                ci.bottomRight = {x1, y0, 0};
                ci.atlasX = g.atlasX;
                ci.atlasY = g.atlasY;
                ci.atlasWidth = g.width;
                ci.atlasHeight = g.height;
            } else {
                // Characters without ink get a box as wide as their advance and as high as the
                // line.
                float a = advances[j] - kern;
                ci.bottomLeft = {x, baseline + descent, 0};
                ci.topLeft = {x, baseline + ascent, 0};
                ci.topRight = {x + a, baseline + ascent, 0};
                ci.bottomRight = {x + a, baseline + descent, 0};
            }
            x += advances[j] - kern;
            ci.xAdvance = x;
            ci.vertexIndex = static_cast<int>(mesh.vertices.size());
            // Every character gets four vertices, drawn or not, so vertexIndex is always four
            // times the character's position in characterInfo.
            mesh.vertices.push_back(ci.bottomLeft);
            mesh.vertices.push_back(ci.topLeft);
            mesh.vertices.push_back(ci.topRight);
            mesh.vertices.push_back(ci.bottomRight);
            if (ci.isVisible) {
                int v = ci.vertexIndex;
                mesh.triangles.insert(mesh.triangles.end(), {v, v + 1, v + 2, v + 2, v + 3, v});
            }
            info.characterInfo.push_back(ci);
        }
        // An empty line gets a last index one below its first, and so a count of 0.
        lineInfo.lastCharacterIndex = static_cast<int>(info.characterInfo.size()) - 1;
        lineInfo.characterCount = lineInfo.lastCharacterIndex - lineInfo.firstCharacterIndex + 1;
        info.lineInfo.push_back(lineInfo);
    }
    mesh.vertexCount = static_cast<int>(mesh.vertices.size());
    info.characterCount = static_cast<int>(info.characterInfo.size());
    info.lineCount = n;
    info.linkInfo.resize(linkIds.size());
    for (std::size_t k = 0; k < linkIds.size(); ++k) info.linkInfo[k].linkId = linkIds[k];
    for (int c = 0; c < info.characterCount; ++c) {
        int k = info.characterInfo[static_cast<std::size_t>(c)].linkIndex;
        if (k < 0) continue;
        TextLinkInfo& link = info.linkInfo[static_cast<std::size_t>(k)];
        // A length of 0 marks the link's first character. Links without characters keep 0 for both
        // fields.
        if (link.linkTextLength == 0) link.linkTextfirstCharacterIndex = c;
        ++link.linkTextLength;
    }
    info.linkCount = static_cast<int>(info.linkInfo.size());
    // Preferred size: every explicit line unwrapped.
    float unwrapped = 0, run = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].codePoint == U'\n') {
            run = 0;
            continue;
        }
        // Trailing blanks count here, unlike in lineWidth. With advances of 10, "ab" followed by a
        // newline and "abc" gives runs of 20 and 30, so 30 is kept.
        run += advances[i];
        unwrapped = std::max(unwrapped, run);
    }
    info.preferredWidth = std::max(unwrapped, widest);
    info.preferredHeight = block;
    ApplyColors(info, s.color);
    // Must come after the loops above, because requesting glyphs may still change the atlas whose
    // size the coordinates are divided by.
    ApplyUVs(info, *face);
    return face;
}

void TextLayout::ApplyColors(TextInfo& info, Color color) {
    if (info.meshInfo.empty()) info.meshInfo.resize(1);
    TextMeshInfo& mesh = info.meshInfo[0];
    // Resized to match the vertices, so colours written earlier by effects are lost.
    mesh.colors32.assign(mesh.vertices.size(), Color32{});
    Color32 base = Color32::FromColor(color);
    for (TextCharacterInfo& ci : info.characterInfo) {
        Color32 c = base;
        if (ci.tinted) {
            // A tag's colour replaces the text's; its alpha never exceeds the text's.
            c = ci.tint;
            c.a = std::min(ci.tint.a, base.a);
        }
        // An alpha tag is scaled by the text's alpha and overrides the tint's alpha: tag 128 on a
        // text with alpha 128 gives 16384 / 255 = 64. The product is computed as int, so it
        // doesn't overflow a byte.
        if (ci.alphaTag >= 0) c.a = static_cast<std::uint8_t>(ci.alphaTag * base.a / 255);
        ci.color = c;
        for (int k = 0; k < 4; ++k) {
            std::size_t v = static_cast<std::size_t>(ci.vertexIndex + k);
            if (v < mesh.colors32.size()) mesh.colors32[v] = c;
        }
    }
}

void TextLayout::ApplyUVs(TextInfo& info, const FontFace& face) {
    if (info.meshInfo.empty()) return;
    TextMeshInfo& mesh = info.meshInfo[0];
    mesh.uvs0.assign(mesh.vertices.size(), Vector2{});
    // The current atlas size is used, so running this again stays right if the atlas has a
    // different size than at layout time.
    float w = static_cast<float>(face.atlasWidth()), h = static_cast<float>(face.atlasHeight());
    for (const TextCharacterInfo& ci : info.characterInfo) {
        if (!ci.isVisible) continue;
        float u0 = static_cast<float>(ci.atlasX) / w, u1 = static_cast<float>(ci.atlasX + ci.atlasWidth) / w;
        // Atlas rows count down while v counts up, hence the flip. In an atlas 256 high, a glyph
        // at row 64 with height 32 spans v from 0.625 to 0.75.
        float v1 = 1.0f - static_cast<float>(ci.atlasY) / h,
              v0 = 1.0f - static_cast<float>(ci.atlasY + ci.atlasHeight) / h;
        std::size_t v = static_cast<std::size_t>(ci.vertexIndex);
        // Skips a character whose four vertices no longer all exist, as the arrays can be edited
        // from outside.
        if (v + 3 >= mesh.uvs0.size()) continue;
        mesh.uvs0[v] = {u0, v0};
        mesh.uvs0[v + 1] = {u0, v1};
        mesh.uvs0[v + 2] = {u1, v1};
        mesh.uvs0[v + 3] = {u1, v0};
    }
}

}  // namespace engine
