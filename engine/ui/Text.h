#pragma once
// A UI text: a font asset by name, a size in canvas units, a colour, alignment inside the
// rect, word wrapping and rich-text colour tags kept in the text. It is drawn as one
// glyph quad per character from its font's atlas; its text information (characters and
// vertices) is open to text effects. Inline sprites ("<sprite=N>") come from its sprite
// sheet and are drawn after the glyphs, untinted, at the text's alpha.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/FontAsset.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextInfo.h"

namespace engine {

class Text : public Graphic {
  public:
    Text();

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    // The default font (DejaVuSans) unless one was set.
    std::shared_ptr<FontAsset> font() const;
    void SetFont(std::shared_ptr<FontAsset> font);
    // False (font unchanged) when no font has the name.
    bool SetFontByName(std::string_view name);
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size);
    TextAlignmentOptions alignment() const { return alignment_; }
    void SetAlignment(TextAlignmentOptions alignment);
    bool richText() const { return richText_; }
    void SetRichText(bool value);
    bool enableWordWrapping() const { return wordWrap_; }
    void SetEnableWordWrapping(bool value);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float value);
    float characterSpacing() const { return characterSpacing_; }
    void SetCharacterSpacing(float value);
    // The sprites "<sprite=N>" shows, by index; empty shows none.
    const std::vector<std::shared_ptr<Sprite>>& spriteSheet() const { return spriteSheet_; }
    void SetSpriteSheet(std::vector<std::shared_ptr<Sprite>> sprites);

    // The font's material unless one was set; fontMaterial() is this text's own copy.
    std::shared_ptr<Material> fontSharedMaterial() const;
    void SetFontSharedMaterial(std::shared_ptr<Material> material);
    std::shared_ptr<Material> fontMaterial();

    void SetColor(Color color) override;

    // Laid out on first use and after changes.
    const TextInfo& textInfo();
    TextInfo& mutableTextInfo();
    // Lays the text out again now (edited vertices are reset).
    void ForceMeshUpdate(bool ignoreActiveState = false, bool forceTextReparsing = false);
    // Draws the vertices of textInfo as they are now.
    void UpdateVertexData();

    float preferredWidth();
    float preferredHeight();
    // The text without its tags.
    std::string GetParsedText() const;

    const Texture2D* mainTexture() const override;
    std::shared_ptr<Material> materialForRendering() const override { return fontSharedMaterial(); }
    void OnPopulateMesh(VertexHelper& vertices) override;
    void SetNativeSize() override;
    void Draw(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha) override;

    // Graphic's, and "text", "font" (a name), "fontSize", "alignment" ("TopLeft", "Center",
    // ...), "richText", "wordWrap", "lineSpacing", "characterSpacing", "fontMaterial" (a
    // shader name), "spriteSheet" (sprite names, by index; a missing name is reported).
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    // A material with "_OutlineWidth" (a fraction of the font size) and "_OutlineColor"
    // draws the glyphs in that colour around them first.
    void DrawOutline(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha);
    float PixelsPerUnit() const;
    void EnsureLayout();
    void Invalidate() {
        layoutDirty_ = true;
        verticesDirty_ = true;
    }

    std::string text_;
    std::shared_ptr<FontAsset> font_;
    float fontSize_ = 36;
    TextAlignmentOptions alignment_ = TextAlignmentOptions::TopLeft;
    bool richText_ = true;
    bool wordWrap_ = true;
    float lineSpacing_ = 0;
    float characterSpacing_ = 0;
    std::vector<std::shared_ptr<Sprite>> spriteSheet_;
    std::shared_ptr<Material> fontMaterial_;
    bool ownMaterial_ = false;

    TextInfo info_;
    FontFace* face_ = nullptr;
    // The face belongs to this font: held so that unloading unused assets cannot free it.
    std::shared_ptr<FontAsset> faceFont_;
    bool layoutDirty_ = true;
    Rect laidOutRect_;
    float laidOutScale_ = 0;
};

}  // namespace engine
