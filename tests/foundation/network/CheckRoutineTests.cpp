// The reachability loop with a scripted probe, the engine's three-state flag, and the
// two owners: keyed checkers and the global one.
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/network/CheckRoutine.h"
#include "foundation/network/GlobalNetworkChecker.h"
#include "foundation/network/NetworkChecker.h"
#include "tests/foundation/network/NetworkTestFixture.h"

namespace network_tests {
namespace {

using engine::NetworkReachability;
using TivraModule::Network::CheckRoutine;
using TivraModule::Network::GlobalNetworkChecker;
using TivraModule::Network::NetworkChecker;
using Status = CheckRoutine::Status;

// Answers probes from a script; with none left, the probe stays pending until Settle.
struct ProbeScript {
    // Consumed from the front, one for each probe that neither fails nor stays pending.
    std::deque<bool> answers;
    int probes = 0;
    // While set, it takes precedence over the answers and leaves them unused.
    bool fail = false;
    std::optional<engine::TaskCompletionSource<bool>> pending;
    void Settle(bool answer) {
        // Needs a pending probe. The source is moved out and the slot emptied before completing,
        // because the completion may let the loop go on to a new probe that fills the slot again.
        auto source = std::move(*pending);
        pending.reset();
        source.TrySetResult(answer);
    }
};

// Replaces only the probe itself; timing, counting and reporting stay those of CheckRoutine. The
// script is not owned and has to outlive the routine, which the loop can keep alive after its
// owner lets go.
class ScriptedRoutine final : public CheckRoutine {
  public:
    ScriptedRoutine(std::uint8_t maxTryCount, float tryInterval, float reachableInterval, std::int32_t key,
                    Callback callback, ProbeScript* script)
        : CheckRoutine(maxTryCount, tryInterval, reachableInterval, key, std::move(callback)),
          script_(script) {}

  protected:
    engine::Task<bool> Check(engine::CancellationToken) override {
        // Counted before the outcome is chosen, so failed and pending probes count as well.
        ++script_->probes;
        if (script_->fail) {
            // The failure travels inside the task instead of being thrown from the call, as it
            // would from an asynchronous probe.
            return engine::Task<bool>::FromException(
                std::make_exception_ptr(std::runtime_error("probe failed")));
        }
        if (script_->answers.empty()) {
            script_->pending.emplace();
            return script_->pending->Task();
        }
        bool answer = script_->answers.front();
        script_->answers.pop_front();
        return engine::Task<bool>::FromResult(answer);
    }

  private:
    ProbeScript* script_;
};

// A report and the number of probes made when it came.
struct Report {
    bool reachable;
    // Tells which answer caused the report, and stays unchanged when a report came without a
    // probe.
    int atProbe;
    bool operator==(const Report&) const = default;
};

class CheckRoutineTest : public NetworkTest {
  protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // Fixes the device flag, so the tests don't depend on the network of the machine they run
        // on.
        engine::ApplicationInfo::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void TearDown() override {
        // Stopped while the script and the reports it writes to still exist. A test may have
        // released the routine already.
        if (routine) routine->StopUpdateLoop();
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        NetworkTest::TearDown();
    }
    void Start(std::uint8_t maxTryCount, float tryInterval = 1.0f, float reachableInterval = 1.0f) {
        routine = CheckRoutine::Start<ScriptedRoutine>(
            maxTryCount, tryInterval, reachableInterval, 7,
            [this](bool reachable) {
                // The probe count is read when the callback runs, which ties the report to the
                // latest probe.
                reports.push_back({reachable, script.probes});
            },
            &script);
    }
    // Frames of a quarter second until the script has answered `probes` probes.
    bool RunProbes(int probes) {
        // The wait ends at this many probes or more, and the second test then rejects an
        // overshoot. A pending probe doesn't count as answered.
        return pump.Until([&] { return script.probes >= probes && !script.pending; }, 10000, 0.25) &&
               script.probes == probes;
    }
    static void Flag(NetworkReachability value) { engine::ApplicationInfo::SetReachabilityOverride(value); }

    ProbeScript script;
    std::shared_ptr<ScriptedRoutine> routine;
    std::vector<Report> reports;
};

TEST_F(CheckRoutineTest, ReportsOnlyChangesAndFailsAtTheMaxTryCountThFailure) {
    struct Case {
        const char* why;
        std::uint8_t maxTryCount;
        std::vector<bool> answers;
        std::vector<Report> expected;
    };
    // In the second case the success at probe 4 clears three failures, so five new ones are needed
    // and the report comes at probe 9, not 6. A maximum of 0 acts like 1. In the first case the
    // sixth failure adds no second report.
    const std::vector<Case> cases = {
        {"five failures", 5, {false, false, false, false, false, false}, {{false, 5}}},
        {"a success resets the count",
         5,
         {false, false, false, true, false, false, false, false, false},
         {{true, 4}, {false, 9}}},
        {"0: the first failure", 0, {false, false}, {{false, 1}}},
        {"the same state is never reported twice",
         1,
         {true, true, false, false, true},
         {{true, 1}, {false, 3}, {true, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts with its own probe count, since the expected reports name probes from
        // 1.
        script = ProbeScript{};
        script.answers.assign(c.answers.begin(), c.answers.end());
        reports.clear();
        Start(c.maxTryCount);
        ASSERT_TRUE(RunProbes(static_cast<int>(c.answers.size())));
        EXPECT_EQ(reports, c.expected);
        routine->StopUpdateLoop();
        // Gives the stopped loop a frame before the next case replaces the script it points to.
        pump.Frame();
    }
}

TEST_F(CheckRoutineTest, ProbesAtTheFirstFrameThenAfterEachInterval) {
    script.answers = {false, true, true};
    Start(5, 1.0f, 300.0f);
    // Starting alone doesn't probe.
    EXPECT_EQ(script.probes, 0);
    pump.Frame(0.25);
    EXPECT_EQ(script.probes, 1);  // the first frame after creation
    // These frames add up to 0.75 s, still short of the 1 s try interval.
    pump.Frames(3, 0.25);
    EXPECT_EQ(script.probes, 1);
    pump.Frame(0.25);  // 1 s after the failure
    EXPECT_EQ(script.probes, 2);
    // 29 frames of 10 s make 290 s; the next one completes the 300 s.
    pump.Frames(29, 10.0);  // reachable: the next probe only after 300 s
    EXPECT_EQ(script.probes, 2);
    pump.Frame(10.0);
    EXPECT_EQ(script.probes, 3);
    // The failure at probe 1 goes unreported because it is the first of the five needed.
    EXPECT_EQ(reports, (std::vector<Report>{{true, 2}}));
}

TEST_F(CheckRoutineTest, LosingTheDeviceNetworkReportsAtOnceWithoutAProbe) {
    script.answers = {true, true};
    Start(5, 1.0f, 300.0f);
    pump.Frame();
    ASSERT_EQ(reports, (std::vector<Report>{{true, 1}}));
    Flag(NetworkReachability::NotReachable);
    pump.Frame();
    // Still at probe 1: the lost flag is reported without waiting for five failures.
    EXPECT_EQ(reports.back(), (Report{false, 1}));
    pump.Frames(100, 10.0);  // no probe and no second report while there is no network
    EXPECT_EQ(script.probes, 1);
    EXPECT_EQ(reports.size(), 2u);
    Flag(NetworkReachability::ReachableViaCarrierDataNetwork);
    pump.Frame();  // probes at once, the interval having been cleared
    EXPECT_EQ(script.probes, 2);
    EXPECT_EQ(reports.back(), (Report{true, 2}));
}

TEST_F(CheckRoutineTest, AStoppedRoutineDropsTheAnswerInFlight) {
    // The script has no answers, so the first probe stays in flight until Settle.
    Start(1);
    pump.Frame();
    ASSERT_TRUE(script.pending.has_value());
    routine->StopUpdateLoop();
    routine->StopUpdateLoop();  // a second stop does nothing
    script.Settle(true);
    pump.Frames(10, 1.0);
    // With a maximum of 1 either answer would have been reported, so the silence comes from the
    // stop.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(script.probes, 1);
    // The dropped answer doesn't set the status either.
    EXPECT_EQ(routine->status(), Status::None);
}

TEST_F(CheckRoutineTest, AProbeThatFailsEndsTheLoopWithoutACallback) {
    script.fail = true;
    // With a maximum of 0 a plain false would be reported at once. No report shows that an
    // exception is not counted as a failed try.
    Start(0);
    pump.Frames(10, 1.0);
    // Ten seconds at a 1 s interval would allow more probes, so the loop has ended.
    EXPECT_EQ(script.probes, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CheckRoutineTest, ARoutineOutlivesItsOwnerLettingGoMidProbe) {
    Start(1);
    pump.Frame();
    ASSERT_TRUE(script.pending.has_value());
    routine.reset();  // the loop keeps it alive until it ends
    // Nobody called StopUpdateLoop, so unlike the answer of a stopped routine this one still
    // reaches the callback.
    script.Settle(true);
    pump.Frame();
    EXPECT_EQ(reports, (std::vector<Report>{{true, 1}}));
}

TEST_F(CheckRoutineTest, KeyedCheckersCountFromOneAndRemoveByKey) {
    std::vector<std::pair<int, bool>> calls;
    auto record = [&calls](int key) {
        return [&calls, key](bool reachable) { calls.push_back({key, reachable}); };
    };
    EXPECT_EQ(NetworkChecker::AddCheckerWithEngineDefault(5, 1.0f, 300.0f, record(1)), 1);
    EXPECT_EQ(NetworkChecker::AddCheckerWithEngineDefault(5, 1.0f, 300.0f, record(2)), 2);
    EXPECT_EQ(NetworkChecker::AddCheckerWithEngineDefault(5, 1.0f, 300.0f, record(3)), 3);
    EXPECT_EQ(NetworkChecker::AddCheckerWithEngineDefault(5, 1.0f, 300.0f, nullptr),
              0);  // a callback is required
    // Removing a key twice, or one that was not handed out, changes nothing.
    NetworkChecker::RemoveChecker(2);
    NetworkChecker::RemoveChecker(2);
    NetworkChecker::RemoveChecker(99);
    std::vector<int> keys;
    for (const auto& r : NetworkChecker::Routines()) keys.push_back(r->key());
    EXPECT_EQ(keys, (std::vector<int>{1, 3}));
    pump.Frame();
    // The removed checker stays silent, and the others are called in the order they were added.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {3, true}}));
    Flag(NetworkReachability::NotReachable);
    pump.Frame();
    // Both remaining checkers report the lost network, 2 + 2 calls.
    EXPECT_EQ(calls.size(), 4u);
    // The rejected call without a callback used up no key, and the freed key 2 is not given out
    // again.
    EXPECT_EQ(NetworkChecker::AddCheckerWithEngineDefault(5, 1.0f, 300.0f, record(4)), 4);  // keys only grow
    // The checkers are static and their callbacks refer to the local list, so they must go before
    // it does.
    NetworkChecker::ResetForTests();
}

TEST_F(CheckRoutineTest, TheGlobalCheckerTellsLateSubscribersTheLastState) {
    std::vector<bool> early;
    std::vector<bool> late;
    // Subscribing works before any checker has been set.
    GlobalNetworkChecker::AddOnNetworkStateChanged([&](bool r) { early.push_back(r); });
    GlobalNetworkChecker::SetCheckerWithEngineDefault(5, 1.0f, 300.0f);
    ASSERT_TRUE(GlobalNetworkChecker::Routine());
    // The global routine carries -1, apart from the keys counted from 1, and doesn't appear among
    // the keyed routines.
    EXPECT_EQ(GlobalNetworkChecker::Routine()->key(), -1);
    EXPECT_TRUE(NetworkChecker::Routines().empty());
    EXPECT_TRUE(early.empty());  // nothing reported yet: not called on subscribing
    pump.Frame();
    EXPECT_EQ(early, std::vector<bool>{true});
    EXPECT_TRUE(GlobalNetworkChecker::IsReachable());

    auto token = GlobalNetworkChecker::AddOnNetworkStateChanged([&](bool r) { late.push_back(r); });
    EXPECT_EQ(late, std::vector<bool>{true});  // at once, with the last state

    // A replacement keeps the state and reports its own first finding, equal or not.
    auto old = GlobalNetworkChecker::Routine();
    GlobalNetworkChecker::SetCheckerWithEngineDefault(5, 1.0f, 300.0f);
    // The replaced routine is stopped, so only the new one reports from here on.
    EXPECT_TRUE(old->isStopped());
    EXPECT_TRUE(GlobalNetworkChecker::IsReachable());
    pump.Frame();
    // The new routine starts without a known state, so its first true counts as a change and
    // subscribers hear it again.
    EXPECT_EQ(early, (std::vector<bool>{true, true}));

    GlobalNetworkChecker::RemoveOnNetworkStateChanged(token);
    Flag(NetworkReachability::NotReachable);
    pump.Frame();
    EXPECT_EQ(early, (std::vector<bool>{true, true, false}));
    // Two entries: the one on subscribing and the one from the replacement. The loss came after
    // the token was removed.
    EXPECT_EQ(late, (std::vector<bool>{true, true}));
    EXPECT_FALSE(GlobalNetworkChecker::IsReachable());
    // Also drops the early subscriber, which refers to a local list.
    GlobalNetworkChecker::ResetForTests();
}

TEST_F(CheckRoutineTest, AHeadProbeCountsAnHttpErrorAsReachable) {
    server.Reply("GET", "/health", 500, "down for maintenance");
    server.Start();
    std::vector<bool> up;
    std::vector<bool> down;
    // A maximum of 1 makes the first failed probe enough for a report.
    NetworkChecker::AddCheckerWithHttpHead(server.Url("/health"), 1, 1.0f, 300.0f,
                                           [&](bool r) { up.push_back(r); });
    // Nothing listens on this port, so there is no HTTP answer at all, in contrast to the 500
    // above.
    NetworkChecker::AddCheckerWithHttpHead("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 1, 1.0f,
                                           300.0f, [&](bool r) { down.push_back(r); });
    // Both probes go over real sockets, so frames run until each checker has reported.
    ASSERT_TRUE(FramesUntil([&] { return !up.empty() && !down.empty(); }, 0.0));
    EXPECT_EQ(up, std::vector<bool>{true});
    EXPECT_EQ(down, std::vector<bool>{false});
    EXPECT_EQ(server.LastRequest().method, "HEAD");
    NetworkChecker::ResetForTests();
}

}  // namespace
}  // namespace network_tests
