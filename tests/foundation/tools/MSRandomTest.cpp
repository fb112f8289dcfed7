/*
 * Checks a seeded random generator, the KVTool helpers for random choice and the bucket derived
 * from a vendor id. Most expected values are traced from seed 1, whose first outputs are 41 and
 * 18467; a range result is the lower bound plus such an output's remainder. KVTool's seed and mode
 * and the engine's random script outlive a test, so the fixture resets them before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tools/KVTool.h"
#include "foundation/tools/MSRandom.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

using Korvane::MSRandom;
using TivraModule::TivraConstants;
namespace KVTool = KVCommon::KVTool;

namespace {

// The anonymous namespace keeps this class apart from the one of the same name in the daily reward
// tests when both are linked into one program.
class VendorPlatform : public TivraModule::DefaultPlatformServices {
  public:
    explicit VendorPlatform(std::string vid) : vid_(std::move(vid)) {}
    std::string VID() override { return vid_; }

  private:
    std::string vid_;
};

}  // namespace

class SeededRandomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        KVTool::SetSeed(0);
        // SetSeed switches seeded mode on, so this has to come after it.
        KVTool::SetUseSeed(false);
        engine::Random::ClearScript();
    }
    void TearDown() override {
        KVTool::SetSeed(0);
        KVTool::SetUseSeed(false);
        engine::Random::ClearScript();
    }

    std::vector<std::string> Lines(TivraModule::LogLevel level) const {
        return sandbox_.reporter->Texts(level);
    }

    foundation_doubles::LoggerSandbox sandbox_;
};

TEST_F(SeededRandomTest, SequencesMatchTheCRunTime) {
    struct Case {
        std::int64_t seed;
        std::vector<std::int32_t> outputs;
    };
    // The 2^40 + 1 row repeats the outputs of seed 1: the bit above the low 32 has no effect.
    const std::vector<Case> cases = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
        {(std::int64_t{1} << 40) + 1, {41, 18467, 6334, 26500, 19169}},
    };
    for (const Case& c : cases) {
        MSRandom random(c.seed);
        std::vector<std::int32_t> outputs;
        for (std::size_t i = 0; i < c.outputs.size(); ++i) outputs.push_back(random.Next());
        EXPECT_EQ(c.outputs, outputs) << c.seed;
    }
    MSRandom wrapping(INT64_MAX);
    for (int i = 0; i < 100; ++i) {
        const std::int32_t value = wrapping.Next();
        EXPECT_TRUE(value >= 0 && value <= 32767);
    }
}

TEST_F(SeededRandomTest, RangesAndEmptyRanges) {
    MSRandom random(1);
    // 41 % 10 = 1, and the second output gives 5 + 18467 % 5 = 5 + 2 = 7.
    EXPECT_EQ(41 % 10, random.Next(10));
    EXPECT_EQ(5 + 18467 % 5, random.Next(5, 10));
    EXPECT_TRUE(Lines(TivraModule::LogLevel::Assert).empty());

    // Empty ranges answer Fail instead of dividing by zero.
    EXPECT_EQ(TivraConstants::Fail, random.Next(0));
    EXPECT_EQ(TivraConstants::Fail, random.Next(7, 7));
    EXPECT_EQ(2u, Lines(TivraModule::LogLevel::Warning).size());

    // Min above max: one assertion line; the result follows the remainder's sign rule.
    random.seed = 1;
    // Back at seed 1 the next output is 41 again. The remainder takes the sign of the dividend, so
    // 41 % -5 = 1 and the result is 11, above both bounds.
    EXPECT_EQ(10 + 41 % -5, random.Next(10, 5));
    ASSERT_EQ(1u, Lines(TivraModule::LogLevel::Assert).size());
    EXPECT_EQ(0u, Lines(TivraModule::LogLevel::Assert)[0].rfind(
                      "[WARNING]_Korvane.MSRandom_-_Min_can_not_be_larget_than_the_Max.\n", 0));

    // A range wider than 32 bits is computed in 64 bits, never overflowing.
    random.seed = 1;
    // The width, 4294967295, does not fit in a signed 32-bit integer; 41 is below it and stays
    // unreduced.
    EXPECT_EQ(INT32_MIN + 41, random.Next(INT32_MIN, INT32_MAX));
}

TEST_F(SeededRandomTest, KvToolSeededStream) {
    KVTool::SetSeed(1);
    EXPECT_TRUE(KVTool::UseSeed());
    EXPECT_EQ(41, KVTool::Rand(0, 100));
    const std::int32_t state = KVTool::Seed();
    // An empty range gives back its bound without drawing. The state stays as it was, so the next
    // call uses the second output: 18467 % 100 = 67.
    EXPECT_EQ(5, KVTool::Rand(5, 5));
    EXPECT_EQ(state, KVTool::Seed());
    EXPECT_EQ(18467 % 100, KVTool::Rand(0, 100));

    std::int32_t local = 1;
    EXPECT_EQ(41, KVTool::MS_Rand(local));
    // The new state comes back through the reference, and the output is its part above the low 16
    // bits: 2745024 >> 16 = 41.
    EXPECT_EQ(2745024, local);

    KVTool::SetUseSeed(false);
    engine::Random::ScriptInts({7});
    EXPECT_EQ(7, KVTool::Rand(0, 100));
}

TEST_F(SeededRandomTest, ExecuteForEachRandomIndexVisitsEachOnce) {
    // Each draw is a position among the indexes left: position 2 of 3, 4, 5 gives 5, then position
    // 0 gives 3 and after that 4. Both bounds are included.
    engine::Random::ScriptInts({2, 0, 0});
    std::vector<std::int32_t> visited;
    EXPECT_EQ(TivraConstants::Success, KVTool::ExecuteForEachRandomIndex(3, 5, [&](std::int32_t i) {
                  visited.push_back(i);
                  return true;
              }));
    EXPECT_EQ((std::vector<std::int32_t>{5, 3, 4}), visited);

    visited.clear();
    KVTool::ExecuteForEachRandomIndex(3, 5, [&](std::int32_t i) {
        visited.push_back(i);
        return false;
    });
    EXPECT_EQ(1u, visited.size());

    visited.clear();
    // Bounds in the wrong order visit nothing yet still return Success; the assertion line is the
    // only sign.
    EXPECT_EQ(TivraConstants::Success, KVTool::ExecuteForEachRandomIndex(2, 1, [&](std::int32_t i) {
                  visited.push_back(i);
                  return true;
              }));
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(1u, Lines(TivraModule::LogLevel::Assert).size());

    // The seeded stream is never used for the order.
    KVTool::SetSeed(1);
    KVTool::ExecuteForEachRandomIndex(0, 3, [](std::int32_t) { return true; });
    EXPECT_EQ(1, KVTool::Seed());
}

TEST_F(SeededRandomTest, DeviceBucketFromTheVendorId) {
    struct Case {
        std::string vid;
        std::int32_t max;
        std::int32_t bucket;
    };
    // The bucket is the sum of the character codes modulo max: (97 + 98) % 10 = 5. The bytes C3 A9
    // form one character and add 63 once, not twice. A max of 0 allows no remainder and gives
    // Fail.
    const std::vector<Case> cases = {
        {"ab", 10, 5},
        {"", 10, 0},
        {"a\xC3\xA9", 100, (97 + 63) % 100},  // a non-ASCII character counts as '?'
        {"ab", 0, TivraConstants::Fail},
    };
    for (const Case& c : cases) {
        TivraModule::PlatformServices::Install(std::make_shared<VendorPlatform>(c.vid));
        EXPECT_EQ(c.bucket, KVTool::GetUniqueIndex(c.max)) << c.vid << " % " << c.max;
    }
}
