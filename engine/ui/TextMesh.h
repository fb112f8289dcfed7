#pragma once
// The older 3D text: a text drawn in the world by the MeshRenderer on the same object
// (whose sorting order orders it), laid out around the object's origin by its anchor.
// One font pixel is characterSize / 10 world units.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/FontAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TweenTargets.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/TextInfo.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component, public IMeshProvider, public IColorTarget {
  public:
    TextMesh();

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    std::shared_ptr<FontAsset> font() const;
    void SetFont(std::shared_ptr<FontAsset> font);
    // 0 means the default of 13 pixels.
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    float characterSize() const { return characterSize_; }
    void SetCharacterSize(float size);
    TextAnchor anchor() const { return anchor_; }
    void SetAnchor(TextAnchor anchor);
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment);
    Color color() const override { return color_; }
    void SetColor(Color color) override;
    bool richText() const { return richText_; }
    void SetRichText(bool value);
    // A multiple of the font's line height.
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float value);

    const TextInfo& textInfo();
    bool ProvideMesh(ProvidedMesh& out) override;

    // "text", "font", "fontSize", "characterSize", "anchor" ("UpperLeft" ... "LowerRight"),
    // "alignment" ("Left", "Center", "Right"), "color", "richText", "lineSpacing".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    void EnsureLayout();

    std::string text_;
    std::shared_ptr<FontAsset> font_;
    int fontSize_ = 0;
    float characterSize_ = 1;
    TextAnchor anchor_ = TextAnchor::UpperLeft;
    TextAlignment alignment_ = TextAlignment::Left;
    Color color_ = Color::white();
    bool richText_ = true;
    float lineSpacing_ = 1;
    TextInfo info_;
    FontFace* face_ = nullptr;
    // The face belongs to this font: held so that unloading unused assets cannot free it.
    std::shared_ptr<FontAsset> faceFont_;
    bool dirty_ = true;
    std::vector<Vector3> vertices_;
    Bounds bounds_;
};

}  // namespace engine
