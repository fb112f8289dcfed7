// WaveText on a driven clock: when each character's hop starts, how long and high it is,
// which characters take part, the endless cycle with none, and disabling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/tasks/Routine.h"
#include "presentation/texteffects/WaveText.h"
#include "tests/presentation/texteffects/TextEffectsSupport.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using namespace engine;
using texteffects_test::MakeText;
using TivraModule::WaveText;

namespace {

constexpr double kDelta = 1.0 / 256;   // exact in binary, so frame times add up exactly
constexpr double kSlack = 2 * kDelta;  // a wait ends on the first frame at or after it
// A rise above this counts as being in the air. The same limit is the tolerance for characters
// that must stay down.
constexpr float kMoved = 1e-3f;
// As an end index this means up to the last character, whatever the length of the text.
constexpr int kMax = std::numeric_limits<int>::max();

// Each character's rise above its laid-out place, from the vertices pushed to the text.
class Wave {
  public:
    // The label is switched off before WaveText is added, so the wave does not begin here. A test
    // can set the indices first, and Watch starts the wave by switching the label on. The resting
    // heights are taken now, before a hop can move a vertex.
    explicit Wave(const std::string& text) : text_(MakeText(text)) {
        text_->gameObject()->SetActive(false);
        wave_ = text_->gameObject()->AddComponent<WaveText>();
        wave_->targetText = text_;
        const TextInfo& info = text_->textInfo();
        for (int i = 0; i < info.characterCount; ++i) base_.push_back(Y(i));
    }
    WaveText* wave() { return wave_; }
    Text* text() { return text_; }
    // Positive is upwards. The index counts characters of the text, spaces included, and must be
    // below count().
    float Rise(int i) const { return Y(i) - base_[static_cast<std::size_t>(i)]; }
    int count() const { return static_cast<int>(base_.size()); }

  private:
    // One vertex of the character's quad stands for the whole character. It is read from the first
    // mesh, with the index taken from the character's own info.
    float Y(int i) const {
        const TextInfo& info = text_->textInfo();
        const TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(i)];
        return info.meshInfo[0].vertices[static_cast<std::size_t>(c.vertexIndex)].y;
    }
    Text* text_;
    WaveText* wave_;
    std::vector<float> base_;
};

// Per character the times (from enabling) its hops started, its highest rise and the
// length of its first hop.
struct Record {
    // The three vectors are indexed by character, not by position in a case's list of hoppers.
    std::vector<std::vector<double>> starts;
    std::vector<float> highest;
    std::vector<double> firstHop;
};

// Enables the label, then samples each character once per frame for the given time. The wave is
// left running when it returns, so a caller can go on to disable it or look at the last positions.
Record Watch(testing_support::FramePump& pump, Wave& wave, double seconds) {
    Record r;
    const int n = wave.count();
    r.starts.resize(static_cast<std::size_t>(n));
    r.highest.assign(static_cast<std::size_t>(n), 0.0f);
    r.firstHop.assign(static_cast<std::size_t>(n), 0.0);
    // State of the frame before, needed to tell the start of a hop from a frame in the middle of
    // one.
    std::vector<bool> up(static_cast<std::size_t>(n), false);
    // Read right before the label is enabled, so the recorded starts include the wave's start
    // delay.
    const double t0 = Time::time();
    wave.text()->gameObject()->SetActive(true);
    // Steps of 1/256 s: 2.2 s is 563.2 steps, so 564 frames are run.
    for (double t = 0; t < seconds; t += kDelta) {
        pump.Frame(kDelta);
        for (int i = 0; i < n; ++i) {
            auto k = static_cast<std::size_t>(i);
            const float rise = wave.Rise(i);
            r.highest[k] = std::max(r.highest[k], rise);
            const bool nowUp = rise > kMoved;
            // Going from down to up is one start; a character that stays in the air adds no more
            // entries.
            if (nowUp && !up[k]) r.starts[k].push_back(Time::time() - t0);
            // Counts frames in the air until a second start is recorded. A hop of pi / 10 s is
            // about 80 frames of 1/256 s.
            if (nowUp && r.starts[k].size() == 1) r.firstHop[k] += kDelta;
            up[k] = nowUp;
        }
    }
    return r;
}

struct WaveCase {
    const char* name;
    const char* text;
    int startIndex, endIndex;
    std::vector<int> hoppers;  // in order
};

// GoogleTest finds this through the type's namespace and prints a failing case with it in place of
// the raw bytes.
void PrintTo(const WaveCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << c.startIndex << ".." << c.endIndex;
}

class WaveTiming : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveTiming, HopsStartOneAfterAnotherAndTheWaveRepeats) {
    const WaveCase& c = GetParam();
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    Wave wave(c.text);
    wave.wave()->startIndex = c.startIndex;
    wave.wave()->endIndex = c.endIndex;
    // Long enough for two waves and short of a third. With five hoppers the starts are 0.25 to
    // 0.45 s and 1.50 to 1.70 s; the last hop ends near 2.01 s and a third wave would begin at
    // 2.75 s.
    Record r = Watch(pump, wave, 2.2);

    for (int i = 0; i < wave.count(); ++i) {
        bool hops = std::find(c.hoppers.begin(), c.hoppers.end(), i) != c.hoppers.end();
        if (!hops) {
            EXPECT_TRUE(r.starts[static_cast<std::size_t>(i)].empty()) << "character " << i << " hopped";
            EXPECT_NEAR(r.highest[static_cast<std::size_t>(i)], 0, kMoved) << i;
        }
    }
    // 0.2 s start delay, then 0.05 s before each taking character.
    double expected = 0.25;
    // k counts hoppers, not characters. In "HE LO" the one before character 3 is character 1,
    // because the space takes no turn. With no hoppers the loop is skipped and the check above is
    // the whole test.
    for (std::size_t k = 0; k < c.hoppers.size(); ++k) {
        const auto& starts = r.starts[static_cast<std::size_t>(c.hoppers[k])];
        ASSERT_GE(starts.size(), 2u) << "character " << c.hoppers[k];
        // Each wait can end a little late and the next begins from there, so the allowance grows
        // with k. The gap to the previous hopper below keeps the plain slack.
        EXPECT_NEAR(starts[0], expected, kSlack * static_cast<double>(k + 1)) << "character " << c.hoppers[k];
        if (k > 0) {
            double previous = r.starts[static_cast<std::size_t>(c.hoppers[k - 1])][0];
            EXPECT_NEAR(starts[0] - previous, 0.05, kSlack) << "character " << c.hoppers[k];
        }
        // A hop rises 10 units and lasts about pi / 10 s.
        EXPECT_NEAR(r.highest[static_cast<std::size_t>(c.hoppers[k])], 10, 0.05f);
        EXPECT_NEAR(r.firstHop[static_cast<std::size_t>(c.hoppers[k])], 3.1415927 / 10, kSlack);
        expected += 0.05;
    }
    if (!c.hoppers.empty()) {
        // The next wave: 1 s after the last hop of this one started, then 0.05 s.
        double last = r.starts[static_cast<std::size_t>(c.hoppers.back())][0];
        double next = r.starts[static_cast<std::size_t>(c.hoppers.front())][1];
        // With five hoppers the starts are 1.50 and 0.45 s, which differ by 1.05 s.
        EXPECT_NEAR(next - last, 1.05, kSlack);
    }
    // Between hops every character is back where it was laid out.
    for (int i = 0; i < wave.count(); ++i) EXPECT_LT(std::fabs(wave.Rise(i)), 0.05f);
    EXPECT_EQ(console.Count(LogType::Warning), 0u);
    EXPECT_EQ(console.Count(LogType::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveTiming,
                         ::testing::Values(WaveCase{"Defaults", "HELLO", 0, kMax, {0, 1, 2, 3, 4}},
                                           WaveCase{"ThirdAndFourth", "HELLO", 2, 3, {2, 3}},
                                           // A space neither hops nor waits.
                                           WaveCase{"Space", "HE LO", 0, kMax, {0, 1, 3, 4}},
                                           WaveCase{"StartAboveEnd", "HELLO", 3, 1, {}}),
                         [](const ::testing::TestParamInfo<WaveCase>& info) {
                             // The name becomes the end of the test's name, so it must be unique
                             // here and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(WaveText, StartAboveEndHopsNothingButKeepsCycling) {
    testing_support::FramePump pump;
    Wave wave("HELLO");
    wave.wave()->startIndex = 4;
    wave.wave()->endIndex = 0;
    // Taken while the label is still inactive, so the wave's own routine is not part of the
    // baseline.
    const std::size_t before = RunningRoutineCount();
    Record r = Watch(pump, wave, 3.0);
    for (const auto& starts : r.starts) EXPECT_TRUE(starts.empty());
    // After 3 s the start delay and the pause between waves have passed, and exactly one routine
    // is left: the cycle itself, with no hop beside it.
    EXPECT_EQ(RunningRoutineCount(), before + 1);
    wave.wave()->SetEnabled(false);
    EXPECT_EQ(RunningRoutineCount(), before);
}

TEST(WaveText, DisablingStopsTheHopsWhereTheyAre) {
    testing_support::FramePump pump;
    Wave wave("HELLO");
    const std::size_t before = RunningRoutineCount();
    Watch(pump, wave, 0.4);  // characters 0..2 are in the air
    std::vector<float> left;
    for (int i = 0; i < wave.count(); ++i) left.push_back(wave.Rise(i));
    // Character 1 started near 0.30 s, so it is about 0.1 s into a hop of 0.31 s and well off the
    // ground.
    EXPECT_GT(left[1], 1.0f);
    // More than the single routine of the cycle: the hops in progress run as routines of their
    // own.
    EXPECT_GT(RunningRoutineCount(), before + 1);

    wave.wave()->SetEnabled(false);
    EXPECT_EQ(RunningRoutineCount(), before);
    // Longer than the 1.05 s between two waves, so a cycle that had survived would have moved
    // something by now.
    pump.Seconds(1.5, kDelta);
    // Compared exactly: disabling neither finishes a hop nor puts the character back.
    for (int i = 0; i < wave.count(); ++i) EXPECT_EQ(wave.Rise(i), left[static_cast<std::size_t>(i)]) << i;
}

TEST(WaveText, WithoutATextTheEnableStepFailsUnderTheGuardAndStartsNothing) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    GameObject* go = GameObject::Create("Wave");
    // Inactive while the component is added, so its enable step runs at the SetActive call below,
    // after the baseline is taken.
    go->SetActive(false);
    go->AddComponent<WaveText>();
    const std::size_t before = RunningRoutineCount();
    go->SetActive(true);
    EXPECT_EQ(RunningRoutineCount(), before);
    EXPECT_TRUE(console.Contains("WaveText: targetText is not set"));
    // Runs past the 0.2 s start delay, where a routine started by mistake would meet the missing
    // text.
    pump.Seconds(1.0, kDelta);
}

}  // namespace
