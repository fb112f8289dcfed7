// The event road: masks and the sender set, name and key reduction, the consent gate, events
// raised off the main thread, the session end, send-loop settings and the slow-call warning.
#include <gtest/gtest.h>

#include <thread>

#include "tests/analytics/HubFixture.h"

namespace analytics_test {
namespace {

using Analytics::AnalyticsHelper;
using Analytics::AnalyticsValue;
using Analytics::ParamArray;
using Analytics::StringDict;
using engine::LogType;
using TivraModule::TivraConstants;
using Strings = std::vector<std::string>;

class AnalyticsHubTest : public HubTest {};

TEST_F(AnalyticsHubTest, AMaskSelectsItsSendersInTheOrderTheyWereAdded) {
    AddGameSenders();
    struct Case {
        ANALYTICS_TYPE mask;
        Strings expected;
    };
    // Expected lists follow the order of adding, not the order of the flags in the mask: FIREBASE
    // | APPSFLYER still gives APPSFLYER first. DefaultMask leaves APPSFLYER out.
    const Case cases[] = {
        {ANALYTICS_TYPE::NONE, {}},
        {ANALYTICS_TYPE::ALL, {"APPSFLYER:e", "STRELL:e", "FIREBASE:e"}},
        {AnalyticsHelper::DefaultMask, {"STRELL:e", "FIREBASE:e"}},
        {ANALYTICS_TYPE::APPSFLYER, {"APPSFLYER:e"}},
        {ANALYTICS_TYPE::FIREBASE | ANALYTICS_TYPE::APPSFLYER, {"APPSFLYER:e", "FIREBASE:e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Analytics::AnalyticsTypeName(c.mask));
        journal_->clear();
        console_->Clear();
        // The answer is true even for NONE, where no sender gets the event, so true does not mean
        // that something was delivered.
        EXPECT_TRUE(AnalyticsHelper::LogEvent("e", c.mask, ParamArray{1}));
        EXPECT_EQ(SentOrder(), c.expected);
        EXPECT_EQ(LinesWith("AnalyticsManager.LogEvent: START e, " + Analytics::AnalyticsTypeName(c.mask)),
                  1u);
        for (const Sent& s : *journal_)
            EXPECT_EQ(s.mask, c.mask) << "the caller's mask, not the sender's flag";
    }
}

TEST_F(AnalyticsHubTest, TheSenderSetHoldsOneSenderPerFlagAndRefillsTheLastFreedPlace) {
    auto make = [&](ANALYTICS_TYPE t) { return std::make_shared<RecordingSender>(t, journal_); };
    // Reads the live set as type names, so each step can compare the whole order and not just the
    // count.
    auto order = [] {
        Strings out;
        for (const auto& s : Analytics::AnalyticsSenders::Senders())
            out.push_back(Analytics::AnalyticsTypeName(s->AnalyticsType()));
        return out;
    };
    EXPECT_FALSE(AnalyticsHelper::AddSender(nullptr));
    AddGameSenders();
    auto second = make(ANALYTICS_TYPE::STRELL);
    EXPECT_FALSE(AnalyticsHelper::AddSender(second)) << "a second sender of a flag";
    EXPECT_EQ(AnalyticsHelper::SenderCount(), 3);
    AnalyticsHelper::LogEvent("e", ANALYTICS_TYPE::STRELL, ParamArray{});
    EXPECT_EQ(strell_->sendCalls, 1) << "the first stays registered";
    EXPECT_EQ(second->sendCalls, 0);

    struct Step {
        const char* what;
        bool remove;
        ANALYTICS_TYPE type;
        bool answer;
        Strings order;
    };
    // The steps build on one another. With places 0, 1 and 2, removing STRELL frees 1 and adding
    // it again fills 1. Freeing APPSFLYER (0) and then FIREBASE (2) leaves STRELL at 1; the next
    // sender takes 2, the one after takes 0, which gives FIREBASE, STRELL, APPSFLYER.
    const Step steps[] = {
        {"remove by another object of the flag",
         true,
         ANALYTICS_TYPE::STRELL,
         true,
         {"APPSFLYER", "FIREBASE"}},
        {"removing it again", true, ANALYTICS_TYPE::STRELL, false, {"APPSFLYER", "FIREBASE"}},
        {"added after a removal takes its place",
         false,
         ANALYTICS_TYPE::STRELL,
         true,
         {"APPSFLYER", "STRELL", "FIREBASE"}},
        {"free the first", true, ANALYTICS_TYPE::APPSFLYER, true, {"STRELL", "FIREBASE"}},
        {"free the last", true, ANALYTICS_TYPE::FIREBASE, true, {"STRELL"}},
        {"the place freed last is filled first",
         false,
         ANALYTICS_TYPE::APPSFLYER,
         true,
         {"STRELL", "APPSFLYER"}},
        {"then the one before", false, ANALYTICS_TYPE::FIREBASE, true, {"FIREBASE", "STRELL", "APPSFLYER"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A new object for each step means that a removal can succeed only by matching the flag,
        // never by matching the registered pointer.
        auto object = make(s.type);
        EXPECT_EQ(s.remove ? AnalyticsHelper::RemoveSender(object.get()) : AnalyticsHelper::AddSender(object),
                  s.answer);
        EXPECT_EQ(order(), s.order);
        // Freed places are not counted: the number is that of the senders still present.
        EXPECT_EQ(AnalyticsHelper::SenderCount(), static_cast<std::int32_t>(s.order.size()));
    }
}

TEST_F(AnalyticsHubTest, NamesAreReducedPerUtf16UnitWithAWarningAndAnAssertionError) {
    strell_ = AddSender(ANALYTICS_TYPE::STRELL);
    struct Case {
        std::string name;
        std::string sent;
        std::size_t warnings, errors;
    };
    // Messages are counted per name, not per replaced character: "Level Clear!" has two
    // replacements but one warning and one error. The two UTF-8 bytes of the accented letter give
    // one underscore, the four bytes of the emoji give two. The emoji literal is split because a
    // following b would be read as another hex digit of the escape.
    const Case cases[] = {
        {"Level Clear!", "Level_Clear_", 1, 1},
        {"level_clear_1", "level_clear_1", 0, 0},
        {"caf\xc3\xa9", "caf_", 1, 1},  // one unit
        {"a\xf0\x9f\x98\x80"
         "b",
         "a__b", 1, 1},  // a surrogate pair: two units
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal_->clear();
        console_->Clear();
        EXPECT_TRUE(AnalyticsHelper::LogEvent(c.name, ANALYTICS_TYPE::STRELL, ParamArray{}));
        // An unsuitable name is changed and reported, but the event is still sent exactly once; an
        // empty name goes through unchanged and without messages.
        ASSERT_EQ(journal_->size(), 1u);
        EXPECT_EQ(journal_->at(0).name, c.sent);
        EXPECT_EQ(console_->Count(LogType::Warning), c.warnings);
        EXPECT_EQ(console_->Count(LogType::Error), c.errors);
        EXPECT_EQ(LinesWith("key(" + c.name + ") should be alphanumeric or underscore"), c.warnings);
        EXPECT_EQ(LinesWith("eventName must contain only alphanumeric or underscore, eventName : " + c.name),
                  c.errors);
    }
}

TEST_F(AnalyticsHubTest, KeysAreReducedInPlaceOnTheCallersObjectAndACollisionLosesTheValue) {
    strell_ = AddSender(ANALYTICS_TYPE::STRELL);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Pairs given;
        Pairs reduced;
        std::size_t errors;
    };
    // In the second case "item id" reduces to "item_id", which is already a key. Its value x is
    // lost, the entry holding y stays, one error is logged and the pass stops, so "b c" keeps its
    // space.
    const Case cases[] = {
        {"positions kept",
         {{"a", "1"}, {"item id", "2"}, {"z!", "3"}},
         {{"a", "1"}, {"item_id", "2"}, {"z_", "3"}},
         0},
        {"a collision ends the pass",
         {{"item id", "x"}, {"item_id", "y"}, {"b c", "z"}},
         {{"item_id", "y"}, {"b c", "z"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal_->clear();
        console_->Clear();
        EventParameters caller;
        for (const auto& [k, v] : c.given) caller.Add(k, v);
        // The object is changed by the call itself, so a caller that reuses its parameters
        // afterwards sees the reduced keys.
        EXPECT_TRUE(AnalyticsHelper::LogEvent("e", ANALYTICS_TYPE::STRELL, caller));
        EXPECT_EQ(Named(caller), c.reduced) << "the caller's own object";
        ASSERT_EQ(journal_->size(), 1u);
        // A collision does not hold the event back: it is sent with the keys as far as they were
        // reduced.
        EXPECT_EQ(journal_->at(0).params, c.reduced);
        EXPECT_EQ(console_->Count(LogType::Error), c.errors);
        EXPECT_EQ(console_->Count(LogType::Warning), 0u) << "keys are reduced without a warning";
    }
}

TEST_F(AnalyticsHubTest, WithoutAgreedTermsInAConsentCountryEventsAreDroppedAndPropertiesKeptUnheard) {
    AddGameSenders();
    struct Case {
        const char* country;
        bool agreed;
        bool passes;
    };
    const Case cases[] = {
        {"DE", false, false}, {"DE", true, true}, {"US", false, true}, {"BR", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + (c.agreed ? " agreed" : " not agreed"));
        device_->country = c.country;
        // The country is set before this reset and the terms after it, so each case runs with its
        // own pair and not with that of the case before.
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::Platform::SetTOSAgreed(c.agreed);
        journal_->clear();
        strell_->properties.clear();
        EventParameters parameters;
        parameters.Add("k", "v");
        StringDict texts;
        texts.Set("k", "v");
        // One call for each way of passing values, since each must go through the consent gate: a
        // pointer, a ParamArray, a StringDict, a list of strings and loose arguments.
        const bool answers[] = {
            AnalyticsHelper::LogEvent("a", ANALYTICS_TYPE::ALL, &parameters),
            AnalyticsHelper::LogEvent("b", ANALYTICS_TYPE::ALL, ParamArray{1, "x"}),
            AnalyticsHelper::LogEvent("c", ANALYTICS_TYPE::ALL, texts),
            AnalyticsHelper::LogEvent("d", Strings{"x"}),
            AnalyticsHelper::LogEvent("e", "x", 2, 0.5f),
        };
        for (bool answer : answers) EXPECT_EQ(answer, c.passes);
        // The first three calls use ALL and reach three senders each; the last two give no mask
        // and reach the two senders of the default one, so 3+3+3+2+2 = 13 entries, or none when
        // the gate is closed.
        EXPECT_EQ(journal_->size(), c.passes ? 3u + 3u + 3u + 2u + 2u : 0u);

        EXPECT_EQ(AnalyticsHelper::SetUserProperty("vid", "abc"),
                  c.passes ? TivraConstants::Success : TivraConstants::Fail);
        // Fail therefore does not mean that nothing changed: the value is stored even though no
        // sender hears of it.
        EXPECT_EQ(AnalyticsHelper::GetUserProperty("vid"), std::optional<std::string>("abc"))
            << "stored either way";
        EXPECT_EQ(strell_->properties.size(), c.passes ? 1u : 0u);
    }
    // Two of the four cases are refused, DE and BR without agreed terms, so at least two such
    // lines must have been written.
    EXPECT_GE(LinesWith("EU/US users who don't consent can not use SetUserProperty"), 2u);
}

TEST_F(AnalyticsHubTest, UserPropertiesAreStoredUnderTheReducedKeyAndHeardInSetOrder) {
    AddGameSenders();
    EXPECT_EQ(AnalyticsHelper::SetUserProperty("install version", "1.5"), TivraConstants::Success);
    EXPECT_EQ(
        LinesWith("UserProperty Key must contain only alphanumeric or underscore, key : install version"),
        1u);
    // Writing reduces the key but reading does not, so a value set under "install version" is
    // found only under "install_version".
    EXPECT_EQ(AnalyticsHelper::GetUserProperty("install_version"), std::optional<std::string>("1.5"));
    EXPECT_EQ(AnalyticsHelper::GetUserProperty("install version"), std::nullopt) << "read by the exact key";
    AnalyticsHelper::SetUserProperty("install_version", "1.6");
    EXPECT_EQ(AnalyticsHelper::GetUserProperty("install_version"), std::optional<std::string>("1.6"));
    // The store keeps just the latest value, while listeners hear each set, so both 1.5 and 1.6
    // appear here.
    const std::vector<std::pair<std::string, std::string>> heard = {{"install_version", "1.5"},
                                                                    {"install_version", "1.6"}};
    EXPECT_EQ(appsflyer_->properties, heard);
    EXPECT_EQ(firebase_->properties, heard);

    EXPECT_EQ(AnalyticsHelper::SetLogInterval(250), TivraConstants::Success);
    EXPECT_EQ(AnalyticsHelper::SetLogCountAtOnce(-3), TivraConstants::Success);
    EXPECT_EQ(strell_->interval, 250);
    EXPECT_EQ(strell_->countAtOnce, -3) << "passed unchecked";
}

// Events raised on a worker thread, then the application's pause, quit and resume.
class OffMainThreadTest : public AnalyticsHubTest {
  protected:
    void SetUp() override {
        AnalyticsHubTest::SetUp();
        // The pauses, resumes and quits delivered in these tests reach the hub through this
        // binding, which is why it is made before any event is raised.
        AnalyticsHelper::BindEvents();
        strell_ = AddSender(ANALYTICS_TYPE::STRELL);
    }
    // The range is half-open: LogOnWorker(1, 4) raises e1, e2 and e3.
    void LogOnWorker(int from, int to) {
        std::thread worker([&] {
            for (int i = from; i < to; ++i)
                AnalyticsHelper::LogEvent("e" + std::to_string(i), ANALYTICS_TYPE::STRELL, ParamArray{i});
        });
        // Joining before returning means that every event has been raised when the test looks, and
        // that the journal and queue can be read without a race with the worker.
        worker.join();
    }
    Strings Names() const {
        Strings out;
        for (const Sent& s : *journal_) out.push_back(s.name);
        return out;
    }
};

TEST_F(OffMainThreadTest, WaitingEventsAreSentAtTheNextResumeInOrderAndNeverAtPauseOrQuit) {
    LogOnWorker(1, 4);
    EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), 3u);
    struct Step {
        const char* what;
        void (*deliver)();
        Strings sent;
    };
    // The journal is not cleared between steps, so each list holds everything sent so far. Quit
    // and focus add nothing to "session", the first resume adds the three waiting events, and the
    // second finds the queue empty.
    const Step steps[] = {
        // The pause sends only the hub's own session event, raised on the main thread.
        {"pause", [] { TivraPlatform::ApplicationEventHelper::DeliverPause(true); }, {"session"}},
        {"quit", [] { TivraPlatform::ApplicationEventHelper::DeliverQuit(); }, {"session"}},
        {"focus", [] { TivraPlatform::ApplicationEventHelper::DeliverFocus(true); }, {"session"}},
        {"resume",
         [] { TivraPlatform::ApplicationEventHelper::DeliverPause(false); },
         {"session", "e1", "e2", "e3"}},
        {"resume again",
         [] { TivraPlatform::ApplicationEventHelper::DeliverPause(false); },
         {"session", "e1", "e2", "e3"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.deliver();
        EXPECT_EQ(Names(), s.sent);
    }
    ASSERT_EQ(journal_->size(), 4u);
    // Index 1 is e1, as the session event comes first. Its single unnamed value 1 arrives under
    // the generated key v1.
    EXPECT_EQ(journal_->at(1).params, (std::vector<std::pair<std::string, std::string>>{{"v1", "1"}}))
        << "built on the worker, as the sender names them";
    EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), 0u);
}

TEST_F(OffMainThreadTest, PastTheBoundTheOldestAreDroppedAndTheNextDrainSaysHowMany) {
    // Raises e0 to e1002, three more than the 1000 that are kept, so e0, e1 and e2 are lost and e3
    // becomes the oldest.
    LogOnWorker(0, 1003);
    EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), 1000u);
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    ASSERT_EQ(journal_->size(), 1000u);
    EXPECT_EQ(journal_->front().name, "e3");
    EXPECT_EQ(journal_->back().name, "e1002");
    EXPECT_EQ(Lines(LogType::Warning, "3 waiting events were dropped"), 1u);
    // The count of losses starts again once reported, so this resume adds no second warning and
    // the total stays at one.
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(Lines(LogType::Warning, "waiting events were dropped"), 1u) << "once per loss";
}

TEST_F(OffMainThreadTest, AFailingSendEndsThePassAndLeavesTheRestForTheNextResume) {
    LogOnWorker(1, 5);
    // The second send is that of e2. Since an event leaves the queue before it is sent, e2 is
    // lost, not retried; e3 and e4 remain, hence two waiting, and go out at the following resume.
    strell_->failOnCall = 2;
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(Names(), (Strings{"e1"}));
    EXPECT_EQ(Lines(LogType::Error, "sender down"), 1u);
    EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), 2u);
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(Names(), (Strings{"e1", "e3", "e4"})) << "the failed one was taken";
}

TEST_F(OffMainThreadTest, InAConsentCountryAWorkersEventGoesByTheTermsTheMainThreadLastRead) {
    device_->country = "DE";
    TivraPlatform::NativeInterface::ResetForTests();
    struct Case {
        bool agreed;
        std::size_t waiting;
    };
    // Agreement is given, withdrawn and given again, so a worker that stuck to the first answer
    // would fail the second case and one stuck on a refusal the third.
    for (const Case& c : {Case{true, 1}, Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.agreed);
        TivraPlatform::Platform::SetTOSAgreed(c.agreed);
        // No sender matches NONE, so this event delivers nothing; it is raised to make the main
        // thread read the current terms, which the worker's event is then judged by.
        AnalyticsHelper::LogEvent("main", ANALYTICS_TYPE::NONE, ParamArray{});
        console_->Clear();
        LogOnWorker(0, 1);
        EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), c.waiting);
        EXPECT_EQ(LinesWith("called off the main thread"), 0u) << "the worker never reads the store";
        // Empties the queue, so that the next case counts only its own event.
        TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    }
}

TEST_F(OffMainThreadTest, BeforeTheMainThreadIsKnownEveryEventWaits) {
    // Forgets which thread is the main one. Even an event raised on the test's own thread is then
    // queued: the answer is true, yet the journal stays empty.
    TivraModule::TivraLogger::ResetForTests();
    TivraModule::TivraLogger::SetEnableLocalLog(true);
    EXPECT_TRUE(AnalyticsHelper::LogEvent("early", ANALYTICS_TYPE::STRELL, ParamArray{}));
    EXPECT_TRUE(journal_->empty());
    EXPECT_EQ(AnalyticsHelper::WaitingEventCount(), 1u);
}

TEST_F(AnalyticsHubTest, TheSessionClosesAtAPauseOrAtAQuitWithoutOne) {
    struct Case {
        const char* what;
        Strings steps;
        int sessions;
    };
    // A pause closes the session, so a quit straight after it has nothing left to close and the
    // count stays 1. A resume opens a new session, which the next pause or quit closes, making 2.
    const Case cases[] = {
        {"pause then quit", {"pause", "quit"}, 1},
        {"quit alone", {"quit"}, 1},
        {"pause, resume, quit", {"pause", "resume", "quit"}, 2},
        {"two pauses", {"pause", "resume", "pause"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears listeners and bindings of the previous case. The listener below captures a
        // counter local to the loop body, so one left over would write to a variable that no
        // longer exists.
        AnalyticsHelper::ResetForTests();
        TivraPlatform::ApplicationEventHelper::ResetForTests();
        AnalyticsHelper::BindEvents();
        int sessions = 0;
        AnalyticsHelper::OnSessionEnded().Add([&] { ++sessions; });
        for (const std::string& step : c.steps) {
            // Each step other than "quit" is a pause delivery: "pause" passes true and "resume"
            // passes false.
            if (step == "quit")
                TivraPlatform::ApplicationEventHelper::DeliverQuit();
            else
                TivraPlatform::ApplicationEventHelper::DeliverPause(step == "pause");
        }
        EXPECT_EQ(sessions, c.sessions);
    }
}

// A listener that takes its time, on a clock read live (no main thread recorded).
class SlowListener final : public RecordingSender {
  public:
    SlowListener(engine::FakeClock& clock, double seconds, std::shared_ptr<std::vector<Sent>> journal)
        : RecordingSender(ANALYTICS_TYPE::STRELL, std::move(journal)), clock_(clock), seconds_(seconds) {}
    // Moves the fake clock while the hub is inside the call, so the operation appears slow without
    // any real waiting. The base method is not called, so the property is not recorded.
    void OnSetUserProperty(const std::string&, const std::string&) override { clock_.Advance(seconds_); }

  private:
    // Held by reference and not owned: the clock must outlive the listener, and has to be the one
    // the hub measures with.
    engine::FakeClock& clock_;
    double seconds_;
};

TEST_F(AnalyticsHubTest, AnOperationPastTenSecondsOfUnscaledTimeWritesTheSlowCallWarning) {
    TivraModule::TivraLogger::ResetForTests();
    // Switched on after the reset, so the reset cannot undo it; the warnings looked for below are
    // log lines.
    TivraModule::TivraLogger::SetEnableLocalLog(true);
    struct Case {
        double seconds;
        std::size_t warnings;
    };
    // The limit itself is still allowed: exactly 10.0 seconds gives no warning and 10.01 gives
    // one. The short last case shows that nothing carries over from the slow one.
    const Case cases[] = {{10.0, 0}, {10.01, 1}, {0.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        TivraModule::TivraTime::ResetForTests();  // the stopwatch from zero
        // The set takes one sender per flag, so without this the new listener would be refused and
        // the one from the previous case would go on advancing the clock by its own seconds.
        Analytics::AnalyticsSenders::ResetForTests();
        Analytics::AnalyticsSenders::AddSender(std::make_shared<SlowListener>(clock_, c.seconds, journal_));
        console_->Clear();
        AnalyticsHelper::SetUserProperty("k", "v");
        EXPECT_EQ(Lines(LogType::Warning, "[Profiler] SetUserProperty took "), c.warnings);
        if (c.warnings > 0) {
            EXPECT_EQ(Lines(LogType::Warning, "[Profiler] SetUserProperty took 10.01s (exceeded 10s)"), 1u);
        }
    }
}

}  // namespace
}  // namespace analytics_test
