#pragma once
// What a text's layout produced, open to text effects: per character its code point,
// visibility, material (atlas) index and the index of its first of four vertices
// (lower-left, upper-left, upper-right, lower-right), and per material the vertex,
// colour and texture-coordinate arrays that are drawn. Effects move the vertices and
// call UpdateVertexData; a new layout (text, font, size or rect change, ForceMeshUpdate)
// puts them back.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color32.h"

namespace engine {

class FontFace;

enum class HorizontalAlignment { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlignment { Top = 0, Middle = 1, Bottom = 2 };

enum class TextAlignmentOptions {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

HorizontalAlignment HorizontalOf(TextAlignmentOptions alignment);
VerticalAlignment VerticalOf(TextAlignmentOptions alignment);
// "TopLeft", "Top", "Center", "MiddleLeft", "UpperRight", "LowerCenter", ...; Center for
// an unknown name.
TextAlignmentOptions ParseTextAlignment(std::string_view name);

struct TextCharacterInfo {
    char32_t character = 0;
    int index = 0;  // byte offset in the text
    bool isVisible = false;
    int materialReferenceIndex = 0;
    int vertexIndex = 0;
    int lineNumber = 0;
    Color32 color;
    Vector3 bottomLeft, topLeft, topRight, bottomRight;
    float origin = 0;  // pen position on the baseline
    float baseLine = 0;
    float xAdvance = 0;  // pen position after it
    // The glyph's place in the atlas (rows counted down), for texture coordinates.
    int atlasX = 0, atlasY = 0, atlasWidth = 0, atlasHeight = 0;
    // Colour-tag state, kept so a colour change needs no new layout.
    bool tinted = false;
    Color32 tint;
    int alphaTag = -1;
    // An inline sprite's index in the text's sheet (its box is the corners), -1 for a glyph.
    int spriteIndex = -1;
    // The link it belongs to (an index into TextInfo::linkInfo), -1 for none.
    int linkIndex = -1;
};

struct TextMeshInfo {
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs0;
    std::vector<Color32> colors32;
    std::vector<int> triangles;
    int vertexCount = 0;
};

struct TextLineInfo {
    int firstCharacterIndex = 0;
    int lastCharacterIndex = -1;
    int characterCount = 0;
    float width = 0;
    float baseline = 0;
    float ascender = 0;
    float descender = 0;
};

// A "<link="id">" run of the text: its id and its characters in characterInfo.
struct TextLinkInfo {
    std::string linkId;
    int linkTextfirstCharacterIndex = 0;
    int linkTextLength = 0;
    const std::string& GetLinkID() const { return linkId; }
};

struct TextInfo {
    int characterCount = 0;
    std::vector<TextCharacterInfo> characterInfo;
    std::vector<TextMeshInfo> meshInfo;
    int lineCount = 0;
    std::vector<TextLineInfo> lineInfo;
    int linkCount = 0;
    std::vector<TextLinkInfo> linkInfo;
    // The widest line and the block's height, before wrapping cuts lines.
    float preferredWidth = 0;
    float preferredHeight = 0;
};

}  // namespace engine
