/*
 * Runs tween effects on scene objects: colour and alpha, scale, anchored position and local
 * rotation. An effect usually first ends what runs under the object's id, then reads the object's
 * state and starts a tween under that same id; the order matters, as a completed effect leaves its
 * end state for the next one to start from. Colour effects go through a ColorHolder, which Holder
 * fills and ColorTween animates, while fading or popping out finishes in Deactivate. An object
 * that is null or lacks the needed component yields an empty tween, which the recursive fades
 * leave out of their sequence.
 */
#include "presentation/ui/SceneObjectExt2Ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Console.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace TivraModule {

using engine::Color;
using engine::Ease;
using engine::GameObject;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;
using engine::Vector2;
using engine::Vector3;

namespace {

// The number under which an object's effects are found again. It reads go without a check, so
// callers must have tested it for null.
int IdOf(const GameObject* go) {
    return go->GetInstanceID();
}

void CompleteById(const GameObject* go) {
    Tweens::Complete(IdOf(go));
}

// The cast selects the overload that takes an object, so this addresses tweens by object where
// CompleteById addresses them by number.
void CompleteByObject(const GameObject* go) {
    Tweens::Complete(static_cast<const engine::Object*>(go));
}

// A null object gives null silently, while an object with another kind of transform also logs an
// error; callers need only test the result.
engine::RectTransform* RectOf(GameObject* go) {
    auto* rect = go != nullptr ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    if (rect == nullptr && go != nullptr) {
        engine::Console::LogError("SceneObjectExt2Ui : " + go->GetName() + " has no RectTransform");
    }
    return rect;
}

// Positive durations for the tweens; a negative one only selects the loop count.
float LoopDuration(float dur) {
    // A duration of -3 becomes 3 seconds per loop here, while RoundBy takes its loop count from
    // the same -3.
    return std::fabs(dur);
}

// Works on a copy, so red, green and blue stay as they were and the caller's colour is untouched.
Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

}  // namespace

// ---- ColorHolder

Color SceneObjectExt2Ui::ColorHolder::color() const {
    // Same order as in Holder, SetColor and key; a holder with nothing set answers white.
    if (image != nullptr) return image->color();
    if (text != nullptr) return text->color();
    if (material) return material->GetColor("_Color");
    return Color::white();
}

// Const because only the held component or material changes, not the holder; the setter lambda in
// ColorTween needs this, as its captured copy is const. An empty holder does nothing.
void SceneObjectExt2Ui::ColorHolder::SetColor(Color value) const {
    if (image != nullptr) {
        image->SetColor(value);
    } else if (text != nullptr) {
        text->SetColor(value);
    } else if (material) {
        material->SetColor("_Color", value);
    }
}

// A renderer's tweens are keyed to the material and not to the renderer, so killing them by key
// needs that same material object. An empty holder gives null.
const engine::Object* SceneObjectExt2Ui::ColorHolder::key() const {
    if (image != nullptr) return image;
    if (text != nullptr) return text;
    return material.get();
}

// Stops at the first match, so a filled holder has an image, or a text, or a renderer together
// with its material, and the other fields stay null.
std::optional<SceneObjectExt2Ui::ColorHolder> SceneObjectExt2Ui::Holder(GameObject* go) {
    if (go == nullptr) return std::nullopt;
    ColorHolder holder;
    if ((holder.image = go->GetComponent<engine::Image>()) != nullptr) return holder;
    if ((holder.text = go->GetComponent<engine::Text>()) != nullptr) return holder;
    if (auto* renderer = go->GetComponent<engine::Renderer>()) {
        // The shared material only answers whether the property exists; the renderer's own
        // material is requested after that test and is the one that gets coloured.
        auto shared = renderer->sharedMaterial();
        if (shared && shared->HasProperty("_Color")) {
            holder.renderer = renderer;
            holder.material = renderer->material();
            if (holder.material) return holder;
        }
    }
    return std::nullopt;
}

// Also takes null, which is logged as "null" and answered with an empty result, so FadeIn can do
// without a null test of its own.
std::optional<SceneObjectExt2Ui::ColorHolder> SceneObjectExt2Ui::FindColoredObject(GameObject* go) {
    auto holder = Holder(go);
    if (!holder)
        engine::Console::LogError("FindColoredObject Fail : " + (go != nullptr ? go->GetName() : "null"));
    return holder;
}

// ---- colour

Tween SceneObjectExt2Ui::ColorTween(GameObject* go, const ColorHolder& holder, Color target, float duration,
                                    Callback onComplete) {
    // The owner must be a scene component, so for a renderer this differs from key(), which would
    // give the material.
    const engine::Object* owner = holder.image != nullptr ? static_cast<const engine::Object*>(holder.image)
                                  : holder.text != nullptr
                                      ? static_cast<const engine::Object*>(holder.text)
                                      : static_cast<const engine::Object*>(holder.renderer);
    // Both lambdas hold their own copy of the holder, because the tween outlives this call; the
    // copied shared pointer also keeps a renderer's material alive.
    Tween tween = Tweens::To<Color>(
        const_cast<engine::Object*>(owner), [holder] { return holder.color(); },
        [holder](Color c) { holder.SetColor(c); }, target, duration);
    engine::Ref<GameObject> ref(go);
    // Activation waits for the tween's start, so an effect can be launched on a switched-off
    // object. Activate accepts null, so the result of Get() needs no test here.
    tween.SetTarget(holder.key()).SetId(IdOf(go)).OnStart([ref] { Activate(ref.Get()); });
    if (onComplete) tween.OnComplete(std::move(onComplete));
    return tween;
}

// The overloads that are handed a component neither search for a holder nor end an earlier tween;
// a caller that needs the latter must do it first.
Tween SceneObjectExt2Ui::ChangeColor(GameObject* go, engine::Image* holder, Color targetColor, float duration,
                                     Callback onComplete) {
    if (go == nullptr || holder == nullptr) return {};
    ColorHolder h;
    h.image = holder;
    return ColorTween(go, h, targetColor, duration, std::move(onComplete));
}

Tween SceneObjectExt2Ui::ChangeColor(GameObject* go, engine::Text* holder, Color targetColor, float duration,
                                     Callback onComplete) {
    if (go == nullptr || holder == nullptr) return {};
    ColorHolder h;
    h.text = holder;
    return ColorTween(go, h, targetColor, duration, std::move(onComplete));
}

// Takes the renderer's own material directly, without the test for "_Color" that Holder makes; a
// renderer without a material gives an empty tween.
Tween SceneObjectExt2Ui::ChangeColor(GameObject* go, engine::Renderer* holder, Color targetColor,
                                     float duration, Callback onComplete) {
    if (go == nullptr || holder == nullptr) return {};
    ColorHolder h;
    h.renderer = holder;
    h.material = holder->material();
    if (!h.material) return {};
    return ColorTween(go, h, targetColor, duration, std::move(onComplete));
}

Tween SceneObjectExt2Ui::ChangeColor(GameObject* go, float duration, Color targetColor, Callback onComplete) {
    if (go == nullptr) return {};
    CompleteByObject(go);
    auto holder = FindColoredObject(go);
    if (!holder) return {};
    return ColorTween(go, *holder, targetColor, duration, std::move(onComplete));
}

// Keeps the current red, green and blue but replaces the alpha: it drops to 0 at once, before the
// tween starts, and then rises to targetAlpha. A colour with alpha 0.5 therefore ends at 1 by
// default, not at 0.5.
Tween SceneObjectExt2Ui::FadeIn(GameObject* go, float duration, float targetAlpha, Callback onComplete) {
    auto holder = FindColoredObject(go);
    if (!holder) return {};
    Color c = holder->color();
    holder->SetColor(WithAlpha(c, 0));
    return ColorTween(go, *holder, WithAlpha(c, targetAlpha), duration, std::move(onComplete));
}

// The caller's callback is not given to the tween itself but to Deactivate, so it runs after the
// object has been through its closing step.
Tween SceneObjectExt2Ui::FadeOut(GameObject* go, float duration, bool deActivate, Callback onComplete) {
    if (go == nullptr) return {};
    CompleteByObject(go);
    auto holder = FindColoredObject(go);
    if (!holder) return {};
    engine::Ref<GameObject> ref(go);
    return ColorTween(go, *holder, WithAlpha(holder->color(), 0), duration,
                      [ref, deActivate, onComplete] { Deactivate(ref.Get(), deActivate, onComplete); });
}

Sequence SceneObjectExt2Ui::FadeInRecursively(GameObject* go, float duration, float targetAlpha,
                                              Callback onComplete) {
    if (go == nullptr) return {};
    // Has to come before the new sequence takes the same id, or it would complete that sequence as
    // well.
    CompleteById(go);
    Sequence sequence = Tweens::CreateSequence();
    sequence.SetId(IdOf(go));
    if (onComplete) sequence.OnComplete(std::move(onComplete));
    // Inserting at time 0 makes the fades run side by side, so the whole lasts one duration, not
    // the sum. The parts get no callback; the caller's hangs on the sequence and is not repeated
    // for each object. A root without a colour holder only leaves its own part out.
    if (Tween own = FadeIn(go, duration, targetAlpha, {}); own.Valid()) sequence.Insert(0, own);
    for (engine::Renderer* renderer : go->GetComponentsInChildren<engine::Renderer>(false)) {
        if (Tween t = FadeIn(renderer->gameObject(), duration, targetAlpha, {}); t.Valid())
            sequence.Insert(0, t);
    }
    sequence.Play();
    return sequence;
}

Sequence SceneObjectExt2Ui::FadeOutRecursively(GameObject* go, float duration, bool deActivate,
                                               Callback onComplete) {
    if (go == nullptr) return {};
    // As in FadeInRecursively, the old effect must end before the new sequence is given the id.
    CompleteById(go);
    Sequence sequence = Tweens::CreateSequence();
    sequence.SetId(IdOf(go));
    engine::Ref<GameObject> ref(go);
    // The parts run Deactivate for their own objects with an empty callback; this call repeats it
    // for the root and is the one that passes on the caller's callback.
    sequence.OnComplete([ref, deActivate, onComplete] { Deactivate(ref.Get(), deActivate, onComplete); });
    if (Tween own = FadeOut(go, duration, deActivate, {}); own.Valid()) sequence.Insert(0, own);
    for (engine::Renderer* renderer : go->GetComponentsInChildren<engine::Renderer>(false)) {
        if (Tween t = FadeOut(renderer->gameObject(), duration, deActivate, {}); t.Valid())
            sequence.Insert(0, t);
    }
    sequence.Play();
    return sequence;
}

// One blink is a rise and a fall, so a leg lasts 1 / (2 * freq): a freq of 2 gives 0.25 seconds
// each way and two blinks a second. The tween loops without end until it is killed, for instance
// by StopBlink.
Tween SceneObjectExt2Ui::Blink(GameObject* go, float freq) {
    if (go == nullptr) return {};
    Tweens::Kill(IdOf(go));
    // A frequency of 0 would mean an endless half-cycle: treated like a stop.
    if (freq <= 0) return {};
    auto holder = FindColoredObject(go);
    if (!holder) return {};
    // Only red, green and blue matter here, as both ends of the blink set their own alpha; a
    // half-faded colour is no problem.
    Color c = holder->color();
    holder->SetColor(WithAlpha(c, 0));
    Tween tween = ColorTween(go, *holder, WithAlpha(c, 1), 1.0f / (2.0f * freq), {});
    tween.SetLoops(-1, engine::LoopType::Yoyo);
    return tween;
}

// A period is one rise and one fall of period / 2 each, hence two loops per blink: count 3 with
// period 0.4 runs six legs of 0.2 seconds, 1.2 in all, and ends at alpha 0. A count of 0 or less
// runs one leg and stays at alphaMax.
Tween SceneObjectExt2Ui::Blink2(GameObject* go, int count, float period, float alphaMax) {
    if (go == nullptr) return {};
    Tweens::Kill(static_cast<const engine::Object*>(go));
    auto holder = FindColoredObject(go);
    if (!holder) return {};
    Color c = holder->color();
    holder->SetColor(WithAlpha(c, 0));
    // Only keyed to its colour holder: a later effect by id leaves it alone.
    const engine::Object* owner = holder->image != nullptr ? static_cast<const engine::Object*>(holder->image)
                                  : holder->text != nullptr
                                      ? static_cast<const engine::Object*>(holder->text)
                                      : static_cast<const engine::Object*>(holder->renderer);
    ColorHolder h = *holder;
    Tween tween = Tweens::To<Color>(
        const_cast<engine::Object*>(owner), [h] { return h.color(); }, [h](Color v) { h.SetColor(v); },
        WithAlpha(c, alphaMax), period * 0.5f);
    engine::Ref<GameObject> ref(go);
    tween.SetTarget(h.key()).SetLoops(count > 0 ? 2 * count : 1, engine::LoopType::Yoyo).OnStart([ref] {
        Activate(ref.Get());
    });
    return tween;
}

// Kills by the holder's key, which ColorTween also sets, so a running fade or colour change on
// that holder stops too. The colour from before the blink is not kept anywhere: the holder ends up
// opaque white. False means no holder was found.
bool SceneObjectExt2Ui::StopBlink(GameObject* go) {
    auto holder = FindColoredObject(go);
    if (!holder) return false;
    Tweens::Kill(holder->key());
    holder->SetColor(Color{1, 1, 1, 1});
    return true;
}

// ---- scale

Tween SceneObjectExt2Ui::Popup(GameObject* go, float dur) {
    // The scale grows from whatever it is now, so an object already at 1 has no distance to cover;
    // Popout leaves 0, from which this brings it back. OutBack overshoots 1 before settling.
    if (go == nullptr) return {};
    CompleteById(go);
    engine::Ref<GameObject> ref(go);
    return Tweens::Scale(go->transform(), Vector3{1, 1, 1}, dur)
        .SetEase(Ease::OutBack)
        .OnStart([ref] { Activate(ref.Get()); })
        .SetId(IdOf(go));
}

// The scale stays at 0 afterwards. Despite its name, autoDestruct destroys nothing: Deactivate
// only sets the object inactive.
Tween SceneObjectExt2Ui::Popout(GameObject* go, float dur, bool autoDestruct) {
    if (go == nullptr) return {};
    CompleteById(go);
    engine::Ref<GameObject> ref(go);
    return Tweens::Scale(go->transform(), Vector3{0, 0, 0}, dur)
        .SetEase(Ease::InQuad)
        .OnComplete([ref, autoDestruct] { Deactivate(ref.Get(), autoDestruct, {}); })
        .SetId(IdOf(go));
}

Tween SceneObjectExt2Ui::PopupFadeOut(GameObject* go, float dur, bool autoDestruct) {
    if (go == nullptr) return {};
    FadeOut(go, dur, autoDestruct, {});
    // The fade carries the same id, so it ends here at once; only the scale runs.
    CompleteById(go);
    return Tweens::Scale(go->transform(), Vector3{2, 2, 2}, dur).SetId(IdOf(go));
}

// From() turns the scale round: it jumps to 2 and runs back to the value it had, so an object at 1
// shrinks from 2 to 1. The fade is started first and ended by the completion below it, which
// leaves alpha at 1.
Tween SceneObjectExt2Ui::PopupFadeIn(GameObject* go, float dur) {
    if (go == nullptr) return {};
    FadeIn(go, dur, 1, {});
    CompleteById(go);
    return Tweens::Scale(go->transform(), Vector3{2, 2, 2}, dur).From().SetId(IdOf(go));
}

// ---- position

Tween SceneObjectExt2Ui::SlideBy(GameObject* go, Vector2 by, float dur, Ease ease, float easeParam) {
    // Tested before anything is completed, so an object without the right transform keeps its
    // running effects.
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    // Since the move is relative, the old one must reach its end first. Starting at x 0, a second
    // slide by 100 launched halfway through the first begins at 100 and ends at 200; without this
    // it would end short of that.
    CompleteById(go);
    return Tweens::AnchorPos(rect, by, dur).SetRelative().SetEase(ease, easeParam).SetId(IdOf(go));
}

// A relative move; z is dropped, as an anchored position has two axes. SlideLocal does the same.
Tween SceneObjectExt2Ui::Slide(GameObject* go, Vector3 offset, float dur, Ease ease, float easeParam) {
    return SlideBy(go, {offset.x, offset.y}, dur, ease, easeParam);
}

Tween SceneObjectExt2Ui::SlideLocal(GameObject* go, Vector3 offset, float dur, Ease ease, float easeParam) {
    return SlideBy(go, {offset.x, offset.y}, dur, ease, easeParam);
}

Tween SceneObjectExt2Ui::Slide2(GameObject* go, Vector2 offset, float dur, Ease ease, float easeParam) {
    return SlideBy(go, offset, dur, ease, easeParam);
}

Tween SceneObjectExt2Ui::SlideLocal2(GameObject* go, Vector2 offset, float dur, Ease ease, float easeParam) {
    return SlideBy(go, offset, dur, ease, easeParam);
}

// Here offset is the target position itself, not a distance: {30, 40, 5} ends at (30, 40) from
// wherever the object stood.
Tween SceneObjectExt2Ui::SlideLocalAbs(GameObject* go, Vector3 offset, float dur, Ease ease,
                                       float easeParam) {
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    CompleteById(go);
    return Tweens::AnchorPos(rect, Vector2{offset.x, offset.y}, dur).SetEase(ease, easeParam).SetId(IdOf(go));
}

// Moves x alone to an absolute value. Because SlideYAbs completes by the same id, calling it right
// after this one makes the x move jump to its end; use SlideLocalAbs to move both together.
Tween SceneObjectExt2Ui::SlideXAbs(GameObject* go, float xPos, float dur, Ease ease, float easeParam) {
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    CompleteById(go);
    return Tweens::AnchorPosX(rect, xPos, dur).SetEase(ease, easeParam).SetId(IdOf(go));
}

Tween SceneObjectExt2Ui::SlideYAbs(GameObject* go, float yPos, float dur, Ease ease, float easeParam) {
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    CompleteById(go);
    return Tweens::AnchorPosY(rect, yPos, dur).SetEase(ease, easeParam).SetId(IdOf(go));
}

// Unlike in SlideXAbs, xPos is a distance: from x 50 a value of 100 ends at 150, where SlideXAbs
// would end at 100.
Tween SceneObjectExt2Ui::SlideX(GameObject* go, float xPos, float dur, Ease ease, float easeParam) {
    return SlideBy(go, {xPos, 0}, dur, ease, easeParam);
}

Tween SceneObjectExt2Ui::SlideY(GameObject* go, float yPos, float dur, Ease ease, float easeParam) {
    return SlideBy(go, {0, yPos}, dur, ease, easeParam);
}

// Also relative, with xPos and yPos as distances; it does not use SlideBy because the elastic ease
// takes two parameters and SlideBy passes on one.
Tween SceneObjectExt2Ui::SlideXYElastic(GameObject* go, float xPos, float yPos, float dur, float amplitude,
                                        float period) {
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    CompleteById(go);
    return Tweens::AnchorPos(rect, Vector2{xPos, yPos}, dur)
        .SetRelative()
        .SetEase(Ease::OutElastic, amplitude, period)
        .SetId(IdOf(go));
}

Tween SceneObjectExt2Ui::Bounce(GameObject* go, float offsetY, int count, float period,
                                std::optional<std::string> tweenId) {
    engine::RectTransform* rect = RectOf(go);
    if (rect == nullptr) return {};
    CompleteById(go);
    // Read after the completion above, so the bounce is based on the resting place of an earlier
    // move and not on a point along its way.
    Vector2 p = rect->anchoredPosition();
    // Out and back: from (10, 20) with offsetY 30 the path runs to (10, 50) and returns. Ending
    // where it began lets the Restart loops follow each other without a jump; period is the time
    // of one loop.
    std::vector<Vector3> points = {{p.x, p.y, 0}, {p.x, p.y + offsetY, 0}, {p.x, p.y, 0}};
    Tween tween = Tweens::LocalPath(rect, std::move(points), period, 10)
                      .SetEase(Ease::OutBounce, 10)
                      .SetLoops(count, engine::LoopType::Restart);
    if (tweenId) tween.SetId(*tweenId);
    return tween.SetId(IdOf(go));
}

// ---- rotation

Tween SceneObjectExt2Ui::RoundBy(GameObject* go, Vector3 euler, float dur, bool relative) {
    // Reads go without a null test, which Round, RoundX and RoundY make before calling. The loop
    // count below is cut at -1e6 because converting a float beyond the range of int is undefined.
    CompleteById(go);
    Tween tween =
        Tweens::LocalRotate(go->transform(), euler, LoopDuration(dur), engine::RotateMode::WholeTurn)
            .SetEase(Ease::Linear)
            .SetRelative(relative)
            .SetId(IdOf(go));
    // A negative duration asks for that many loops (-1: endless), truncated toward zero.
    if (dur < 0) tween.SetLoops(static_cast<int>(std::trunc(std::max(dur, -1e6f))));
    return tween;
}

// The duration covers all turns together: count 2 with dur 3 turns 720 degrees in 3 seconds.
// Clockwise is a negative angle about z.
Tween SceneObjectExt2Ui::Round(GameObject* go, int count, float dur, bool clockwise) {
    if (go == nullptr) return {};
    float turn = 360.0f * static_cast<float>(count);
    return RoundBy(go, Vector3{0, 0, clockwise ? -turn : turn}, dur, false);
}

// The angle is added to the present rotation, unlike the one from Round, which is passed as not
// relative.
Tween SceneObjectExt2Ui::RoundX(GameObject* go, float angle, float dur, bool) {
    if (go == nullptr) return {};
    return RoundBy(go, Vector3{angle, 0, 0}, dur, true);
}

Tween SceneObjectExt2Ui::RoundY(GameObject* go, float angle, float dur, bool) {
    if (go == nullptr) return {};
    return RoundBy(go, Vector3{0, angle, 0}, dur, true);
}

// From() makes the given angle the start and the present rotation the end: an object at 30 degrees
// with angle 10 jumps to 10 and springs back to 30.
Tween SceneObjectExt2Ui::ShakeRot(GameObject* go, float dur, float angle) {
    if (go == nullptr) return {};
    CompleteById(go);
    return Tweens::LocalRotate(go->transform(), Vector3{0, 0, angle}, dur, engine::RotateMode::Shortest)
        .From()
        .SetEase(Ease::OutElastic, 0.1f, 0.15f)
        .SetId(IdOf(go));
}

// Here the start is set off from the present rotation by offset, where ShakeRot takes an absolute
// angle. Only x and y are used; z is dropped.
Tween SceneObjectExt2Ui::Shake(GameObject* go, float dur, Vector3 offset) {
    if (go == nullptr) return {};
    CompleteById(go);
    return Tweens::LocalRotate(go->transform(), Vector3{offset.x, offset.y, 0}, dur,
                               engine::RotateMode::Shortest)
        .SetRelative()
        .From()
        .SetEase(Ease::OutElastic, 0.1f, 0.15f)
        .SetId(IdOf(go));
}

// Adds to the present angle, so 45 on an object at 90 ends at 135. Completing the previous turn
// first keeps repeated calls from losing part of an angle.
Tween SceneObjectExt2Ui::Rotate(GameObject* go, float eulerZ, float dur) {
    if (go == nullptr) return {};
    CompleteById(go);
    return Tweens::LocalRotate(go->transform(), Vector3{0, 0, eulerZ}, dur, engine::RotateMode::Shortest)
        .SetRelative()
        .SetId(IdOf(go));
}

Tween SceneObjectExt2Ui::RotateY(GameObject* go, float eulerY, float dur) {
    if (go == nullptr) return {};
    CompleteById(go);
    return Tweens::LocalRotate(go->transform(), Vector3{0, eulerY, 0}, dur, engine::RotateMode::Shortest)
        .SetRelative()
        .SetId(IdOf(go));
}

void SceneObjectExt2Ui::PopRotate(GameObject* go) {
    if (go == nullptr) return;
    CompleteById(go);
    // Taken after the completion above, so an earlier pop's enlarged scale is not mistaken for the
    // resting one. The pop is relative to it: a scale of 2 goes to 2.4 and back to 2.
    Vector3 s = go->transform()->localScale();
    Sequence sequence = Tweens::CreateSequence();
    sequence.Append(Tweens::Scale(go->transform(), s * 1.2f, 0.2f));
    sequence.Append(Round(go, 1, 1.0f, true));
    // The growth takes 0 to 0.2 and the turn 0.2 to 1.2, so starting at 1.3 leaves a pause of 0.1
    // seconds; the whole ends at 1.5. Changing either duration above means moving this time too.
    sequence.Insert(1.3f, Tweens::Scale(go->transform(), s, 0.2f));
    // Keyed only once built, so the turn's own completion by id cannot end it half made.
    sequence.SetId(IdOf(go));
    sequence.Play();
}

// ---- activation

void SceneObjectExt2Ui::Activate(GameObject* go) {
    // Null is accepted because the tween callbacks pass on whatever their reference still yields.
    if (go == nullptr) return;
    if (auto* image = go->GetComponent<engine::Image>()) image->SetEnabled(true);
    if (auto* text = go->GetComponent<engine::Text>()) {
        text->SetEnabled(true);
    } else if (auto* renderer = go->GetComponent<engine::Renderer>()) {
        renderer->SetEnabled(true);
    }
    if (!go->activeSelf()) go->SetActive(true);
}

// For a null object it returns before the callback, so a caller must not count on onComplete when
// the object may vanish during the effect.
void SceneObjectExt2Ui::Deactivate(GameObject* go, bool autoDestruct, const Callback& onComplete) {
    if (go == nullptr) return;
    if (autoDestruct) {
        go->SetActive(false);
    } else if (auto* image = go->GetComponent<engine::Image>()) {
        image->SetEnabled(true);
    } else if (auto* text = go->GetComponent<engine::Text>()) {
        text->SetEnabled(true);
    } else if (auto* renderer = go->GetComponent<engine::Renderer>()) {
        renderer->SetEnabled(false);
    } else {
        engine::Console::LogWarning("Deactivate On Empty gameObejct");
    }
    // Comes last, so the callback sees the finished state; it also runs after the warning about an
    // object with nothing to switch.
    if (onComplete) onComplete();
}

}  // namespace TivraModule
