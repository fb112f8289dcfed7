/*
 * Evaluates easing curves as stateless functions and translates between curves and their names.
 * Evaluate clamps the time into the duration, turns it into progress x from 0 to 1 and picks a
 * formula by curve. Sine, power, exponential, circular and back curves are computed in place,
 * while bounce, elastic and flash curves go through the helpers in the unnamed namespace. Elastic
 * and flash helpers receive seconds rather than x, because their period or swing length is
 * measured in time. EaseName and ParseEase share one table whose order has to match the
 * enumeration.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

// Four parabolas joined end to end. Since k is d squared, the first arc reaches exactly 1 at x =
// 1/d. The later arcs are the same parabola shifted sideways and raised, with low points at 0.75,
// 0.9375 and 0.984375. At x = 1 the last one gives 7.5625 * (0.125 / 2.75)^2 + 0.984375 = 1.
float OutBounce(float x) {
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (x < 1 / d) return k * x * x;
    if (x < 2 / d) {
        x -= 1.5f / d;
        return k * x * x + 0.75f;
    }
    if (x < 2.5f / d) {
        x -= 2.25f / d;
        return k * x * x + 0.9375f;
    }
    x -= 2.625f / d;
    return k * x * x + 0.984375f;
}

// Penner's elastic curves, in seconds so that the period keeps its meaning as a time.
struct ElasticShape {
    float amplitude;
    float period;
    // Seconds by which the sine is moved so that the curve meets its start or end value.
    float shift;
};

// Resolves the parameters shared by the elastic curves. A period of 0 becomes duration *
// defaultFactor, so 2 seconds with 0.3 oscillate every 0.6 seconds, and a negative period counts
// by its size.
ElasticShape Elastic(float amplitude, float period, float duration, float defaultFactor) {
    float p = period != 0 ? std::fabs(period) : duration * defaultFactor;
    // The negated test also catches NaN. An amplitude below 1 would push asin outside its domain;
    // at 1, asin gives a quarter turn, hence p / 4.
    if (!(amplitude >= 1)) return {1, p, p / 4};
    return {amplitude, p, p / kTwoPi * std::asin(1 / amplitude)};
}

// A sine whose size doubles with each tenth of the duration. At the end tm is 0 and the shift
// makes the sine -1 / amplitude, so the formula arrives at 1. At the start the factor is still
// 2^-10, so the early returns supply the exact end values.
float InElastic(float t, float d, float amplitude, float period) {
    float x = t / d;
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    ElasticShape e = Elastic(amplitude, period, d, 0.3f);
    float tm = (x - 1) * d;
    return -(e.amplitude * std::exp2(10 * (x - 1)) * std::sin((tm - e.shift) * kTwoPi / e.period));
}

// The decaying counterpart: at t = 0 the shifted sine times the amplitude is -1, and adding 1
// starts the curve at 0.
float OutElastic(float t, float d, float amplitude, float period) {
    float x = t / d;
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    ElasticShape e = Elastic(amplitude, period, d, 0.3f);
    return e.amplitude * std::exp2(-10 * x) * std::sin((t - e.shift) * kTwoPi / e.period) + 1;
}

// Grows up to the middle and decays after it. At u = 0 the wave is -1 / amplitude, so both halves
// give 0.5 and join without a jump.
float InOutElastic(float t, float d, float amplitude, float period) {
    float x = t / d;
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    ElasticShape e = Elastic(amplitude, period, d, 0.45f);
    float u = 2 * x - 1;  // -1..1 over the whole tween
    float tm = u * d;
    float wave = std::sin((tm - e.shift) * kTwoPi / e.period);
    if (u < 0) return -0.5f * e.amplitude * std::exp2(10 * u) * wave;
    return 0.5f * e.amplitude * std::exp2(-10 * u) * wave + 1;
}

// Splits the duration into n equal swings, eases within the current one, then pulls the result
// towards the final value.
float Flash(Ease ease, float t, float d, float flashes, float damping) {
    float rounded = std::round(flashes);
    // The range is checked before the cast because converting NaN or a float too large for int is
    // undefined. Such input falls back to one swing.
    int n = (rounded >= 1 && rounded < 1e6f) ? static_cast<int>(rounded) : 1;
    float segment = d / static_cast<float>(n);
    int k = static_cast<int>(std::floor(t / segment));
    if (k < 0) k = 0;
    // At t = d the division yields n, one past the last swing; clamping keeps the last swing with
    // u = 1.
    if (k > n - 1) k = n - 1;
    float u = (t - static_cast<float>(k) * segment) / segment;
    if (u < 0) u = 0;
    if (u > 1) u = 1;
    float g = u;
    switch (ease) {
        case Ease::InFlash:
            g = u * u;
            break;
        case Ease::OutFlash:
            g = 1 - (1 - u) * (1 - u);
            break;
        case Ease::InOutFlash:
            g = u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
            break;
        default:
            break;
    }
    // Even swings run towards the end value, odd ones return to the start value.
    float f = (k % 2 == 0) ? g : 1 - g;
    float last = (n % 2 == 1) ? 1.0f : 0.0f;
    float p = std::fabs(damping);
    if (!(p <= 1)) p = 1;  // also NaN
    // The distance to the final value shrinks linearly with time. With n = 2, damping 0.5 and t =
    // d / 2, f is 1 and last is 0, giving 1 - 0.25 = 0.75.
    return last + (f - last) * (1 - p * t / d);
}

// Indexed by the numeric value of Ease, so a new enumerator needs its name at the same position. A
// missing entry would leave an empty name at the end rather than fail to compile.
constexpr std::array<std::string_view, 36> kNames = {
    "Unset",      "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",
    "OutQuad",    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",
    "OutQuart",   "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",
    "OutExpo",    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
    "OutElastic", "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",
    "OutBounce",  "InOutBounce",  "Flash",   "InFlash",  "OutFlash",   "InOutFlash",
};

}  // namespace

float Evaluate(Ease ease, float time, float d, float s, float period) {
    // Also true for a NaN duration, and keeps the division below from dividing by zero.
    if (!(d > 0)) return 1;
    float t = time;
    if (!(t > 0)) t = 0;  // also NaN
    if (t > d) t = d;
    float x = t / d;
    switch (ease) {
        case Ease::Linear:
            return x;
        case Ease::InSine:
            return 1 - std::cos(x * kHalfPi);
        case Ease::OutSine:
            return std::sin(x * kHalfPi);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * x) - 1);
        case Ease::InQuad:
            return x * x;
        // Shares the curve of kDefaultEase, so the two have to change together.
        case Ease::Unset:
        case Ease::OutQuad:
            return -x * (x - 2);
        case Ease::InOutQuad: {
            // Doubling x gives each half its own unit range. For x = 0.75, u becomes 0.5 and the
            // result is -0.5 * (0.5 * -1.5 - 1) = 0.875.
            float u = x * 2;
            if (u < 1) return 0.5f * u * u;
            u -= 1;
            return -0.5f * (u * (u - 2) - 1);
        }
        case Ease::InCubic:
            return x * x * x;
        case Ease::OutCubic: {
            float u = x - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            float u = x * 2;
            if (u < 1) return 0.5f * u * u * u;
            // Moves the second half to -1..0, where the power term vanishes at the end and leaves
            // exactly 1.
            u -= 2;
            return 0.5f * (u * u * u + 2);
        }
        case Ease::InQuart:
            return x * x * x * x;
        case Ease::OutQuart: {
            float u = x - 1;
            return -(u * u * u * u - 1);
        }
        case Ease::InOutQuart: {
            float u = x * 2;
            if (u < 1) return 0.5f * u * u * u * u;
            u -= 2;
            return -0.5f * (u * u * u * u - 2);
        }
        case Ease::InQuint:
            return x * x * x * x * x;
        case Ease::OutQuint: {
            float u = x - 1;
            return u * u * u * u * u + 1;
        }
        case Ease::InOutQuint: {
            float u = x * 2;
            if (u < 1) return 0.5f * u * u * u * u * u;
            u -= 2;
            return 0.5f * (u * u * u * u * u + 2);
        }
        case Ease::InExpo:
            // The power of two is still about 0.001 at x = 0, so that end is returned exactly;
            // OutExpo does the same at 1.
            return x <= 0 ? 0 : std::exp2(10 * (x - 1));
        case Ease::OutExpo:
            return x >= 1 ? 1 : 1 - std::exp2(-10 * x);
        case Ease::InOutExpo: {
            if (x <= 0) return 0;
            if (x >= 1) return 1;
            float u = x * 2;
            if (u < 1) return 0.5f * std::exp2(10 * (u - 1));
            return 0.5f * (2 - std::exp2(-10 * (u - 1)));
        }
        case Ease::InCirc:
            // The clamp on t keeps x within 0..1, so the root never sees a negative number.
            return -(std::sqrt(1 - x * x) - 1);
        case Ease::OutCirc: {
            float u = x - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc: {
            float u = x * 2;
            if (u < 1) return -0.5f * (std::sqrt(1 - u * u) - 1);
            u -= 2;
            return 0.5f * (std::sqrt(1 - u * u) + 1);
        }
        case Ease::InElastic:
            return InElastic(t, d, s, period);
        case Ease::OutElastic:
            return OutElastic(t, d, s, period);
        case Ease::InOutElastic:
            return InOutElastic(t, d, s, period);
        case Ease::InBack:
            return x * x * ((s + 1) * x - s);
        case Ease::OutBack: {
            float u = x - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would halve the overshoot too. The larger factor
            // brings it back to about 10 % for the default s.
            float k = s * 1.525f;
            float u = x * 2;
            if (u < 1) return 0.5f * (u * u * ((k + 1) * u - k));
            u -= 2;
            return 0.5f * (u * u * ((k + 1) * u + k) + 2);
        }
        case Ease::InBounce:
            // The out curve turned around in both time and value.
            return 1 - OutBounce(1 - x);
        case Ease::OutBounce:
            return OutBounce(x);
        case Ease::InOutBounce:
            if (x < 0.5f) return 0.5f * (1 - OutBounce(1 - 2 * x));
            return 0.5f * OutBounce(2 * x - 1) + 0.5f;
        case Ease::Flash:
        case Ease::InFlash:
        case Ease::OutFlash:
        case Ease::InOutFlash:
            return Flash(ease, t, d, s, period);
    }
    return x;  // a number outside the enumeration (read from data) runs linearly
}

std::string_view EaseName(Ease ease) {
    // An Ease read from data can hold any 32-bit number, so both bounds are checked before
    // indexing.
    auto i = static_cast<std::int32_t>(ease);
    if (i < 0 || i >= static_cast<std::int32_t>(kNames.size())) return "Unknown";
    return kNames[static_cast<std::size_t>(i)];
}

// Linear search whose index is the enumeration value. "Unset" is accepted as a name, while the
// "Unknown" that EaseName may return is not in the table and gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Ease>(i);
    }
    return std::nullopt;
}

}  // namespace engine
