/*
 * Builds the mesh and character data of a world-space text lazily. Setters store a value and mark
 * the layout stale; textInfo and ProvideMesh both go through EnsureLayout, which rebuilds only a
 * stale layout, so a run of setters costs one rebuild. The layout is made in font pixels, placed
 * around the origin by the anchor, then scaled to world units together with its bounds.
 */
#include "engine/ui/TextMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TemplateProperties.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiModule.h"

namespace engine {

TextMesh::TextMesh() {
    UiModule::Install();
}

void TextMesh::SetText(std::string text) {
    text_ = std::move(text);
    dirty_ = true;
}

std::shared_ptr<FontAsset> TextMesh::font() const {
    return font_ ? font_ : FontAsset::Default();
}

void TextMesh::SetFont(std::shared_ptr<FontAsset> font) {
    font_ = std::move(font);
    dirty_ = true;
}

void TextMesh::SetFontSize(int size) {
    fontSize_ = std::clamp(size, 0, 512);
    dirty_ = true;
}

void TextMesh::SetCharacterSize(float size) {
    // NaN or infinity leaves the old size in place; it would otherwise spread through the unit
    // scale to the vertices and bounds.
    if (std::isfinite(size)) characterSize_ = size;
    dirty_ = true;
}

void TextMesh::SetAnchor(TextAnchor anchor) {
    anchor_ = anchor;
    dirty_ = true;
}

void TextMesh::SetAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    dirty_ = true;
}

void TextMesh::SetColor(Color color) {
    color_ = color;
    // Colour moves no glyph, so a current layout is only recoloured. A stale one takes color_ when
    // it is rebuilt.
    if (!dirty_) TextLayout::ApplyColors(info_, color_);
}

void TextMesh::SetRichText(bool value) {
    richText_ = value;
    dirty_ = true;
}

void TextMesh::SetLineSpacing(float value) {
    if (std::isfinite(value)) lineSpacing_ = value;
    dirty_ = true;
}

void TextMesh::EnsureLayout() {
    if (!dirty_) return;
    auto f = font();
    float size = static_cast<float>(fontSize_ > 0 ? fontSize_ : 13);
    TextLayoutSettings s;
    s.text = text_;
    s.richText = richText_;
    s.font = f.get();
    s.fontSize = size;
    s.pixelsPerUnit = 1;
    s.color = color_;
    s.wordWrap = false;
    s.alignment = alignment_ == TextAlignment::Left     ? TextAlignmentOptions::TopLeft
                  : alignment_ == TextAlignment::Center ? TextAlignmentOptions::Top
                                                        : TextAlignmentOptions::TopRight;
    // Measure first, then lay out in a block placed by the anchor around the origin.
    TextInfo measure;
    TextLayout::Build(s, measure);
    float w = measure.preferredWidth, h = measure.preferredHeight;
    // The anchor's value counts row by row from the upper left, three to a row. Value 5 gives
    // column 2 and row 1, so the block ends at x = 0 and is centred on y = 0.
    int column = static_cast<int>(anchor_) % 3, row = static_cast<int>(anchor_) / 3;
    float x0 = column == 0 ? 0 : column == 1 ? -w * 0.5f : -w;
    float y1 = row == 0 ? 0 : row == 1 ? h * 0.5f : h;
    s.rect = {x0, y1 - h, w, h};
    // Build takes extra spacing in hundredths of the font size, so the multiple is converted: 1.5
    // with a line height of 15 at size 10 gives 0.5 * 15 / 10 * 100 = 75, half a line height more.
    // A multiple of 1 adds nothing.
    if (FontFace* probe = f ? f->Face(static_cast<int>(size)) : nullptr) {
        // Line spacing is a multiple of the line height here.
        s.lineSpacing = (lineSpacing_ - 1.0f) * probe->lineHeight() / size * 100.0f;
    }
    face_ = TextLayout::Build(s, info_);
    faceFont_ = face_ != nullptr ? f : nullptr;
    float unit = characterSize_ * 0.1f;
    if (!info_.meshInfo.empty()) {
        for (Vector3& v : info_.meshInfo[0].vertices) v = v * unit;
    }
    for (TextCharacterInfo& c : info_.characterInfo) {
        c.bottomLeft = c.bottomLeft * unit;
        c.topLeft = c.topLeft * unit;
        c.topRight = c.topRight * unit;
        c.bottomRight = c.bottomRight * unit;
    }
    bounds_ = {{(x0 + w * 0.5f) * unit, (y1 - h * 0.5f) * unit, 0}, {w * unit, h * unit, 0}};
    dirty_ = false;
}

const TextInfo& TextMesh::textInfo() {
    EnsureLayout();
    return info_;
}

bool TextMesh::ProvideMesh(ProvidedMesh& out) {
    EnsureLayout();
    if (face_ == nullptr || info_.meshInfo.empty() || info_.meshInfo[0].triangles.empty()) return false;
    const Texture2D* atlas = face_->atlas().get();
    // Repeated on each call, as a layout can stay current for many frames while the atlas changes
    // under it.
    TextLayout::ApplyUVs(info_, *face_);
    const TextMeshInfo& mesh = info_.meshInfo[0];
    out.vertices = mesh.vertices;
    out.colors = mesh.colors32;
    out.uv = mesh.uvs0;
    out.indices = mesh.triangles;
    out.texture = atlas;
    out.bounds = bounds_;
    return true;
}

void TextMesh::ReadProperties(const TemplateProperties& p) {
    if (p.Has("text")) SetText(p.GetString("text"));
    if (p.Has("font")) {
        std::string name = p.GetString("font");
        // An unknown name is reported and the current font stays.
        if (auto f = FontAsset::Find(name))
            SetFont(std::move(f));
        else
            p.ReportError("font", "names no font: " + name);
    }
    // A missing key falls back to the present value, so the setter changes nothing but still marks
    // the layout stale.
    SetFontSize(p.Get<int>("fontSize", fontSize_));
    SetCharacterSize(p.Get<float>("characterSize", characterSize_));
    if (p.Has("anchor")) {
        if (std::optional<TextAnchor> anchor = ParseTextAnchor(p.GetString("anchor"))) SetAnchor(*anchor);
    }
    if (p.Has("alignment")) {
        std::string a = p.GetString("alignment");
        // Any name but Center or Right gives Left, without an error.
        SetAlignment(a == "Center"  ? TextAlignment::Center
                     : a == "Right" ? TextAlignment::Right
                                    : TextAlignment::Left);
    }
    if (p.Has("color")) SetColor(p.GetColor("color", color_));
    SetRichText(p.Get<bool>("richText", richText_));
    SetLineSpacing(p.Get<float>("lineSpacing", lineSpacing_));
}

}  // namespace engine
