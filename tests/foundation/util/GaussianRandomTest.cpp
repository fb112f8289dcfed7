#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/util/GaussianRandom.h"
#include "foundation/util/RandomExtension.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::GaussianRandom;
using TivraModule::Utility::IRandomGenerator;
using TivraModule::Utility::RandomExtension;
using TivraModule::Utility::SeededRandomGenerator;

namespace {

// Hands out the given doubles in turn (repeating the last), counting the draws.
class DoubleScript : public IRandomGenerator {
  public:
    explicit DoubleScript(std::vector<double> values) : values_(std::move(values)) {}
    std::int32_t Next() override { return 0; }
    std::int32_t Next(std::int32_t minValue, std::int32_t) override { return minValue; }
    double NextDouble() override {
        double v = values_[std::min(draws_, values_.size() - 1)];
        ++draws_;
        return v;
    }
    std::size_t draws() const { return draws_; }

  private:
    std::vector<double> values_;
    std::size_t draws_ = 0;
};

}  // namespace

class GaussianRandomTest : public LogCaptureTest {
  protected:
    void TearDown() override {
        GaussianRandom::SetRandForTests(nullptr);
        LogCaptureTest::TearDown();
    }
    std::shared_ptr<DoubleScript> Script(std::vector<double> values) {
        auto script = std::make_shared<DoubleScript>(std::move(values));
        GaussianRandom::SetRandForTests(script);
        return script;
    }
};

TEST_F(GaussianRandomTest, BoxMullerSineForm) {
    // u1 = 1 - e^-0.5 makes the radius 1; u2 = 0.75 makes the sine of 2 pi * 0.25, that is 1.
    Script({1.0 - std::exp(-0.5), 0.75});
    EXPECT_NEAR(1.0, GaussianRandom::NextNormal(), 1e-12);
    Script({1.0 - std::exp(-0.5), 0.75});
    EXPECT_NEAR(10.0 + 1.0 * 2.0, GaussianRandom::Next(10.0, 2.0), 1e-12);
    // u1 = 0 keeps the logarithm finite: radius 0.
    Script({0.0, 0.3});
    EXPECT_EQ(0.0, GaussianRandom::NextNormal());
}

TEST_F(GaussianRandomTest, NextClampedFallsBackToTheMeanAfter500Draws) {
    auto script = Script({0.5, 0.5});  // the sample is always the mean (sine of pi is ~0)
    EXPECT_EQ(3.0, GaussianRandom::NextClamped(3.0, 1.0, 10.0, 20.0));
    EXPECT_EQ(2u * 500u, script->draws());

    // A sample equal to a bound is refused: here every sample is exactly 0 = the minimum.
    script = Script({0.0, 0.5});
    EXPECT_EQ(7.0, GaussianRandom::NextClamped(7.0, 1.0, 7.0, 8.0));
    EXPECT_EQ(1000u, script->draws());

    script = Script({1.0 - std::exp(-0.5), 0.75});
    EXPECT_NEAR(6.0, GaussianRandom::NextClamped(5.0, 1.0, 4.0, 7.0), 1e-12);
    EXPECT_EQ(2u, script->draws());
}

TEST_F(GaussianRandomTest, DeepCloneContinuesTheSameSequence) {
    SeededRandomGenerator source(7);
    source.Next();
    auto clone = RandomExtension::DeepClone(source);
    ASSERT_NE(nullptr, clone);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(source.Next(0, 1000), clone->Next(0, 1000));
    clone->Next();  // they advance independently
    EXPECT_NE(source.NextDouble(), clone->NextDouble());
}
