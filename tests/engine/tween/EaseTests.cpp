// Ease curves against the standard closed forms (written here in their normalized form,
// independently of the time-based implementation).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/tween/Ease.h"

namespace {

using engine::Ease;
using engine::Evaluate;

constexpr double kPi = 3.14159265358979323846;
constexpr double c1 = 1.70158;
constexpr double c2 = c1 * 1.525;
constexpr double c3 = c1 + 1;
constexpr double c4 = 2 * kPi / 3;
constexpr double c5 = 2 * kPi / 4.5;

double OutBounce(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    auto sq = [](double v) { return v * v; };
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) return n1 * sq(x - 1.5 / d1) + 0.75;
    if (x < 2.5 / d1) return n1 * sq(x - 2.25 / d1) + 0.9375;
    return n1 * sq(x - 2.625 / d1) + 0.984375;
}

struct Curve {
    Ease ease;
    std::function<double(double)> f;
};

const std::vector<Curve>& Curves() {
    static const std::vector<Curve> curves = {
        {Ease::Linear, [](double x) { return x; }},
        {Ease::InSine, [](double x) { return 1 - std::cos(x * kPi / 2); }},
        {Ease::OutSine, [](double x) { return std::sin(x * kPi / 2); }},
        {Ease::InOutSine, [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
        {Ease::InQuad, [](double x) { return x * x; }},
        {Ease::OutQuad, [](double x) { return 1 - (1 - x) * (1 - x); }},
        {Ease::InOutQuad, [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
        {Ease::InCubic, [](double x) { return x * x * x; }},
        {Ease::OutCubic, [](double x) { return 1 - std::pow(1 - x, 3); }},
        {Ease::InOutCubic,
         [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
        {Ease::InQuart, [](double x) { return std::pow(x, 4); }},
        {Ease::OutQuart, [](double x) { return 1 - std::pow(1 - x, 4); }},
        {Ease::InOutQuart,
         [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
        {Ease::InQuint, [](double x) { return std::pow(x, 5); }},
        {Ease::OutQuint, [](double x) { return 1 - std::pow(1 - x, 5); }},
        {Ease::InOutQuint,
         [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
        {Ease::InExpo, [](double x) { return x == 0 ? 0 : std::pow(2, 10 * x - 10); }},
        {Ease::OutExpo, [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
        {Ease::InOutExpo,
         [](double x) {
             if (x == 0 || x == 1) return x;
             return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2;
         }},
        {Ease::InCirc, [](double x) { return 1 - std::sqrt(1 - x * x); }},
        {Ease::OutCirc, [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
        {Ease::InOutCirc,
         [](double x) {
             return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2
                            : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
         }},
        {Ease::InElastic,
         [](double x) {
             if (x == 0 || x == 1) return x;
             return -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4);
         }},
        {Ease::OutElastic,
         [](double x) {
             if (x == 0 || x == 1) return x;
             return std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
         }},
        {Ease::InOutElastic,
         [](double x) {
             if (x == 0 || x == 1) return x;
             return x < 0.5 ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                            : (std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
         }},
        {Ease::InBack, [](double x) { return c3 * x * x * x - c1 * x * x; }},
        {Ease::OutBack, [](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
        {Ease::InOutBack,
         [](double x) {
             return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                            : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
         }},
        {Ease::InBounce, [](double x) { return 1 - OutBounce(1 - x); }},
        {Ease::OutBounce, [](double x) { return OutBounce(x); }},
        {Ease::InOutBounce,
         [](double x) { return x < 0.5 ? (1 - OutBounce(1 - 2 * x)) / 2 : (1 + OutBounce(2 * x - 1)) / 2; }},
    };
    return curves;
}

// Every family at chosen times, over a 2 s tween (the curves take seconds, not fractions).
TEST(EaseTest, FamiliesMatchTheStandardFormulas) {
    const float duration = 2.0f;
    const std::vector<double> xs = {0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1};
    for (const auto& curve : Curves()) {
        for (double x : xs) {
            // Elastic takes amplitude 1 here: the standard curve.
            float param =
                (curve.ease >= Ease::InElastic && curve.ease <= Ease::InOutElastic) ? 1.0f : 1.70158f;
            float got = Evaluate(curve.ease, static_cast<float>(x) * duration, duration, param, 0);
            EXPECT_NEAR(got, curve.f(x), 2e-5) << engine::EaseName(curve.ease) << " at " << x;
        }
    }
}

TEST(EaseTest, UnsetIsTheDefaultOutQuad) {
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Unset, 0.25f, 1), Evaluate(Ease::OutQuad, 0.25f, 1));
}

TEST(EaseTest, BackOvershootShapesTheCurve) {
    // No overshoot: Back degenerates to the cubic curve.
    for (float x : {0.2f, 0.5f, 0.8f}) {
        EXPECT_NEAR(Evaluate(Ease::InBack, x, 1, 0), x * x * x, 1e-6);
        EXPECT_NEAR(Evaluate(Ease::OutBack, x, 1, 0), 1 - std::pow(1 - x, 3), 1e-6);
    }
    // A larger overshoot goes further past the end.
    auto peak = [](float s) {
        float best = 0;
        for (int i = 0; i <= 1000; ++i) best = std::max(best, Evaluate(Ease::OutBack, i / 1000.0f, 1, s));
        return best;
    };
    EXPECT_NEAR(peak(1.70158f), 1.1, 0.002);  // the classic 10 % overshoot
    EXPECT_GT(peak(3.0f), peak(1.70158f) + 0.05);
    // InBack dips below 0 by the same proportion before it moves off.
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f, 1, 3.0f), Evaluate(Ease::InBack, 0.3f, 1, 1.70158f));
}

TEST(EaseTest, ElasticPeriodIsInSecondsAndAmplitudeScalesTheSwing) {
    const double d = 2.0;
    // Amplitude 1, period 0.6 s: OutElastic = 2^(-10x) sin((t - p/4) 2pi/p) + 1.
    for (double p : {0.3, 0.6}) {
        for (double t : {0.05, 0.2, 0.37, 0.9}) {
            double x = t / d;
            double expected = std::pow(2, -10 * x) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
            EXPECT_NEAR(Evaluate(Ease::OutElastic, static_cast<float>(t), 2, 1, static_cast<float>(p)),
                        expected, 1e-5)
                << "p " << p << " t " << t;
        }
        // It crosses the end value at p/4 and then every half period.
        EXPECT_NEAR(
            Evaluate(Ease::OutElastic, static_cast<float>(p / 4 + p / 2), 2, 1, static_cast<float>(p)), 1.0,
            1e-5);
    }
    // Amplitude 2: the phase shifts by asin(1/a) and the swing doubles.
    const double p = 0.6, a = 2;
    const double s = p / (2 * kPi) * std::asin(1 / a);
    for (double t : {0.1, 0.25}) {
        double expected = a * std::pow(2, -10 * t / d) * std::sin((t - s) * 2 * kPi / p) + 1;
        EXPECT_NEAR(Evaluate(Ease::OutElastic, static_cast<float>(t), 2, 2, 0.6f), expected, 1e-5);
    }
    // Below 1 the amplitude acts as 1.
    EXPECT_FLOAT_EQ(Evaluate(Ease::InElastic, 1.3f, 2, 0.1f, 0.5f),
                    Evaluate(Ease::InElastic, 1.3f, 2, 1, 0.5f));
    // Period 0 is the curve's own default: 0.3 of the duration.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutElastic, 0.7f, 2, 1, 0), Evaluate(Ease::OutElastic, 0.7f, 2, 1, 0.6f));
}

TEST(EaseTest, FlashSwingsBetweenStartAndEnd) {
    // Three flashes over 3 s: up, down, up; ends on the end value.
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 0.5f, 3, 3, 0), 0.5f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 1.0f, 3, 3, 0), 1.0f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 2.0f, 3, 3, 0), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 3.0f, 3, 3, 0), 1.0f);
    // An even count ends where it began.
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 2.0f, 2, 2, 0), 0.0f);
    // In/Out shape each swing: InFlash starts slow, OutFlash fast.
    EXPECT_FLOAT_EQ(Evaluate(Ease::InFlash, 0.5f, 3, 3, 0), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutFlash, 0.5f, 3, 3, 0), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutFlash, 0.25f, 3, 3, 0), 0.125f);
    // Full damping pulls the swings in towards the final value as time goes on.
    EXPECT_NEAR(Evaluate(Ease::Flash, 2.0f, 3, 3, 1), 2.0f / 3.0f, 1e-6);  // 1 + (0 - 1) x (1 - 2/3)
    EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 3.0f, 3, 3, 1), 1.0f);
}

TEST(EaseTest, EdgesAreSafe) {
    // Zero or negative durations are already at the end; times outside are clamped.
    for (auto ease : {Ease::Linear, Ease::InElastic, Ease::OutBack, Ease::Flash}) {
        EXPECT_EQ(Evaluate(ease, 0, 0), 1.0f);
        EXPECT_EQ(Evaluate(ease, 5, -1), 1.0f);
        EXPECT_NEAR(Evaluate(ease, -3, 1), 0.0f, 1e-6) << engine::EaseName(ease);
        EXPECT_NEAR(Evaluate(ease, 7, 1), ease == Ease::Flash ? 0.0f : 1.0f, 1e-6) << engine::EaseName(ease);
        EXPECT_NEAR(Evaluate(ease, std::nanf(""), 1), 0.0f, 1e-6);
    }
    // A number from data outside the enumeration runs linearly.
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(999), 0.3f, 1), 0.3f);
}

TEST(EaseTest, NamesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(Ease::InOutFlash); ++i) {
        auto ease = static_cast<Ease>(i);
        auto parsed = engine::ParseEase(engine::EaseName(ease));
        ASSERT_TRUE(parsed.has_value()) << i;
        EXPECT_EQ(*parsed, ease);
    }
    EXPECT_EQ(engine::ParseEase("OutBack"), Ease::OutBack);
    EXPECT_FALSE(engine::ParseEase("outback").has_value());
    EXPECT_EQ(static_cast<int>(Ease::OutBack), 27);  // stored in templates by number
}

}  // namespace
