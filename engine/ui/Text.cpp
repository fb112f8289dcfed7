/*
 * Holds a text's settings and turns them into drawable vertices lazily. Setters only mark the
 * layout dirty; EnsureLayout rebuilds it through TextLayout when something needs the result, and
 * also when the rect or canvas scale has changed. Positions and colours in info_ can be edited
 * between layouts and are drawn as they stand, while texture coordinates are recomputed before
 * drawing. Draw goes in three passes, back to front: outline, glyph mesh, inline sprites.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TemplateProperties.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

Text::Text() = default;

void Text::SetText(std::string text) {
    // Setting the same text again keeps the current layout, including vertices an effect has
    // edited.
    if (text == text_) return;
    text_ = std::move(text);
    Invalidate();
}

std::shared_ptr<FontAsset> Text::font() const {
    // The fallback is not stored in font_, so SetFont(nullptr) returns the text to the default
    // font.
    return font_ ? font_ : FontAsset::Default();
}

void Text::SetFont(std::shared_ptr<FontAsset> font) {
    if (font == font_) return;
    font_ = std::move(font);
    // face_ is a raw pointer into the old font, so it is dropped together with the reference that
    // kept that font alive. Until the next layout mainTexture() returns null.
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
    // NaN and infinity are ignored and the old size stays. Zero or a negative size is accepted,
    // and the layout then comes out empty.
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

void Text::SetSpriteSheet(std::vector<std::shared_ptr<Sprite>> sprites) {
    // Sprite proportions decide how far the pen moves, so a new sheet needs a new layout and not
    // just a redraw.
    spriteSheet_ = std::move(sprites);
    Invalidate();
}

std::shared_ptr<Material> Text::fontSharedMaterial() const {
    if (fontMaterial_) return fontMaterial_;
    auto f = font();
    return f ? f->material() : defaultGraphicMaterial();
}

void Text::SetFontSharedMaterial(std::shared_ptr<Material> material) {
    fontMaterial_ = std::move(material);
    // The material now belongs to the caller, so the next fontMaterial() must copy it again
    // instead of handing it out for editing. A null material goes back to the font's own.
    ownMaterial_ = false;
}

std::shared_ptr<Material> Text::fontMaterial() {
    // The copy is made once and returned on later calls. It stays in use after a font change,
    // until SetFontSharedMaterial replaces it.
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
    // Recolours the existing vertices in place, which keeps moved positions but overwrites
    // per-vertex colours. A dirty layout is skipped because the coming build applies the colour
    // itself.
    if (!layoutDirty_) TextLayout::ApplyColors(info_, color);
}

float Text::PixelsPerUnit() const {
    if (Canvas* c = canvas()) {
        Canvas* root = c->rootCanvas();
        // Glyphs are rasterised at the root canvas's scale to match screen pixels; in world space
        // one pixel per unit is used.
        if (root->renderMode() != RenderMode::WorldSpace) return root->scaleFactor();
    }
    return 1.0f;
}

void Text::EnsureLayout() {
    RectTransform* rt = rectTransform();
    Rect r = rt != nullptr ? rt->rect() : Rect{};
    float scale = PixelsPerUnit();
    // Changes of rect and scale don't pass through this class's setters, so they are found by
    // comparing with the values of the last layout.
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
    s.sprites = &spriteSheet_;
    face_ = TextLayout::Build(s, info_);
    // font_ is empty when the default font is in use, so this reference, not font_, is what keeps
    // the face's owner alive in that case.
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

// Both parameters are ignored; the layout is always rebuilt.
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
    // This const method can't lay the text out, so it answers from the face of the last layout.
    return face_ != nullptr ? face_->atlas().get() : nullptr;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    EnsureLayout();
    if (face_ == nullptr || info_.meshInfo.empty()) return;
    face_->atlas();  // glyphs drawn during layout reach the atlas before it is sampled
    // Overwrites uvs0 from the stored atlas pixels, so edits to texture coordinates don't survive,
    // unlike edits to positions and colours.
    TextLayout::ApplyUVs(info_, *face_);
    const TextMeshInfo& mesh = info_.meshInfo[0];
    // The arrays are open to outside edits and may differ in length; a missing colour becomes
    // opaque white and a missing coordinate zero.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        vh.AddVert(mesh.vertices[i],
                   i < mesh.colors32.size() ? mesh.colors32[i] : Color32{255, 255, 255, 255},
                   i < mesh.uvs0.size() ? mesh.uvs0[i] : Vector2{});
    }
    vh.indices() = mesh.triangles;
}

void Text::DrawOutline(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha) {
    std::shared_ptr<Material> mat = materialForRendering();
    if (groupAlpha <= 0 || !mat || !mat->HasProperty("_OutlineWidth")) return;
    // The outline scales with the text: a width of 0.1 at font size 36 gives 3.6 units.
    const float width = mat->GetFloat("_OutlineWidth") * fontSize_;
    if (!std::isfinite(width) || width <= 0) return;
    EnsureLayout();
    if (face_ == nullptr || info_.meshInfo.empty()) return;
    face_->atlas();
    TextLayout::ApplyUVs(info_, *face_);
    const TextMeshInfo& mesh = info_.meshInfo[0];
    if (mesh.triangles.empty()) return;
    Color outline = mat->GetColor("_OutlineColor");
    // One colour serves all glyphs, so the outline follows the text's and the group's alpha but
    // not per-character alpha tags.
    outline.a *= color().a * groupAlpha;
    const Color32 c = Color32::FromColor(outline);
    if (c.a == 0) return;
    const std::vector<Color32> colors(mesh.vertices.size(), c);
    std::vector<Vector3> moved(mesh.vertices.size());
    Vector4 clip;
    const bool clipped = mat->ClipRect(clip);
    if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
    // The glyphs drawn in the outline colour around their place, under the glyphs themselves.
    static const float kRing[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
    // The 0.7 diagonals keep the ring nearly round: with a width of 3.6 they shift by 2.52 on each
    // axis, about 3.56 in total. The copies start from the current vertices, so the outline
    // follows moved glyphs.
    for (const auto& d : kRing) {
        for (std::size_t i = 0; i < moved.size(); ++i)
            moved[i] = {mesh.vertices[i].x + d[0] * width, mesh.vertices[i].y + d[1] * width, mesh.vertices[i].z};
        context.DrawWorld(face_->atlas().get(), moved, colors, mesh.uvs0, mesh.triangles, &localToWorld);
    }
    if (clipped) context.PopClip();
}

void Text::Draw(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha) {
    DrawOutline(context, localToWorld, groupAlpha);
    Graphic::Draw(context, localToWorld, groupAlpha);
    if (groupAlpha <= 0 || spriteSheet_.empty()) return;
    EnsureLayout();
    std::shared_ptr<Material> mat = materialForRendering();
    float alpha = color().a * (mat ? mat->Tint().a : 1.0f) * groupAlpha;
    Vector4 clip;
    bool clipped = mat && mat->ClipRect(clip);
    if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
    static const int kQuad[6] = {0, 1, 2, 2, 3, 0};
    for (const TextCharacterInfo& ci : info_.characterInfo) {
        // Glyphs carry -1 here. The upper bound guards the index, since characterInfo can be
        // edited from outside.
        if (ci.spriteIndex < 0 || static_cast<std::size_t>(ci.spriteIndex) >= spriteSheet_.size()) continue;
        const Sprite* sprite = spriteSheet_[static_cast<std::size_t>(ci.spriteIndex)].get();
        if (sprite == nullptr || !sprite->texture()) continue;
        Color32 c{255, 255, 255, 255};
        // The sprite stays white and only its alpha varies: with a combined alpha of 0.5 and an
        // alpha tag of 128, c.a becomes 64.
        float a = alpha * (ci.alphaTag >= 0 ? static_cast<float>(ci.alphaTag) / 255.0f : 1.0f);
        c.a = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        if (c.a == 0) continue;
        Vector2 uv0 = sprite->uvMin(), uv1 = sprite->uvMax();
        const Vector3 positions[4] = {ci.bottomLeft, ci.topLeft, ci.topRight, ci.bottomRight};
        const Color32 colors[4] = {c, c, c, c};
        const Vector2 uvs[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
        context.DrawWorld(sprite->texture().get(), positions, colors, uvs, kQuad, &localToWorld);
    }
    if (clipped) context.PopClip();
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
        // An unknown font is reported and the current one stays.
        if (!SetFontByName(name)) p.ReportError("font", "names no font: " + name);
    }
    SetFontSize(p.Get<float>("fontSize", fontSize_));
    // Read only when present, because parsing an unknown name yields Center and would overwrite
    // the current alignment.
    if (p.Has("alignment")) SetAlignment(ParseTextAlignment(p.GetString("alignment")));
    SetRichText(p.Get<bool>("richText", richText_));
    SetEnableWordWrapping(p.Get<bool>("wordWrap", wordWrap_));
    SetLineSpacing(p.Get<float>("lineSpacing", lineSpacing_));
    SetCharacterSpacing(p.Get<float>("characterSpacing", characterSpacing_));
    if (p.Has("spriteSheet")) {
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (const std::string& name : p.Get<std::vector<std::string>>("spriteSheet", {})) {
            std::shared_ptr<Sprite> sprite = SpriteLibrary::Find(name);
            if (!sprite) p.ReportError("spriteSheet", "names no sprite: " + name);
            // A missing sprite is still pushed as null so that the later ones keep their index;
            // Draw skips null entries.
            sprites.push_back(std::move(sprite));
        }
        SetSpriteSheet(std::move(sprites));
    }
    if (p.Has("fontMaterial")) SetFontSharedMaterial(std::make_shared<Material>(p.GetString("fontMaterial")));
}

}  // namespace engine
