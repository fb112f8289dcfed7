#pragma once
// A colour laid over a graphic's drawn mesh without touching the graphic's own colour,
// so a widget's state tint and the colour game code sets combine. CrossFadeColor fades it
// to a target over a duration, in unscaled time when asked (buttons keep reacting while
// the game is paused).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic;

class GraphicTint : public Behaviour, public IMeshModifier {
  public:
    Color current() const { return current_; }
    Color target() const { return target_; }
    bool fading() const { return elapsed_ < duration_; }

    // Starts a fade from the current tint; a duration of 0 or below sets it at once.
    // Without useAlpha the alpha stays; without useRgb the colour channels stay.
    void FadeTo(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb = true);

    void ModifyMesh(VertexHelper& vertices) override;
    // Copies come with the tint as it stands (no fade).
    Component* CloneInto(GameObject& target) const override;

    // The tint on the graphic's object, added when missing; nullptr for a null graphic.
    static GraphicTint* For(Graphic* graphic);

  protected:
    void Update() override;

  private:
    Color start_ = Color::white();
    Color current_ = Color::white();
    Color target_ = Color::white();
    float duration_ = 0;
    float elapsed_ = 0;
    bool ignoreTimeScale_ = true;
};

// The cross-fades of a graphic's tint.
void CrossFadeColor(Graphic* graphic, Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                    bool useRgb = true);
void CrossFadeAlpha(Graphic* graphic, float alpha, float duration, bool ignoreTimeScale);

}  // namespace engine
