// Awaiting tweens from tasks: completion, killing and cancellation all release the awaiter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/Task.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "tests/support/FramePump.h"

namespace {

using engine::CancellationToken;
using engine::CancellationTokenSource;
using engine::Ease;
using engine::Task;
using engine::Tween;
using engine::Tweens;

// Logs each release of the awaiter as text plus the clock time, so a test can check both what
// ended the wait and the frame in which it happened.
class AwaitTest : public ::testing::Test {
  protected:
    // The lambdas capture this, so the tween reads and writes the fixture's value field. With
    // linear ease, a tween from 0 to 1 holds elapsed time divided by duration.
    Tween FloatTo(float end, float duration) {
        return Tweens::To<float>([this] { return value; }, [this](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear);
    }
    // std::to_string prints six decimals, which is why the expected strings spell out 0.500000.
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(engine::Time::time())); }

    // The awaiter writes what released it, and the value it saw then.
    Task<void> Awaiter(Tween tween, CancellationToken token) {
        try {
            // Completion and killing both return from here normally; cancelling the token throws
            // instead and lands in the catch below.
            co_await engine::AwaitTween(tween, token);
            Note("released at " + std::to_string(value));
        } catch (const engine::OperationCanceled&) {
            Note("canceled");
        }
    }

    testing_support::FramePump pump;
    float value = 0;
    std::vector<std::string> log;
};

TEST_F(AwaitTest, ResumesInTheFrameTheTweenCompletes) {
    Task<void> task = Awaiter(FloatTo(1, 0.5f), {});
    // Three frames make 0.375 s, short of the 0.5 s duration; the fourth reaches it exactly.
    pump.Frames(3, 0.125);
    EXPECT_TRUE(log.empty());
    pump.Frame(0.125);
    EXPECT_EQ(log, (std::vector<std::string>{"released at 1.000000@0.500000"}));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(AwaitTest, AKilledTweenReleasesItsAwaiter) {
    Tween tween = FloatTo(1, 10);
    Task<void> task = Awaiter(tween, {});
    pump.Frame(0.25);
    EXPECT_TRUE(log.empty());
    // Killed between frames, so the release is logged in the next one, at 0.5. The value stays
    // where 0.25 s of 10 s left it, 0.025, rather than jumping to the end.
    tween.Kill();
    pump.Frame(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"released at 0.025000@0.500000"}));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(AwaitTest, CancellingTheWaitLeavesTheTweenRunning) {
    CancellationTokenSource source;
    Tween tween = FloatTo(1, 1);
    Task<void> task = Awaiter(tween, source.Token());
    pump.Frame(0.25);
    source.Cancel();
    pump.Frame(0.25);
    // Must be an ASSERT: log[0] below would be out of range on an empty log.
    ASSERT_EQ(log.size(), 1u);
    // rfind from position 0 matches at the start of the string or not at all, so this is a prefix
    // test that leaves the time open.
    EXPECT_EQ(log[0].rfind("canceled@", 0), 0u) << log[0];
    EXPECT_TRUE(tween.IsActive());
    pump.Frames(2, 0.25);
    EXPECT_FLOAT_EQ(value, 1);
}

TEST_F(AwaitTest, SequencesAndEndedTweensAreAwaitable) {
    engine::Sequence seq = Tweens::CreateSequence();
    seq.Append(FloatTo(1, 0.25f)).AppendInterval(0.25f);
    Task<void> task = Awaiter(seq, {});
    // The value already reaches 1 at 0.25 s, but the awaiter is held until the trailing interval
    // ends at 0.5 s.
    pump.Frames(2, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"released at 1.000000@0.500000"}));
    // An ended tween (or an inert handle) is done at once.
    Task<void> again = Awaiter(seq, {});
    Task<void> inert = Awaiter(Tween(), {});
    // No frame runs after the two calls, so both tasks must finish inside the call itself.
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_TRUE(inert.IsCompletedSuccessfully());
}

}  // namespace
