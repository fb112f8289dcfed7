#pragma once
// Easing curves for tweens: the classic Penner set plus flash curves, as pure functions.
// Values are stored as 32-bit numbers in templates, so the numbering is fixed.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : std::int32_t {
    Unset = 0,  // the tween's default (kDefaultEase for tweens, Linear for sequences)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

// Tweens that set no ease use this one; it decelerates into the end value.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Back easing overshoot (about 10 %); also the amplitude a tween passes to Elastic curves
// unless it sets one.
inline constexpr float kDefaultOvershoot = 1.70158f;
// Elastic period 0 means the curve's own default: 0.3 x duration (0.45 x for InOut).
inline constexpr float kDefaultPeriod = 0.0f;

// Eased progress for `time` seconds into `duration`: 0 at the start, 1 at the end, outside
// that range where a curve overshoots. `time` is clamped into [0, duration]; a duration of 0
// or less answers 1 (already at the end).
//
// Parameters by family:
// - Back: overshootOrAmplitude is the overshoot s (0 gives the cubic curve).
// - Elastic: overshootOrAmplitude is the amplitude (below 1 it acts as 1) and period the
//   oscillation period in seconds (0: the default above).
// - Flash: overshootOrAmplitude is the number of flashes n (rounded, at least 1): the value
//   swings between start and end n times and ends on the end value when n is odd, on the
//   start value when it is even. |period| (up to 1) damps the swings towards that final value
//   over the tween (0: full swings to the last one). In/Out/InOut shape each swing.
// - Others ignore both parameters.
float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude = kDefaultOvershoot,
               float period = kDefaultPeriod);

// The enumeration's own names ("OutBack"); ParseEase is exact and case-sensitive.
std::string_view EaseName(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine
