#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/TemplateProperties.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

Text::Text() = default;

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Invalidate();
}

std::shared_ptr<FontAsset> Text::font() const {
    return font_ ? font_ : FontAsset::Default();
}

void Text::SetFont(std::shared_ptr<FontAsset> font) {
    if (font == font_) return;
    font_ = std::move(font);
    face_ = nullptr;
    faceFont_.reset();
    Invalidate();
}

bool Text::SetFontByName(std::string_view name) {
    auto found = FontAsset::Find(name);
    if (!found) return false;
    SetFont(std::move(found));
    return true;
}

void Text::SetFontSize(float size) {
    if (!std::isfinite(size) || size == fontSize_) return;
    fontSize_ = size;
    Invalidate();
}

void Text::SetAlignment(TextAlignmentOptions alignment) {
    alignment_ = alignment;
    Invalidate();
}

void Text::SetRichText(bool value) {
    richText_ = value;
    Invalidate();
}

void Text::SetEnableWordWrapping(bool value) {
    wordWrap_ = value;
    Invalidate();
}

void Text::SetLineSpacing(float value) {
    lineSpacing_ = value;
    Invalidate();
}

void Text::SetCharacterSpacing(float value) {
    characterSpacing_ = value;
    Invalidate();
}

std::shared_ptr<Material> Text::fontSharedMaterial() const {
    if (fontMaterial_) return fontMaterial_;
    auto f = font();
    return f ? f->material() : defaultGraphicMaterial();
}

void Text::SetFontSharedMaterial(std::shared_ptr<Material> material) {
    fontMaterial_ = std::move(material);
    ownMaterial_ = false;
}

std::shared_ptr<Material> Text::fontMaterial() {
    if (!ownMaterial_) {
        auto shared = fontSharedMaterial();
        fontMaterial_ = Material::Copy(*shared);
        fontMaterial_->SetName(shared->GetName() + " (Instance)");
        ownMaterial_ = true;
    }
    return fontMaterial_;
}

void Text::SetColor(Color color) {
    Graphic::SetColor(color);
    if (!layoutDirty_) TextLayout::ApplyColors(info_, color);
}

float Text::PixelsPerUnit() const {
    if (Canvas* c = canvas()) {
        Canvas* root = c->rootCanvas();
        if (root->renderMode() != RenderMode::WorldSpace) return root->scaleFactor();
    }
    return 1.0f;
}

void Text::EnsureLayout() {
    RectTransform* rt = rectTransform();
    Rect r = rt != nullptr ? rt->rect() : Rect{};
    float scale = PixelsPerUnit();
    if (!layoutDirty_ && r == laidOutRect_ && scale == laidOutScale_) return;
    auto f = font();
    TextLayoutSettings s;
    s.text = text_;
    s.richText = richText_;
    s.font = f.get();
    s.fontSize = fontSize_;
    s.pixelsPerUnit = scale;
    s.color = color();
    s.alignment = alignment_;
    s.rect = r;
    s.wordWrap = wordWrap_;
    s.lineSpacing = lineSpacing_;
    s.characterSpacing = characterSpacing_;
    face_ = TextLayout::Build(s, info_);
    faceFont_ = face_ != nullptr ? f : nullptr;
    laidOutRect_ = r;
    laidOutScale_ = scale;
    layoutDirty_ = false;
    verticesDirty_ = true;
}

const TextInfo& Text::textInfo() {
    EnsureLayout();
    return info_;
}

TextInfo& Text::mutableTextInfo() {
    EnsureLayout();
    return info_;
}

void Text::ForceMeshUpdate(bool, bool) {
    layoutDirty_ = true;
    EnsureLayout();
}

void Text::UpdateVertexData() {
    SetVerticesDirty();  // the canvas draws the edited vertices
}

float Text::preferredWidth() {
    EnsureLayout();
    return info_.preferredWidth;
}

float Text::preferredHeight() {
    EnsureLayout();
    return info_.preferredHeight;
}

std::string Text::GetParsedText() const {
    return richText_ ? RichText::StripTags(text_) : text_;
}

const Texture2D* Text::mainTexture() const {
    return face_ != nullptr ? face_->atlas().get() : nullptr;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    EnsureLayout();
    if (face_ == nullptr || info_.meshInfo.empty()) return;
    face_->atlas();  // glyphs drawn during layout reach the atlas before it is sampled
    TextLayout::ApplyUVs(info_, *face_);
    const TextMeshInfo& mesh = info_.meshInfo[0];
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        vh.AddVert(mesh.vertices[i],
                   i < mesh.colors32.size() ? mesh.colors32[i] : Color32{255, 255, 255, 255},
                   i < mesh.uvs0.size() ? mesh.uvs0[i] : Vector2{});
    }
    vh.indices() = mesh.triangles;
}

void Text::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    EnsureLayout();
    rt->SetSizeDelta({info_.preferredWidth, info_.preferredHeight});
}

void Text::ReadProperties(const TemplateProperties& p) {
    Graphic::ReadProperties(p);
    if (p.Has("text")) SetText(p.GetString("text"));
    if (p.Has("font")) {
        std::string name = p.GetString("font");
        if (!SetFontByName(name)) p.ReportError("font", "names no font: " + name);
    }
    SetFontSize(p.Get<float>("fontSize", fontSize_));
    if (p.Has("alignment")) SetAlignment(ParseTextAlignment(p.GetString("alignment")));
    SetRichText(p.Get<bool>("richText", richText_));
    SetEnableWordWrapping(p.Get<bool>("wordWrap", wordWrap_));
    SetLineSpacing(p.Get<float>("lineSpacing", lineSpacing_));
    SetCharacterSpacing(p.Get<float>("characterSpacing", characterSpacing_));
    if (p.Has("fontMaterial")) SetFontSharedMaterial(std::make_shared<Material>(p.GetString("fontMaterial")));
}

}  // namespace engine
