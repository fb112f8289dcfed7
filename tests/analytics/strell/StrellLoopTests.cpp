// The in-house send loop against the local back-end: its gates, its timing, expiry, the
// back-end's faults and the store's bound.
#include "analytics/strell/MemoryDataBase.h"
#include "tests/analytics/strell/StrellFixture.h"

namespace strell_test {
namespace {

using TivraBackend::Fault;
using TivraBackend::FaultKind;

// Builds a fixed profile and a sender before a test starts, and leaves the three gates of the loop
// to the test: StartPlatformContext, the clock's report and SetReachable. Time moves through
// pump_, so a check between two pump calls sees exactly the cycles pumped so far.
class StrellLoopTest : public StrellTest {
  protected:
    void SetUp() override {
        StrellTest::SetUp();
        FixProfile();
        MakeSender();
    }
    // Names run from zero behind the prefix: SendEvents(3) stores e0, e1 and e2. The order checks
    // compare against these names.
    void SendEvents(int count, const std::string& prefix = "e") {
        for (int i = 0; i < count; ++i) Send(prefix + std::to_string(i));
    }
    // Events in the order their requests started.
    std::vector<std::string> SentEvents() const {
        // Requests of one batch run side by side and may reach the back-end in another order. The
        // tests therefore wait on the count of LogTargets and read the order from the started URLs
        // here.
        std::vector<std::string> out;
        for (const auto& url : StartedUrls()) out.push_back(Value(Pairs(url), "event"));
        return out;
    }
};

TEST_F(StrellLoopTest, NothingIsSentBeforeThePlatformContextExists) {
    MakeClockValid();
    SendEvents(3);
    // A loop already exists at this point, so the zero below comes from its waiting on the
    // platform context and not from a missing loop.
    ASSERT_TRUE(sender_->dispatcher());
    pump_.Seconds(3);
    EXPECT_EQ(Started(), 0u);
    StartPlatformContext();
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() == 3; }));
    EXPECT_EQ(SentEvents(), (std::vector<std::string>{"e0", "e1", "e2"}));
}

TEST_F(StrellLoopTest, TheLoopMakesTheServerClockAndSendsOnceItIsValid) {
    StartPlatformContext();
    SetReachable(true);
    EXPECT_FALSE(TivraModule::TimeUtility::ServerTime::HasInstance());
    Send("first");
    // No frame is pumped between the two HasInstance checks, so the clock is made inside the Send
    // call that starts the loop.
    EXPECT_TRUE(TivraModule::TimeUtility::ServerTime::HasInstance());
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() == 1; }));
    EXPECT_FALSE(backend_.Requests("/api/time.php").empty()) << "fetched from the back-end";
}

TEST_F(StrellLoopTest, NothingIsSentBeforeTheClockReportsValid) {
    Fault down;
    down.path = "/api/time.php";
    // The time request fails for the whole test, so the clock cannot turn valid by itself while
    // the loop waits.
    down.times = Fault::Always;
    backend_.AddFault(down);
    StartPlatformContext();
    SetReachable(true);
    SendEvents(2);
    pump_.Seconds(8);
    EXPECT_NE(TivraModule::TimeUtility::ServerTime::Instance().State(), State::Valid);
    EXPECT_EQ(Started(), 0u);
    // The state is handed straight to the data builder. The fault on the time path still stands,
    // so the sends at the end follow from the reported Valid alone: the loop's gate listens to
    // what the builder was told.
    sender_->dataBuilder()->OnTimeStateChanged(static_cast<std::int32_t>(State::Receiving));
    pump_.Seconds(2);
    EXPECT_EQ(Started(), 0u) << "Receiving is no valid clock";
    sender_->dataBuilder()->OnTimeStateChanged(static_cast<std::int32_t>(State::Valid));
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() == 2; }));
}

TEST_F(StrellLoopTest, WithoutNetworkRecordsWaitAndTheFirstReachableEventSendsTheBacklogOldestFirst) {
    StartPlatformContext();
    MakeClockValid();
    SetReachable(false);
    SendEvents(4);
    EXPECT_FALSE(sender_->dispatcher()) << "no loop without network";
    pump_.Seconds(3);
    EXPECT_EQ(sender_->StoredCount(), 4u);
    SetReachable(true);
    // This Send finds the network and starts the loop. Its own record joins the store behind e0 to
    // e3, so it leaves last.
    Send("last");
    EXPECT_EQ(LinesWith("AnalyticsStrellSender.QueueLog::dispatcher initialized - start to dispatching"), 1u);
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() == 5; }));
    EXPECT_EQ(SentEvents(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "last"}));

    // A loop that finds the network gone sends nothing and its records pile up.
    SetReachable(false);
    SendEvents(3, "off");
    pump_.Seconds(3);
    EXPECT_EQ(LogTargets().size(), 5u);
    // The five records sent earlier have left the store, so the three counted here are off0 to
    // off2.
    EXPECT_EQ(sender_->StoredCount(), 3u);
}

TEST_F(StrellLoopTest, TheWaitIsTheIntervalAndAThirdOfItPastOneHundredRecords) {
    StartPlatformContext();
    MakeClockValid();
    struct Case {
        int records;
        double quiet, sent;  // game seconds with nothing started, and by which the batch started
    };
    // The two cases sit on either side of the threshold. With 100 records the batch starts after
    // the full interval of about 1 s; with 101 it starts after a third, about 0.333 s, which lies
    // between 0.32 and 0.35.
    for (const Case& c : {Case{100, 0.98, 1.02}, Case{101, 0.32, 0.35}}) {
        SCOPED_TRACE(c.records);
        // The second case again expects Started() to be 0 and then 10, so sender and console are
        // both made anew for each case.
        sender_.reset();
        console_ = std::make_unique<testing_support::CapturingConsole>();
        MakeSender();
        // A new builder learns the clock from its next report on.
        sender_->dataBuilder()->OnTimeStateChanged(static_cast<std::int32_t>(State::Valid));
        SetReachable(false);
        // Without network these records are stored and no loop starts. The one sent after them
        // brings the store to exactly c.records at the moment the loop first chooses its wait.
        SendEvents(c.records - 1);
        SetReachable(true);
        Send("last");  // the loop starts here
        // Steps of 0.01 s are needed to hit the narrow window of the second case, which is only
        // 0.03 s wide.
        pump_.Seconds(c.quiet, 0.01);
        EXPECT_EQ(Started(), 0u);
        pump_.Seconds(c.sent - c.quiet, 0.01);
        EXPECT_EQ(Started(), 10u) << "one batch of ten";
        EXPECT_EQ(sender_->StoredCount(), static_cast<std::size_t>(c.records - 10));
        ASSERT_TRUE(Settle());
    }
}

// With 25 stored events and "last" there are 26 records. Two frames send ten each, which leaves
// the 6 checked at the end: a count of zero or below pauses sending and drops nothing.
TEST_F(StrellLoopTest, IntervalZeroCyclesEveryFrameAndACountOfZeroSendsNothing) {
    StartPlatformContext();
    MakeClockValid();
    sender_->SetInterval(0);
    SetReachable(false);
    SendEvents(25);
    SetReachable(true);
    Send("last");
    pump_.Frame();
    EXPECT_EQ(Started(), 10u);
    pump_.Frame();
    EXPECT_EQ(Started(), 20u);
    sender_->SetRequestCountAtOnce(0);
    pump_.Frames(5);
    EXPECT_EQ(Started(), 20u);
    sender_->SetRequestCountAtOnce(-3);
    pump_.Frames(5);
    EXPECT_EQ(Started(), 20u);
    EXPECT_EQ(sender_->StoredCount(), 6u);
    ASSERT_TRUE(Settle());
}

// "older" is stamped one second before "exactly". After 72 more hours their ages are 72 h 1 s and
// 72 h, so one record is deleted and the limit itself still counts as fresh.
TEST_F(StrellLoopTest, ExpiryAtLoopStartKeepsARecordExactlyThreeDaysOld) {
    StartPlatformContext();
    MakeClockValid();
    SetReachable(false);
    Send("older");
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() + std::chrono::seconds(1));
    Send("exactly");
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() + std::chrono::hours(72));
    SetReachable(true);
    Send("new");  // the loop starts and expires at once
    // No frame has run since Send, so expiry is complete before that call returns. The two records
    // left are "exactly" and "new".
    EXPECT_EQ(sender_->StoredCount(), 2u);
    EXPECT_EQ(LinesWith("AnalyticsStrellSender.ClearExpiredData:: Deleted Log Count 1"), 1u);

    // Expiry runs only at the start: later records outlive three days unsent.
    SetReachable(false);
    Send("late");
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() + std::chrono::hours(24 * 10));
    pump_.Seconds(2);
    EXPECT_EQ(sender_->StoredCount(), 3u);
    // No Send follows. The loop started earlier is still running and picks up the returned network
    // by itself.
    SetReachable(true);
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() == 3; }));
    EXPECT_EQ(SentEvents(), (std::vector<std::string>{"exactly", "new", "late"}));
    EXPECT_EQ(LinesWith("Deleted Log Count"), 1u);
}

TEST_F(StrellLoopTest, AFaultOfTheBackEndLosesThatBatchAndTheNextCycleGoesOn) {
    struct Case {
        const char* name;
        FaultKind kind;
        int milliseconds;
    };
    StartPlatformContext();
    MakeClockValid();
    // One record per cycle puts "faulted" and "next" into different cycles, so the fault meets the
    // first and the second shows that the loop survived it.
    sender_->SetRequestCountAtOnce(1);
    // Started() keeps counting across the cases, so the expected total grows by two each time and
    // reaches 12 after the six cases.
    std::size_t sent = 0;
    for (const Case& c : {Case{"status 500", FaultKind::Status, 0}, Case{"stall", FaultKind::Stall, 0},
                          Case{"delay past 3 s", FaultKind::Delay, 3500}, Case{"drip", FaultKind::Drip, 400},
                          Case{"cut", FaultKind::Cut, 0}, Case{"reset", FaultKind::Reset, 0}}) {
        SCOPED_TRACE(c.name);
        Fault fault;
        fault.method = "GET";
        fault.path = "/log/";
        fault.kind = c.kind;
        fault.milliseconds = c.milliseconds;
        backend_.AddFault(fault);
        Send(std::string("faulted"));
        Send(std::string("next"));
        // The faulted record is forgotten as its request starts; the next cycle sends the other.
        ASSERT_TRUE(RunUntil([&] { return sender_->StoredCount() == 0; }));
        // An empty store shows only that both requests have started. This second wait lets them
        // end, including the one that is stalled or delayed.
        ASSERT_TRUE(RunUntil([&] { return engine::WebRequests::InFlightCount() == 0; }, 1.0 / 60.0, 15));
        sent += 2;
        EXPECT_EQ(Started(), sent);
        EXPECT_EQ(engine::WebRequests::LiveCount(), 0u) << "every request released";
        std::vector<std::string> events = SentEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "next");
        const auto arrived = LogTargets();
        EXPECT_TRUE(std::any_of(arrived.begin(), arrived.end(), [&](const std::string& t) {
            return t.find("event=next&") != std::string::npos;
        }));
        // Stalled connections and leftover faults must be gone before the next case, which adds a
        // fault of its own for the same path.
        backend_.backend().ReleaseStalled();
        backend_.backend().ClearFaults();
    }
}

TEST_F(StrellLoopTest, TheStoreKeepsTheNewestFiveThousandWithOneWarning) {
    // Seven more than the bound are stored, and with no platform context none can leave by being
    // sent. The oldest seven, e0 to e6, are dropped, which puts e7 at the front.
    SendEvents(static_cast<int>(Analytics::MemoryList<Analytics::LogSchema>::MaxStoredCount) + 7);
    EXPECT_EQ(sender_->StoredCount(), Analytics::MemoryList<Analytics::LogSchema>::MaxStoredCount);
    EXPECT_EQ(LinesWith("the oldest are dropped"), 1u);
    const auto& records = sender_->database()->GetCollection("tallyx")->Query();
    EXPECT_EQ(records.front()->EventName, "e7");
    // Once sending drains the store below the bound, the count lost is told once.
    StartPlatformContext();
    MakeClockValid();
    sender_->SetInterval(0);
    // The store is full again, so this record pushes out e7 and the loss grows from seven to
    // eight. The frame after it sends a batch, which takes the store below the bound and brings
    // the summary line.
    Send("last");
    pump_.Frame();
    EXPECT_EQ(LinesWith("8 records were dropped unsent while the store was full"), 1u);
    ASSERT_TRUE(Settle());
}

}  // namespace
}  // namespace strell_test
