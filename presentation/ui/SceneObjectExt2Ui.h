#pragma once
// One-call interface effects on scene objects: fades (also over a tree), colour changes,
// blinks, pops, slides, bounces, shakes and rotations, and the activate and deactivate
// steps the fades run at their start and end. Each answers the tween it started. Tweens
// carry the object's instance number as id, so a new effect completes or kills the last.
// No guard here: a failure reaches the caller.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace TivraModule {

class SceneObjectExt2Ui {
  public:
    using Callback = std::function<void()>;

    // Where an object's colour lives: its image, else its UI text, else its renderer's
    // own material when the shared one has "_Color".
    struct ColorHolder {
        engine::Image* image = nullptr;
        engine::Text* text = nullptr;
        engine::Renderer* renderer = nullptr;
        std::shared_ptr<engine::Material> material;

        engine::Color color() const;
        void SetColor(engine::Color color) const;
        // The object tweens of this holder are keyed to.
        const engine::Object* key() const;
    };

    // --- shared steps ---
    static engine::Tween ChangeColor(engine::GameObject* go, engine::Image* holder, engine::Color targetColor,
                                     float duration, Callback onComplete);
    static engine::Tween ChangeColor(engine::GameObject* go, engine::Text* holder, engine::Color targetColor,
                                     float duration, Callback onComplete);
    static engine::Tween ChangeColor(engine::GameObject* go, engine::Renderer* holder,
                                     engine::Color targetColor, float duration, Callback onComplete);

    // --- colour and fades (an invalid tween when go has no colour holder) ---
    static engine::Tween ChangeColor(engine::GameObject* go, float duration, engine::Color targetColor,
                                     Callback onComplete = {});
    static engine::Tween FadeIn(engine::GameObject* go, float duration, float targetAlpha = 1.0f,
                                Callback onComplete = {});
    static engine::Tween FadeOut(engine::GameObject* go, float duration, bool deActivate = false,
                                 Callback onComplete = {});
    static engine::Sequence FadeInRecursively(engine::GameObject* go, float duration,
                                              float targetAlpha = 1.0f, Callback onComplete = {});
    static engine::Sequence FadeOutRecursively(engine::GameObject* go, float duration,
                                               bool deActivate = false, Callback onComplete = {});
    static engine::Tween Blink(engine::GameObject* go, float freq);
    static engine::Tween Blink2(engine::GameObject* go, int count, float period, float alphaMax = 1.0f);
    static bool StopBlink(engine::GameObject* go);

    // --- scale ---
    static engine::Tween Popup(engine::GameObject* go, float dur);
    static engine::Tween Popout(engine::GameObject* go, float dur, bool autoDestruct = false);
    static engine::Tween PopupFadeOut(engine::GameObject* go, float dur, bool autoDestruct = false);
    static engine::Tween PopupFadeIn(engine::GameObject* go, float dur);

    // --- anchored position (interface objects only; an invalid tween without a rectangle transform) ---
    static engine::Tween Slide(engine::GameObject* go, engine::Vector3 offset, float dur,
                               engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideLocal(engine::GameObject* go, engine::Vector3 offset, float dur,
                                    engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween Slide2(engine::GameObject* go, engine::Vector2 offset, float dur,
                                engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideLocal2(engine::GameObject* go, engine::Vector2 offset, float dur,
                                     engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideLocalAbs(engine::GameObject* go, engine::Vector3 offset, float dur,
                                       engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideXAbs(engine::GameObject* go, float xPos, float dur,
                                   engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideYAbs(engine::GameObject* go, float yPos, float dur,
                                   engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideX(engine::GameObject* go, float xPos, float dur,
                                engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideY(engine::GameObject* go, float yPos, float dur,
                                engine::Ease ease = engine::Ease::OutQuad, float easeParam = 1.70158f);
    static engine::Tween SlideXYElastic(engine::GameObject* go, float xPos, float yPos, float dur,
                                        float amplitude, float period);
    static engine::Tween Bounce(engine::GameObject* go, float offsetY, int count, float period,
                                std::optional<std::string> tweenId = std::nullopt);

    // --- rotation (local Euler angles) ---
    static engine::Tween Round(engine::GameObject* go, int count, float dur, bool clockwise = true);
    static engine::Tween RoundX(engine::GameObject* go, float angle, float dur, bool clockwise = true);
    static engine::Tween RoundY(engine::GameObject* go, float angle, float dur, bool clockwise = true);
    static engine::Tween ShakeRot(engine::GameObject* go, float dur, float angle);
    static engine::Tween Shake(engine::GameObject* go, float dur, engine::Vector3 offset);
    static engine::Tween Rotate(engine::GameObject* go, float eulerZ, float dur);
    static engine::Tween RotateY(engine::GameObject* go, float eulerY, float dur);
    static void PopRotate(engine::GameObject* go);

    // --- activation and look-up ---
    static void Activate(engine::GameObject* go);
    static void Deactivate(engine::GameObject* go, bool autoDestruct, const Callback& onComplete);
    // With the console error "FindColoredObject Fail : <name>" when there is none.
    static std::optional<ColorHolder> FindColoredObject(engine::GameObject* go);

  private:
    static std::optional<ColorHolder> Holder(engine::GameObject* go);
    static engine::Tween ColorTween(engine::GameObject* go, const ColorHolder& holder, engine::Color target,
                                    float duration, Callback onComplete);
    static engine::Tween SlideBy(engine::GameObject* go, engine::Vector2 by, float dur, engine::Ease ease,
                                 float easeParam);
    static engine::Tween RoundBy(engine::GameObject* go, engine::Vector3 euler, float dur, bool relative);
};

}  // namespace TivraModule
