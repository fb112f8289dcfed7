/*
 * Drives the timer manager with a fake clock and an in-memory timer store, and checks what it
 * saves and which listeners it calls. A test adds a timer, which is saved and reported to the
 * added-listeners at once, then pumps time so that the manager's tick reports running and ended
 * timers. Listeners join and leave only at a tick, so a test must pump one before it expects a
 * call. The manager is a singleton, so its state is reset around each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "platform/time/ServerTime.h"
#include "platform/time/TimerManager.h"
#include "tests/platform/time/TimeTestSupport.h"

namespace {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using namespace TivraModule::TimeUtility;

// Holds the saved timers in a plain map that the tests also read and write directly, so they can
// plant a timer in any state without going through the manager.
class MemoryTimers final : public ITimerDataSource {
  public:
    bool GetTimer(std::int32_t key, DateTime& startTime, DateTime& endTime) override {
        auto found = timers.find(key);
        // With no entry the two outputs stay as the caller passed them; only the return value
        // tells that nothing was found.
        if (found == timers.end()) return false;
        startTime = found->second.first;
        endTime = found->second.second;
        return true;
    }
    void SaveTimer(std::int32_t key, const DateTime& startTime, const DateTime& endTime) override {
        ++saves;
        timers[key] = {startTime, endTime};
    }
    void ClearTimer(std::int32_t key) override { timers.erase(key); }

    std::map<std::int32_t, std::pair<DateTime, DateTime>> timers;
    // Lets a test tell a save of equal values from no save at all, which the map alone can't show.
    int saves = 0;
};

// The defaulted comparison lets a recorded call be matched whole, start and end together.
struct Call {
    DateTime start, end;
    bool operator==(const Call&) const = default;
};

const TimerType kChest(7, "Chest");
const TimerType kEnergy(8, "Energy");

class TimerManagerTest : public time_testing::TimeTest {
  protected:
    void SetUp() override {
        // The base fixture comes first because it resets the manager; initializing before that
        // would lose the data source.
        TimeTest::SetUp();
        timers_ = std::make_shared<MemoryTimers>();
        manager().Initialize(timers_);
    }
    static TimerManager& manager() { return TimerManager::Instance(); }
    // Tests compare this exactly with the saved start, which works because the fake clock stands
    // still until frames are pumped.
    static DateTime Now() { return ServerTime::Instance().GetServerTime(false); }
    // A listener recording its calls, activated by the next tick.
    std::shared_ptr<std::vector<Call>> Listen(const TimerType& type, TimerEventType event) {
        // The callback holds its own share of the list, so the list lives as long as the listener
        // does, even if the test lets go of its copy.
        auto calls = std::make_shared<std::vector<Call>>();
        manager().AddListener(type, event, [calls](const DateTime& s, const DateTime& e) {
            calls->push_back({s, e});
        });
        // Without this tick the listener would still be queued and would miss a timer added
        // straight after.
        NextTick();
        return calls;
    }
    // The extra 0.02 seconds carries the clock past the tick, so rounding of frame times can't
    // leave it just short.
    void NextTick() { pump_.Seconds(TimerManager::TickSeconds + 0.02); }

    std::shared_ptr<MemoryTimers> timers_;
};

TEST_F(TimerManagerTest, AddTimerSecondExtendsARunningTimerAndRestartsAnEndedOne) {
    auto added = Listen(kChest, TimerEventType::TimerAdded);
    DateTime now0 = Now();
    manager().AddTimerSecond(kChest, 60);
    EXPECT_EQ(timers_->timers[kChest.Key()], std::make_pair(now0, now0 + TimeSpan(0, 0, 1, 0)));
    ASSERT_EQ(added->size(), 1u);
    EXPECT_EQ(added->back(), (Call{now0, now0 + TimeSpan(0, 0, 1, 0)}));

    pump_.Seconds(10);
    manager().AddTimerSecond(kChest, 60);
    // The extension counts from the old end, not from now: 60 + 60 seconds gives two minutes after
    // the first start, although 10 seconds have passed.
    EXPECT_EQ(timers_->timers[kChest.Key()], std::make_pair(now0, now0 + TimeSpan(0, 0, 2, 0)));
    EXPECT_TRUE(manager().IsRunning(kChest));

    // Ended an hour ago, or not started yet: both restart from now.
    for (TimeSpan shift : {TimeSpan(0, -2, 0, 0), TimeSpan(0, 2, 0, 0)}) {
        DateTime now = Now();
        // Shifted by -2 hours the one-hour timer ended an hour ago; shifted by +2 hours it starts
        // only in two hours. It is planted in the store, so the manager has to read it from there.
        timers_->timers[kChest.Key()] = {now + shift, now + shift + TimeSpan(0, 1, 0, 0)};
        manager().AddTimerSecond(kChest, 30);
        EXPECT_EQ(timers_->timers[kChest.Key()], std::make_pair(now, now + TimeSpan(0, 0, 0, 30)));
    }
    manager().AddTimer(kEnergy, 2);  // minutes
    EXPECT_EQ(timers_->timers[kEnergy.Key()].second - timers_->timers[kEnergy.Key()].first,
              TimeSpan(0, 0, 2, 0));
    // One call for the first add, one for the extension and two for the restarts make four.
    EXPECT_EQ(added->size(), 4u);  // the Energy timer has no listener
}

TEST_F(TimerManagerTest, AddTimerWithAnEndDate) {
    auto added = Listen(kChest, TimerEventType::TimerAdded);
    DateTime now = Now();
    DateTime end = now + TimeSpan(0, 1, 0, 0);
    manager().AddTimer(kChest, end);
    EXPECT_EQ(timers_->timers[kChest.Key()], std::make_pair(now, end));

    // Taken before the repeated add, so that even a save of the same values would show.
    int saves = timers_->saves;
    manager().AddTimer(kChest, end);  // the same end: nothing at all
    EXPECT_EQ(timers_->saves, saves);
    EXPECT_EQ(added->size(), 1u);

    pump_.Seconds(5);
    DateTime earlier = now + TimeSpan(0, 0, 30, 0);
    // A shorter end is accepted with a warning: it is saved and reported like any other change.
    manager().AddTimer(kChest, earlier);
    EXPECT_EQ(timers_->timers[kChest.Key()], std::make_pair(now, earlier));  // the start stays
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "AddTimer Chest savedTime("));
    EXPECT_EQ(added->size(), 2u);
}

TEST_F(TimerManagerTest, EndIsReportedOnceAndAgainAfterAnExtension) {
    auto ended = Listen(kChest, TimerEventType::TimerEnd);
    auto running = Listen(kChest, TimerEventType::TimerRunning);
    manager().AddTimerSecond(kChest, 2);
    pump_.Seconds(1);
    // One second covers at least two ticks, and the timer still has a second to go.
    EXPECT_GE(running->size(), 2u);
    EXPECT_TRUE(ended->empty());

    pump_.Seconds(5);
    ASSERT_EQ(ended->size(), 1u);
    EXPECT_EQ(ended->front().end - ended->front().start, TimeSpan(0, 0, 0, 2));
    std::size_t runningCalls = running->size();
    // The ended timer must stay silent in these further ticks: no second end call and no more
    // running calls.
    pump_.Seconds(5);
    EXPECT_EQ(ended->size(), 1u);
    EXPECT_EQ(running->size(), runningCalls);

    manager().AddTimerSecond(kChest, 2);  // ended, so it restarts from now
    pump_.Seconds(5);
    EXPECT_EQ(ended->size(), 2u);
}

TEST_F(TimerManagerTest, IsRunningClearsAnEndedTimer) {
    DateTime now = Now();
    timers_->timers[kChest.Key()] = {now - TimeSpan(0, 2, 0, 0), now - TimeSpan(0, 1, 0, 0)};
    EXPECT_FALSE(manager().IsRunning(kChest));
    // Asking is not a pure read: finding the timer ended also erases it from the store, after
    // which its end time reads as a default date.
    EXPECT_EQ(timers_->timers.count(kChest.Key()), 0u);
    EXPECT_EQ(manager().GetEndTime(kChest), DateTime());
    EXPECT_FALSE(manager().IsRunning(kEnergy));

    manager().AddTimerSecond(kChest, 60);
    manager().RemoveTimer(kChest);
    EXPECT_FALSE(manager().IsRunning(kChest));
}

TEST_F(TimerManagerTest, AddsAndRemovesAreQueuedUntilTheTick) {
    manager().AddTimerSecond(kChest, 600);
    std::vector<std::string> log;
    std::int32_t ghost =
        manager().AddListener(kChest, TimerEventType::TimerRunning,
                              [&](const DateTime&, const DateTime&) { log.push_back("ghost"); });
    // The add and the removal are both still queued here, so the callback must never run.
    manager().RemoveListener(kChest, ghost);  // removed in the interval it was added in

    // A listener that, from inside its callback, adds another and removes itself.
    std::int32_t self = 0;
    // The id is assigned when AddListener returns, before any tick can run the callback, so the
    // callback reads a valid id through its reference.
    self = manager().AddListener(kChest, TimerEventType::TimerRunning, [&](const DateTime&, const DateTime&) {
        log.push_back("self");
        manager().AddListener(kChest, TimerEventType::TimerAdded,
                              [&](const DateTime&, const DateTime&) { log.push_back("added"); });
        manager().RemoveListener(kChest, self);
    });
    // Added-listeners are called inside this call, so an empty log right after it shows that none
    // is active. With 601 seconds in all, the timer also runs through the whole test.
    manager().AddTimerSecond(kChest, 1);  // nothing is active yet
    EXPECT_TRUE(log.empty());

    NextTick();  // activates "self"
    NextTick();  // "self" runs once, queues "added" and its own removal
    NextTick();
    NextTick();
    // Several ticks passed with the timer running, so a single entry proves that the removal from
    // inside the callback took effect.
    EXPECT_EQ(log, std::vector<std::string>{"self"});
    manager().AddTimerSecond(kChest, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "added"}));
}

TEST_F(TimerManagerTest, FailingCallbackIsLoggedAndTheTicksGoOn) {
    manager().AddListener(kChest, TimerEventType::TimerRunning, [](const DateTime&, const DateTime&) {
        throw std::runtime_error("listener broke");
    });
    auto ended = Listen(kChest, TimerEventType::TimerEnd);
    // If this call were obeyed, a second loop would start and the timers would move to another
    // store.
    manager().Initialize(std::make_shared<MemoryTimers>());  // ignored: one loop only
    auto frames = std::make_shared<std::vector<int>>();
    manager().AddListener(kChest, TimerEventType::TimerRunning, [frames](const DateTime&, const DateTime&) {
        frames->push_back(engine::Time::frameCount());
    });
    NextTick();
    manager().AddTimerSecond(kChest, 2);
    pump_.Seconds(4);
    // One loop: never two running calls in one frame.
    ASSERT_GE(frames->size(), 3u);
    // The frame numbers must strictly rise; a second loop would call twice in one frame and give
    // two equal numbers.
    for (std::size_t i = 1; i < frames->size(); ++i) EXPECT_LT((*frames)[i - 1], (*frames)[i]);
    EXPECT_EQ(ended->size(), 1u);
    EXPECT_TRUE(console_->Contains("TimerManager callback failed >> listener broke"));
}

TEST_F(TimerManagerTest, FailingAddedListenerStillSavesAndTellsTheOthers) {
    manager().AddListener(kChest, TimerEventType::TimerAdded,
                          [](const DateTime&, const DateTime&) { throw std::runtime_error("added broke"); });
    auto added = Listen(kChest, TimerEventType::TimerAdded);
    // Unlike a failure in a tick, this one reaches the caller, but only after the timer is saved
    // and the listener registered later has been told.
    EXPECT_THROW(manager().AddTimerSecond(kChest, 60), std::runtime_error);
    EXPECT_EQ(added->size(), 1u);
    EXPECT_EQ(timers_->timers.count(kChest.Key()), 1u);
}

TEST(TimerManagerSetupTest, OperationsBeforeInitializeThrow) {
    time_testing::TempAssets unused;
    // This test runs without the fixture, so it resets the singleton itself, both to start
    // uninitialized and to leave no listener behind.
    TimerManager::ResetForTests();
    TimerManager& manager = TimerManager::Instance();
    EXPECT_THROW(manager.IsRunning(kChest), TivraModule::InvalidOperationException);
    // The refused null source leaves the manager uninitialized, as the next check shows.
    EXPECT_THROW(manager.Initialize(nullptr), TivraModule::ArgumentNullException);
    EXPECT_FALSE(manager.IsInitialized());
    // Listeners may be registered before Initialize, even with an empty callback; ids start at 1
    // after a reset.
    EXPECT_EQ(manager.AddListener(kChest, TimerEventType::TimerEnd, nullptr), 1);
    TimerManager::ResetForTests();
}

}  // namespace
