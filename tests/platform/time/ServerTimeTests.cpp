/*
 * Drives the ServerTime singleton through its fetch cycle and checks the states it announces, the
 * times it returns and the lines it logs. A test picks a time source, adds a state listener and
 * reports the network as reachable; pumped frames then start the fetch, its retries and the final
 * state. Most cases use a source that answers from a script, while the end-to-end cases let the
 * default source talk to a loopback HTTP server. The source has to be in place before reachability
 * turns true, because that change starts the fetch.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/network/NetworkChecker.h"
#include "platform/time/ClientTime.h"
#include "platform/time/CustomTimeGetter.h"
#include "platform/time/KorvaneTimeGetter.h"
#include "platform/time/ServerTime.h"
#include "tests/platform/time/TimeTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

namespace {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using namespace TivraModule::TimeUtility;
using State = ServerTimeState;

// A source answering from a script: a result, a failure or a cancellation per call.
class ScriptedGetter final : public BaseTimeGetter {
  public:
    enum class Kind { Answer, Throw, Cancel };
    // A default Step is an answer with a default TimeResult, which counts as a failed attempt.
    struct Step {
        Kind kind = Kind::Answer;
        TimeResult result;
    };
    // Consumed from the front, one step per call. Once it runs dry, further calls get the default
    // Step and so keep failing.
    std::deque<Step> script;
    std::vector<double> calledAt;  // scaled game time of each call

    engine::Task<TimeResult> GetTime() override {
        calledAt.push_back(engine::Time::time());
        // Copied out, because the pop below destroys the front element.
        Step step = script.empty() ? Step{} : script.front();
        if (!script.empty()) script.pop_front();
        // The exception travels inside the returned task; GetTime itself does not throw. The
        // caller therefore meets it when it takes the result, as with a source that fails halfway
        // through.
        if (step.kind == Kind::Throw)
            return engine::Task<TimeResult>::FromException(
                std::make_exception_ptr(std::runtime_error("bad body")));
        if (step.kind == Kind::Cancel)
            return engine::Task<TimeResult>::FromException(
                std::make_exception_ptr(engine::OperationCanceled()));
        return engine::Task<TimeResult>::FromResult(TimeResult(step.result));
    }
};

// The jump is in seconds: 3600 here comes out as a JumpSec of 3600.
ScriptedGetter::Step Ok(DateTime time, float jump = 0) {
    return {ScriptedGetter::Kind::Answer, TimeResult{true, time, jump}};
}
// An answer that arrives but carries no time, unlike Throws, where the task itself fails.
ScriptedGetter::Step Bad() {
    return {ScriptedGetter::Kind::Answer, TimeResult{}};
}
ScriptedGetter::Step Throws() {
    return {ScriptedGetter::Kind::Throw, {}};
}

// The last second of a month, so an extrapolation of even one second has to carry into February.
const DateTime kServerNow(2024, 1, 31, 23, 59, 59);

class ServerTimeTest : public time_testing::TimeTest {
  protected:
    // The clock on a scripted source; reachability reported true at the next frame starts
    // the fetch.
    std::shared_ptr<ScriptedGetter> UseScript(std::deque<ScriptedGetter::Step> steps) {
        auto getter = std::make_shared<ScriptedGetter>();
        getter->script = std::move(steps);
        ServerTime& clock = ServerTime::Instance();
        // Added before the source is switched, so that the first Receiving is recorded too. The
        // handler captures the fixture and must not be called after the test has ended.
        ServerTime::onServerTimeStateChangedHandler().Add([this](State s) { states_.push_back(s); });
        clock.SwitchToSource(getter);
        SetReachable(true);
        return getter;
    }
    // Pumps frames until the state is reached. It looks only at the current state, so it can
    // return at once when the clock is already there; Invalid is also the state before any fetch.
    bool SettlesIn(State state) {
        return RunUntil([&] { return ServerTime::Instance().State() == state; });
    }
    std::vector<State> states_;
};

TEST_F(ServerTimeTest, BeforeAnyFetchItExtrapolatesFromCreationWhateverTheDeviceClockDoes) {
    // Read just before Instance creates the clock, so it is the base from which the clock
    // extrapolates.
    DateTime created = DateTime::UtcNow();
    ServerTime& clock = ServerTime::Instance();
    pump_.Seconds(10);
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() + std::chrono::hours(26));
    // The device clock is now 26 hours ahead, yet the result moves only by the real-time clock.
    // After the 72-hour step back, the same formula must still hold.
    EXPECT_EQ(clock.GetServerTime(false), created.AddSeconds(engine::Time::realtimeSinceStartup()));
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() - std::chrono::hours(72));
    pump_.Seconds(5);
    DateTime now;
    // A false return still fills in the argument with the extrapolated time, so callers have to
    // look at the return value.
    EXPECT_FALSE(clock.TryGetServerTime(now));
    EXPECT_EQ(now, created.AddSeconds(engine::Time::realtimeSinceStartup()));
    EXPECT_EQ(clock.State(), State::Invalid);
}

TEST_F(ServerTimeTest, FourFailedAttemptsOneSecondApartEndInvalid) {
    // The fifth step would succeed. It is there to show that no fifth attempt takes place.
    auto getter = UseScript({Bad(), Bad(), Bad(), Bad(), Ok(kServerNow)});
    ASSERT_TRUE(SettlesIn(State::Invalid));
    // The wait above may be satisfied by the starting state; five recorded changes prove that the
    // fetch has really ended.
    ASSERT_TRUE(RunUntil([&] { return states_.size() == 5; }));
    // Three more seconds leave room for a further attempt, which would come after one second if
    // there were one.
    pump_.Seconds(3);

    EXPECT_EQ(states_, (std::vector<State>{State::Receiving, State::Receiving, State::Receiving,
                                           State::Receiving, State::Invalid}));
    ASSERT_EQ(getter->calledAt.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        double gap = getter->calledAt[i] - getter->calledAt[i - 1];
        // The lower bound allows for floating-point rounding, the upper one for two frames at 60
        // per second: a gap may be at most about 1.033 s.
        EXPECT_GE(gap, 1.0 - 1e-9);
        EXPECT_LE(gap, 1.0 + 2.0 / 60.0);
    }
    // Attempts are numbered from zero, so four of them log 0 to 3, each once.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CountLines("Fail! >> " + std::to_string(i)), 1u) << i;
    EXPECT_EQ(CountLines("Get ServerTime!"), 4u);
}

TEST_F(ServerTimeTest, SuccessAtTheThirdAttemptIsValid) {
    UseScript({Bad(), Bad(), Ok(kServerNow)});
    ASSERT_TRUE(SettlesIn(State::Valid));
    // Each attempt announces Receiving anew, so two failures and a success give three of them
    // before Valid.
    EXPECT_EQ(states_,
              (std::vector<State>{State::Receiving, State::Receiving, State::Receiving, State::Valid}));
    EXPECT_EQ(CountLines("Success! >> 2"), 1u);
    EXPECT_EQ(CountLines("Received ServerTime >> 01/31/2024 23:59:59"), 1u);

    // From now on the time runs from the fetched one with the real-time clock only.
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() - std::chrono::hours(500));
    pump_.Seconds(2);
    DateTime now;
    EXPECT_TRUE(ServerTime::Instance().TryGetServerTime(now));
    TimeSpan ahead = now - kServerNow;
    // Two seconds were pumped; the extra 100 ms cover frames that ran around the change to Valid.
    // Had the device clock been used, the result would be about 500 hours off.
    EXPECT_GE(ahead, TimeSpan(0, 0, 0, 2));
    EXPECT_LE(ahead, TimeSpan(0, 0, 0, 2, 100));
}

// An exception from the source is logged and then treated like a bad answer: it uses up one of the
// four attempts and does not end the fetch early.
TEST_F(ServerTimeTest, FailureInsideAnAttemptIsAFailedAttempt) {
    UseScript({Throws(), Throws(), Throws(), Throws(), Ok(kServerNow)});
    ASSERT_TRUE(RunUntil([&] { return states_.size() == 5; }));
    EXPECT_EQ(states_.back(), State::Invalid);
    EXPECT_EQ(CountLines("ServerTime fetch failed >> bad body"), 4u);
}

// Cancellation differs from failure: there is no retry, no "Fail!" line and no move to Invalid, so
// the last announced state stays Receiving.
TEST_F(ServerTimeTest, CancelledAttemptEndsTheFetchWithoutAStateChange) {
    auto getter = UseScript({{ScriptedGetter::Kind::Cancel, {}}});
    ASSERT_TRUE(RunUntil([&] { return getter->calledAt.size() == 1; }));
    // Well past the one-second retry gap, so a second attempt would have been seen.
    pump_.Seconds(3);
    EXPECT_EQ(getter->calledAt.size(), 1u);
    EXPECT_EQ(states_, std::vector<State>{State::Receiving});
    EXPECT_EQ(CountLines("Fail!"), 0u);
}

TEST_F(ServerTimeTest, RefetchWhileValidIsUpdatingAndLosingTheNetworkInvalidates) {
    // The first step serves the initial fetch; the failure and the second success both belong to
    // the refetch below.
    UseScript({Ok(kServerNow), Bad(), Ok(kServerNow)});
    ASSERT_TRUE(SettlesIn(State::Valid));
    ServerTime& clock = ServerTime::Instance();
    states_.clear();
    engine::Task<void> fetch = clock.RunGetServerTime(0);
    // Checked before any frame is pumped, so the state must change inside the call itself. The old
    // time stays usable while the new one is being fetched.
    EXPECT_EQ(clock.State(), State::Updating);
    EXPECT_TRUE(clock.IsValidServerTime());
    ASSERT_TRUE(RunUntil([&] { return fetch.IsCompleted(); }));
    EXPECT_EQ(states_, (std::vector<State>{State::Updating, State::Updating, State::Valid}));

    // Losing the network is enough to make a valid clock invalid; no failed fetch is needed.
    SetReachable(false);
    ASSERT_TRUE(SettlesIn(State::Invalid));
    EXPECT_FALSE(clock.IsValidServerTime());
}

// One row per combination: whether cheats are on, whether the clock is still valid when it is
// read, and the jump in seconds that should then show.
struct JumpCase {
    const char* name;
    bool cheats;
    bool valid;
    double expectedJump;
};

TEST_F(ServerTimeTest, SourceJumpAppliesOnlyWithCheatsOnAValidClock) {
    const JumpCase cases[] = {
        {"cheats, valid", true, true, 3600},
        {"cheats, invalid", true, false, 0},
        {"no cheats, valid", false, true, 0},
    };
    for (const auto& c : cases) {
        Reset();
        states_.clear();
        // Starts each row from unreachable, so that UseScript's report of true is a change and
        // starts a fetch.
        SetReachable(false);
        SetCheats(c.cheats);
        UseScript({Ok(kServerNow, 3600.0f)});
        ASSERT_TRUE(SettlesIn(State::Valid)) << c.name;
        ServerTime& clock = ServerTime::Instance();
        EXPECT_EQ(clock.IsCheater(), c.cheats) << c.name;
        // The jump is stored even with cheats off; whether it applies is decided when the time is
        // read.
        EXPECT_EQ(clock.JumpSec(), 3600.0) << c.name;
        // The clock must first become valid to receive the jump at all, and only then lose the
        // network.
        if (!c.valid) {
            SetReachable(false);
            ASSERT_TRUE(SettlesIn(State::Invalid)) << c.name;
        }
        // Passing true leaves the jump out. No frame runs between the two readings, so their
        // difference is the jump alone: 3600 s or nothing.
        TimeSpan jump = clock.GetServerTime(false) - clock.GetServerTime(true);
        EXPECT_EQ(jump, TimeSpan::FromSeconds(c.expectedJump)) << c.name;
    }
}

TEST_F(ServerTimeTest, ClientTimeAddsTheStoredJumpOnlyInDeveloperMode) {
    engine::PlayerPrefs::SetInt(ClientTime::JumpSecKey, 60);
    for (bool cheats : {true, false}) {
        Reset();
        SetCheats(cheats);
        ServerTime& clock = ServerTime::Instance();
        // The server part is the same on both sides and cancels out, leaving the stored 60 s with
        // cheats on and zero with them off.
        TimeSpan added = ClientTime::GetClientTime(true) - clock.GetServerTime(true);
        EXPECT_EQ(added, TimeSpan(0, 0, 0, cheats ? 60 : 0)) << cheats;
        EXPECT_EQ(clock.GetClientTime(), ClientTime::GetClientTime(false));
    }
    // Cached after the first read; a write updates the cache and the store.
    EXPECT_EQ(ClientTime::JumpSec(), 60);
    // Writes to the store behind the cache's back; the old 60 has to come back, not 5.
    engine::PlayerPrefs::SetInt(ClientTime::JumpSecKey, 5);
    EXPECT_EQ(ClientTime::JumpSec(), 60);
    // A negative jump is allowed and is stored unchanged.
    ClientTime::SetJumpSec(-30);
    EXPECT_EQ(ClientTime::JumpSec(), -30);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ClientTime::JumpSecKey), -30);
}

TEST_F(ServerTimeTest, ClientJumpReadsZeroWhenNothingIsStored) {
    EXPECT_EQ(ClientTime::JumpSec(), 0);
}

TEST_F(ServerTimeTest, SwitchingRemovesTheOldRoutineAndDisposesTheOldSource) {
    ServerTime& clock = ServerTime::Instance();
    // Holding the old source keeps the object alive after the switch, so its disposed flag can
    // still be read.
    auto first = std::dynamic_pointer_cast<KorvaneTimeGetter>(clock.timeGetter());
    ASSERT_NE(first, nullptr);
    std::int32_t firstKey = clock.prevCheckerKey();
    // A key of -1 would mean that no checker routine is registered.
    ASSERT_NE(firstKey, -1);
    clock.SwitchToCustomAPI("http://127.0.0.1:1/time");
    EXPECT_TRUE(first->isDisposed());
    EXPECT_NE(clock.prevCheckerKey(), firstKey);
    const auto& routines = TivraModule::Network::NetworkChecker::Routines();
    // One routine in total shows that the old one was removed and not merely joined by the new
    // one.
    EXPECT_EQ(routines.size(), 1u);
    EXPECT_EQ(routines.front()->key(), clock.prevCheckerKey());
}

TEST_F(ServerTimeTest, FirebaseSwitchBuildsTheCloudFunctionUrlAndAssertsOnABlankDatabase) {
    WriteServices("http://127.0.0.1:1");
    ServerTime& clock = ServerTime::Instance();
    // A blank database name only logs the assertion. The switch still goes ahead, the blank ends
    // up in the URL as given, and the missing second value adds no parameter.
    clock.SwitchToFirebaseAPI(std::string(" "), std::nullopt);
    // The assertion line has its blanks written as underscores.
    EXPECT_EQ(CountLines("ServerTime::_use_firebaseAPI_must_need_database_url!!"), 1u);
    auto getter = std::dynamic_pointer_cast<CustomTimeGetter>(clock.timeGetter());
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter->url(),
              "https://functions.example:443/getTime?dbUrl= &bundleId=" + ServerTime::GetBundleId());
}

// ---- end to end against the maker's time service ----

class KorvaneEndToEndTest : public time_testing::TimeTest {
  protected:
    testing_support::LoopbackServer server_;
};

TEST_F(KorvaneEndToEndTest, ReachableServiceIsFetchedAndExtrapolated) {
    server_.Reply("GET", "/api/time.php", 200, "20240131235959");
    server_.Start();
    WriteServices(server_.Url("/"));  // the trailing slash is dropped before the path
    std::vector<State> states;
    ServerTime& clock = ServerTime::Instance();
    // The handler refers to a local vector, so it must not be called once this test has returned.
    ServerTime::onServerTimeStateChangedHandler().Add([&](State s) { states.push_back(s); });
    SetReachable(true);
    ASSERT_TRUE(RunUntil([&] { return clock.State() == State::Valid; }));
    EXPECT_EQ(states, (std::vector<State>{State::Receiving, State::Valid}));

    std::vector<std::string> methods;
    for (const auto& r : server_.Requests()) {
        EXPECT_EQ(r.path, "/api/time.php");
        methods.push_back(r.method);
    }
    // The reachability check asks with HEAD first, and the fetch follows with GET on the same
    // path.
    EXPECT_EQ(methods, (std::vector<std::string>{"HEAD", "GET"}));
    TimeSpan ahead = clock.GetServerTime(true) - kServerNow;
    EXPECT_GE(ahead, TimeSpan());
    EXPECT_LT(ahead, TimeSpan(0, 0, 0, 1));

    // The 300-second checks that still reach the service fetch nothing more.
    pump_.Seconds(301, 0.25);
    // Startup made two requests, so the third is the periodic check. Two recorded states
    // afterwards mean that it started no new fetch.
    ASSERT_TRUE(RunUntil([&] { return server_.RequestCount() >= 3; }));
    EXPECT_EQ(server_.LastRequest().method, "HEAD");
    EXPECT_EQ(states.size(), 2u);
}

TEST_F(KorvaneEndToEndTest, BadBodiesEndInvalidAfterFourAttempts) {
    server_.Reply("GET", "/api/time.php", 200, "2024-01-31");
    server_.Start();
    WriteServices(server_.Url("/"));
    ServerTime& clock = ServerTime::Instance();
    SetReachable(true);
    // Waits for the log line of the last attempt, because the state is Invalid before the first
    // fetch as well.
    ASSERT_TRUE(RunUntil([&] { return CountLines("Fail! >> 3") == 1; }));
    EXPECT_EQ(clock.State(), State::Invalid);
    std::size_t gets = 0;
    // The server also receives HEAD checks, so only the GET requests are counted as attempts.
    for (const auto& r : server_.Requests()) gets += r.method == "GET" ? 1 : 0;
    EXPECT_EQ(gets, 4u);
}

}  // namespace
