#pragma once
// Starting tweens and finding them again by key. Tweens step once a frame in the Update
// phase (after the components) with the scaled frame delta, or the unscaled one when asked.
//
// A new tween plays at once, is first stepped in the next tween step (a tween made before a
// frame's Update moves by that whole frame), reads its start value when it starts (after
// its delay) and is removed when it completes or is killed. Defaults: ease kDefaultEase
// (OutQuad) for tweens and Linear for sequences, one loop, no delay, scaled time.
//
// Keys: an integer id, a text id, an id object and a target (by default the object whose
// property is driven). Key operations see top-level tweens and sequences only; a tween
// inside a sequence goes with its sequence.
#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Path.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenTargets.h"

namespace engine {

class Transform;

template <typename T, typename Interface>
concept TweenTargetOf = std::derived_from<T, Object> && std::derived_from<T, Interface>;

class Tweens {
  public:
    // --- colour and alpha ---
    template <TweenTargetOf<IColorTarget> T>
    static Tween ColorTo(T* target, Color to, float duration) {
        return ColorTween(target, target, to, duration);
    }
    // The alpha of a colour; red, green and blue are left as they are at each step.
    template <TweenTargetOf<IColorTarget> T>
    static Tween Fade(T* target, float alpha, float duration) {
        return ColorFade(target, target, alpha, duration);
    }
    template <TweenTargetOf<IAlphaTarget> T>
    requires(!std::derived_from<T, IColorTarget>) static Tween Fade(T* target, float alpha, float duration) {
        return AlphaFade(target, target, alpha, duration);
    }

    // --- transforms (local values unless named otherwise) ---
    static Tween Scale(Transform* target, Vector3 to, float duration);
    static Tween Scale(Transform* target, float to, float duration);
    static Tween LocalMove(Transform* target, Vector3 to, float duration);
    static Tween Move(Transform* target, Vector3 to, float duration);  // world position
    // Euler angles in degrees.
    static Tween LocalRotate(Transform* target, Vector3 euler, float duration,
                             RotateMode mode = RotateMode::Shortest);
    static Tween Rotate(Transform* target, Vector3 euler, float duration,
                        RotateMode mode = RotateMode::Shortest);  // world rotation
    // The local position along a Catmull-Rom curve through `points` (full 3D, constant
    // speed), starting at the first point; relative: the points are offsets from the
    // position at the start. From is not supported for paths.
    static Tween LocalPath(Transform* target, std::vector<Vector3> points, float duration,
                           int resolution = CatmullRomPath::kDefaultResolution);

    // --- rectangle transforms ---
    template <TweenTargetOf<IAnchoredPositionTarget> T>
    static Tween AnchorPos(T* target, Vector2 to, float duration) {
        return AnchorTween(target, target, to, duration, kXY);
    }
    template <TweenTargetOf<IAnchoredPositionTarget> T>
    static Tween AnchorPosX(T* target, float x, float duration) {
        return AnchorTween(target, target, {x, 0}, duration, kX);
    }
    template <TweenTargetOf<IAnchoredPositionTarget> T>
    static Tween AnchorPosY(T* target, float y, float duration) {
        return AnchorTween(target, target, {0, y}, duration, kY);
    }
    template <TweenTargetOf<ISizeDeltaTarget> T>
    static Tween SizeDelta(T* target, Vector2 to, float duration) {
        return SizeTween(target, target, to, duration);
    }

    // --- audio ---
    template <TweenTargetOf<IVolumeTarget> T>
    static Tween Volume(T* target, float to, float duration) {
        return VolumeTween(target, target, to, duration);
    }
    template <TweenTargetOf<IPitchTarget> T>
    static Tween Pitch(T* target, float to, float duration) {
        return PitchTween(target, target, to, duration);
    }

    // --- any value (float, int, Vector2, Vector3, Color) ---
    // Integers are interpolated and rounded to the nearest.
    template <typename T>
    static Tween To(std::type_identity_t<std::function<T()>> get,
                    std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
        return Value<T>(nullptr, false, std::move(get), std::move(set), end, duration);
    }
    // The same, stopped once `owner` is destroyed (and keyed to it as target).
    template <typename T>
    static Tween To(Object* owner, std::type_identity_t<std::function<T()>> get,
                    std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
        return Value<T>(owner, true, std::move(get), std::move(set), end, duration);
    }

    static Sequence CreateSequence();

    // --- keys: each answers how many top-level tweens and sequences it reached ---
    static int Complete(int id, bool withSequenceCallbacks = true);
    static int Complete(std::string_view id, bool withSequenceCallbacks = true);
    // Matches the id object or the target.
    static int Complete(const Object* target, bool withSequenceCallbacks = true);
    static int Kill(int id);
    static int Kill(std::string_view id);
    static int Kill(const Object* target);
    static int CompleteAll(bool withSequenceCallbacks = true);
    static void KillAll();
    // Active and not paused.
    static bool IsTweening(int id);
    static bool IsTweening(std::string_view id);
    static bool IsTweening(const Object* target);
    static std::size_t ActiveCount();

    // One step of every tween; the frame loop calls it (tools and benchmarks may too).
    static void Update(double scaledDelta, double unscaledDelta);

  private:
    enum Axes { kX, kY, kXY };
    static Tween ColorTween(Object* owner, IColorTarget* target, Color to, float duration);
    static Tween ColorFade(Object* owner, IColorTarget* target, float alpha, float duration);
    static Tween AlphaFade(Object* owner, IAlphaTarget* target, float alpha, float duration);
    static Tween AnchorTween(Object* owner, IAnchoredPositionTarget* target, Vector2 to, float duration,
                             Axes axes);
    static Tween SizeTween(Object* owner, ISizeDeltaTarget* target, Vector2 to, float duration);
    static Tween VolumeTween(Object* owner, IVolumeTarget* target, float to, float duration);
    static Tween PitchTween(Object* owner, IPitchTarget* target, float to, float duration);
    template <typename T>
    static Tween Value(Object* owner, bool hasOwner, std::function<T()> get, std::function<void(T)> set,
                       T end, float duration);
};

}  // namespace engine
