// The counter machinery: saved bookkeeping, the three send rules, bare-key counters, resets,
// the order of what one rise sends, time windows, the registry and the daily-reset timer.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/actionevents/PeriodicTimer.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/core/Platform.h"
#include "tests/analytics/actionevents/ActionEventTestWorld.h"

namespace action_event_testing {
namespace {

using Analytics::ActionEventConfig;
using Analytics::ActionEventManager;
using Analytics::ActionEventType;
using engine::PlayerPrefs;
using TivraModule::TivraConstants;

// The key gets three saved entries: the value, the zero-based position of the last threshold sent,
// and that threshold itself. A raise to 3 with thresholds 2 and 4 passes only the first, which
// leaves value 3, index 0 and send value 2.
TEST_F(ActionEventTest, BookkeepingIsSavedUnderTheKeyAndReadBackOnEveryAccess) {
    auto counter = Register({.key = "AEO_T", .thresholds = {2, 4}});
    // Reading a counter that was never raised gives 0 and must not create entries as a side
    // effect, so the two checks below look for the keys themselves.
    EXPECT_EQ(counter->Value(), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("AEO_T_Value"));
    EXPECT_FALSE(PlayerPrefs::HasKey("AEO_T_SentIndex"));

    int saves = store_->SaveCount();
    ASSERT_EQ(counter->SetValue(3), TivraConstants::Success);
    EXPECT_EQ(PlayerPrefs::GetInt("AEO_T_Value"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("AEO_T_SentIndex"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("AEO_T_SendValue"), 2);
    EXPECT_EQ(store_->SaveCount(), saves + 3) << "the value, the index and the threshold, each saved";

    // Nothing is cached: another writer of the store is seen at once.
    PlayerPrefs::SetInt("AEO_T_Value", 7);
    EXPECT_EQ(counter->Value(), 7);
    // Index 1 points at threshold 4, so the counter must take both thresholds as already sent
    // although it never sent 4 itself.
    PlayerPrefs::SetInt("AEO_T_SentIndex", 1);
    // Drops the event for threshold 2 from the first raise, so the next check sees only what the
    // raise to 9 adds.
    TakeSent();
    counter->SetValue(9);
    EXPECT_EQ(TakeSent(), Strings{}) << "threshold 4 counts as sent";

    saves = store_->SaveCount();
    ASSERT_EQ(counter->Reset(), TivraConstants::Success);
    // The fallback of -5 tells a stored 0 from a missing entry: a reset writes 0, it does not
    // delete the key.
    EXPECT_EQ(PlayerPrefs::GetInt("AEO_T_Value", -5), 0);
    EXPECT_EQ(store_->SaveCount(), saves) << "a reset is not saved by itself";
    // The index outlives the reset. That is why thresholds sent before a reset stay silent
    // afterwards under the rules that consult it.
    EXPECT_EQ(PlayerPrefs::GetInt("AEO_T_SentIndex"), 1);
}

// Interpolation sends the thresholds passed on the way up, fit sends only the highest one reached,
// and with both off the new value must equal a threshold. With 10, 20 and 23, a raise from 0 to 25
// gives three events, one event (23) and none.
TEST_F(ActionEventTest, OneRiseSendsWhatItsRuleAllows) {
    struct Case {
        const char* rule;
        bool interpolation;
        bool fit;
        std::int32_t to;
        Strings sent;
    };
    const std::vector<Case> cases = {
        {"interpolation", true, false, 25, {"T_10=1", "T_20=1", "T_23=1"}},
        {"interpolation and fit: interpolation decides", true, true, 25, {"T_10=1", "T_20=1", "T_23=1"}},
        {"interpolation, below the second", true, false, 19, {"T_10=1"}},
        {"fit", false, true, 25, {"T_23=1"}},
        {"fit, between thresholds", false, true, 22, {"T_20=1"}},
        {"exact, no threshold", false, false, 25, {}},
        {"exact, on a threshold", false, false, 20, {"T_20=1"}},
        {"below every threshold", true, false, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Both resets are needed between cases that share a key. A counter left in the registry
        // would make the next registration a refused duplicate, and a saved index left in the
        // store would mark thresholds as sent before the case starts.
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        auto counter = Register(
            {.key = "T", .interpolation = c.interpolation, .fit = c.fit, .thresholds = {10, 20, 23}});
        TakeSent();
        EXPECT_EQ(counter->SetValue(c.to), TivraConstants::Success);
        EXPECT_EQ(TakeSent(), c.sent);
        // The value is stored even in the cases where no threshold fires, so sending nothing does
        // not mean the raise failed.
        EXPECT_EQ(counter->Value(), c.to);
    }
}

// The counter accepts only a strict rise. SetValue on the counter reports Fail for 5 to 5 and for
// 5 to 2, while AddValue with 0 or -3 has the same lack of effect but answers Success, so callers
// cannot use that result to tell whether the value moved.
TEST_F(ActionEventTest, ARaiseToTheCurrentValueOrBelowFailsAndSendsNothing) {
    auto counter = Register({.key = "T", .onChange = true, .thresholds = {1, 5}});
    ASSERT_EQ(counter->SetValue(5), TivraConstants::Success);
    TakeSent();
    int saves = store_->SaveCount();
    EXPECT_EQ(counter->SetValue(5), TivraConstants::Fail);
    EXPECT_EQ(counter->SetValue(2), TivraConstants::Fail);
    // Adding nothing or a negative amount changes nothing, yet the registry answers Success.
    EXPECT_EQ(ActionEventManager::AddValue("T", 0), TivraConstants::Success);
    EXPECT_EQ(ActionEventManager::AddValue("T", -3), TivraConstants::Success);
    EXPECT_EQ(counter->Value(), 5);
    EXPECT_EQ(TakeSent(), Strings{});
    // An unchanged save count shows that the refused raises and the empty additions return before
    // they write to the store.
    EXPECT_EQ(store_->SaveCount(), saves);

    // A sum past the integer range stays at the largest value instead of wrapping.
    EXPECT_EQ(ActionEventManager::AddValue("T", std::numeric_limits<std::int32_t>::max()),
              TivraConstants::Success);
    // The counter stood at 5, so the plain sum would be 5 past the largest 32-bit value. A wrapped
    // sum would be negative and count as a fall.
    EXPECT_EQ(counter->Value(), std::numeric_limits<std::int32_t>::max());
}

// An index past the end (99, with two thresholds) means everything was sent, so the raise to 2 is
// silent. A negative one (-7) means nothing was sent, so both 1 and 2 go out. Neither may be used
// to read outside the list.
TEST_F(ActionEventTest, ASavedIndexOutsideTheListCountsFromItsEdge) {
    struct Case {
        std::int32_t savedIndex;
        Strings sent;
    };
    for (const Case& c : {Case{99, {}}, Case{-7, {"T_1=1", "T_2=1"}}}) {
        SCOPED_TRACE(c.savedIndex);
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        // Written after DeleteAll, which would otherwise wipe it, and before the raise that reads
        // it.
        PlayerPrefs::SetInt("T_SentIndex", c.savedIndex);
        auto counter = Register({.key = "T", .thresholds = {1, 2}});
        TakeSent();
        counter->SetValue(2);
        EXPECT_EQ(TakeSent(), c.sent);
    }
}

// Without thresholds the event carries the bare key and the number 1, not the counter's value: the
// lifetime counter raised to 1, 2 and 5 sends B=1 three times. The install counter sends only when
// the new value is exactly 1. Since values only rise, one that jumps straight to 3 has missed its
// event until a reset.
TEST_F(ActionEventTest, WithoutThresholdsALifetimeCounterSendsEveryRiseAndAnInstallCounterOnlyAtOne) {
    struct Case {
        ActionEventType type;
        std::vector<std::int32_t> raises;
        Strings sent;
    };
    const std::vector<Case> cases = {
        {ActionEventType::LT, {1, 2, 5}, {"B=1", "B=1", "B=1"}},
        {ActionEventType::INST, {1, 2, 5}, {"B=1"}},
        {ActionEventType::INST, {3}, {}},  // jumped past 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        auto counter = Register({.key = "B", .type = c.type, .interpolation = false, .postfix = false});
        TakeSent();
        for (std::int32_t v : c.raises) counter->SetValue(v);
        EXPECT_EQ(TakeSent(), c.sent);
    }
}

// Raising to 10 and 20 leaves the saved index at 1, and the reset clears only the value.
// Interpolation and fit resume after that index, so the second climb sends just 30. The exact rule
// compares the new value with the list and does not let the index hold it back, so 10 and 20 go
// out again.
TEST_F(ActionEventTest, AfterAResetSentThresholdsStaySentExceptUnderTheExactRule) {
    struct Case {
        const char* rule;
        bool interpolation;
        bool fit;
        Strings afterReset;
    };
    const std::vector<Case> cases = {
        {"interpolation", true, false, {"T_30=1"}},
        {"fit", false, true, {"T_30=1"}},
        {"exact", false, false, {"T_10=1", "T_20=1", "T_30=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        auto counter = Register(
            {.key = "T", .interpolation = c.interpolation, .fit = c.fit, .thresholds = {10, 20, 30}});
        counter->SetValue(10);
        counter->SetValue(20);
        counter->Reset();
        EXPECT_EQ(counter->Value(), 0);
        // Discards the events of the first climb; what remains for the check comes from the climb
        // after the reset.
        TakeSent();
        for (std::int32_t v : {10, 20, 30}) counter->SetValue(v);
        EXPECT_EQ(TakeSent(), c.afterReset);
    }
}

// The listeners note how many events had gone out when they ran, which fixes the order. The change
// listener runs at 0, before anything is sent. The send listener first runs at 2, after T=24 and
// T_10=1, so the change event itself does not trigger it.
TEST_F(ActionEventTest, OneRiseTellsTheListenersThenSendsTheChangeThenEachThreshold) {
    auto counter = Register({.key = "T", .onChange = true, .thresholds = {10, 20, 23}});
    Strings order;
    counter->OnChangeValue.Add([&](const std::string& key, std::int32_t value) {
        order.push_back("change " + key + " " + std::to_string(value) + " after " +
                        std::to_string(Sent().size()));
    });
    // The value handed over is the counter's new value, 24 in all three calls, and not the
    // threshold that was just sent.
    counter->OnSendEvent.Add([&](const std::string& key, std::int32_t value) {
        order.push_back("sent " + key + " " + std::to_string(value) + " after " +
                        std::to_string(Sent().size()));
    });
    std::vector<std::int32_t> resets;
    counter->OnResetValue.Add([&](const std::string&, std::int32_t value) { resets.push_back(value); });

    counter->SetValue(24);
    // Sent leaves the record in place, which the listeners rely on too, because their counts must
    // keep growing during the raise.
    EXPECT_EQ(Sent(), (Strings{"T=24", "T_10=1", "T_20=1", "T_23=1"}));
    EXPECT_EQ(order, (Strings{"change T 24 after 0", "sent T 24 after 2", "sent T 24 after 3",
                              "sent T 24 after 4"}));
    counter->Reset();
    EXPECT_EQ(resets, std::vector<std::int32_t>{0});
    // The four entries are one change and three sends from the raise. Going back to 0 reaches only
    // the reset listeners.
    EXPECT_EQ(order.size(), 4u) << "a reset raises no change";
}

// Through the hub itself: the change event goes to the default backends, thresholds to all.
class MaskSender final : public Analytics::IAnalyticsSender {
  public:
    // The journal is kept by reference so that several senders and a listener can write into one
    // list and their relative order shows. It must outlive every use of the sender.
    MaskSender(Analytics::ANALYTICS_TYPE type, Strings& journal) : type_(type), journal_(journal) {}
    Analytics::ANALYTICS_TYPE Type() const override { return type_; }
    std::int32_t SendLog(const std::string& eventName, const Analytics::EventParameters& parameters,
                         Analytics::ANALYTICS_TYPE mask) override {
        // Records the mask as a number beside the receiving backend, so a line such as "STRELL T
        // [3] v1=20" shows both who got the event and which backends it was addressed to.
        journal_.push_back(Analytics::AnalyticsTypeName(type_) + " " + eventName + " [" +
                           std::to_string(static_cast<int>(mask)) + "] v1=" + parameters.GetString("v1"));
        return TivraConstants::Success;
    }

  private:
    Analytics::ANALYTICS_TYPE type_;
    Strings& journal_;
};

TEST_F(ActionEventTest, ChangeEventsGoToTheDefaultBackendsAndThresholdEventsToAll) {
    using Analytics::ANALYTICS_TYPE;
    // With no port set, events pass through the hub to the senders added below, which is the route
    // under test here.
    Analytics::AnalyticsHelper::SetPort(nullptr);
    TivraPlatform::Platform::SetTOSAgreed(true);
    Strings journal;
    // The order of adding matters: the expected journal lists the backends in this same order for
    // each event.
    for (ANALYTICS_TYPE type : {ANALYTICS_TYPE::APPSFLYER, ANALYTICS_TYPE::STRELL, ANALYTICS_TYPE::FIREBASE})
        Analytics::AnalyticsHelper::AddSender(std::make_shared<MaskSender>(type, journal));
    auto counter = Register({.key = "T", .onChange = true, .thresholds = {10, 20}});
    counter->OnChangeValue.Add([&](const std::string&, std::int32_t) { journal.push_back("listener"); });
    counter->SetValue(20);
    // Mask 3 reaches STRELL and FIREBASE; mask 7 reaches APPSFLYER as well. The change event
    // carries the counter's value, 20, while threshold events carry 1 and name the threshold in
    // the event name. The listener comes first, before any backend is called.
    EXPECT_EQ(journal,
              (Strings{"listener", "STRELL T [3] v1=20", "FIREBASE T [3] v1=20", "APPSFLYER T_10 [7] v1=1",
                       "STRELL T_10 [7] v1=1", "FIREBASE T_10 [7] v1=1", "APPSFLYER T_20 [7] v1=1",
                       "STRELL T_20 [7] v1=1", "FIREBASE T_20 [7] v1=1"}));
    // Undoes the agreement set above, so that it does not carry over into other tests.
    TivraPlatform::Platform::ResetForTests();
}

// D7 and D10 count whole days from midnight of the install date, INST counts 24 hours from the
// install moment. The end itself is outside the window. D7 is open at 2026-01-07 23:59:59 and
// closed one second later; INST is open until 2026-01-02 20:00, when it closes. LT and DAILY are
// still open after 4000 days.
TEST_F(ActionEventTest, WindowsRunFromMidnightOfTheInstallDateOrFromTheInstallMoment) {
    // Installed 2026-01-01 20:00: midnight of the install date is 20 hours earlier.
    struct Case {
        ActionEventType type;
        int days;
        double hours;
        bool open;
    };
    const std::vector<Case> cases = {
        {ActionEventType::D7, 7, 0.0 - 1.0 / 3600, true},
        {ActionEventType::D7, 7, 0.0, false},  // 6 days 4 hours after the install moment
        {ActionEventType::D10, 10, 0.0 - 1.0 / 3600, true},
        {ActionEventType::D10, 10, 0.0, false},
        {ActionEventType::INST, 1, 20.0 - 1.0 / 3600, true},
        {ActionEventType::INST, 1, 20.0, false},
        {ActionEventType::LT, 4000, 0.0, true},
        {ActionEventType::DAILY, 4000, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " day " << c.days << " hour " << c.hours);
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        TivraPlatform::Profile::ResetForTests();
        // The clock stands at the install moment while the install time is set, then jumps to the
        // time of the case, so the counter is registered and raised at the later time.
        SetNow(0, 20.0);
        TivraPlatform::Profile::SetInstallTime(TivraModule::DateTime(2026, 1, 1, 20, 0, 0));
        SetNow(c.days, c.hours);
        // One raise to 1 would give both a change event and a threshold event, so the result shows
        // that a closed window holds back only the threshold.
        auto counter = Register({.key = "W", .type = c.type, .onChange = true, .thresholds = {1}});
        TakeSent();
        EXPECT_EQ(counter->SetValue(1), TivraConstants::Success);
        EXPECT_EQ(counter->Value(), 1) << "saved in any case";
        EXPECT_EQ(TakeSent(), c.open ? (Strings{"W=1", "W_1=1"}) : (Strings{"W=1"}))
            << "a closed window still sends the change";
    }
}

// --- the registry ---

TEST_F(ActionEventTest, AnUnknownKeyIsAnEngineErrorAndAFailure) {
    EXPECT_EQ(ActionEventManager::AddValue("AEO_NONE", 1), TivraConstants::Fail);
    EXPECT_EQ(ActionEventManager::SetValue("AEO_NONE", 1), TivraConstants::Fail);
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_NONE"), nullptr);
    // One error for each of the three calls above: the lookup logs as well, so a caller that
    // probes for a key with GetActionEvent leaves an error in the log.
    EXPECT_EQ(console_.Messages(engine::LogType::Error),
              (Strings(3, "not contains ActionEvent Key : AEO_NONE")));
    EXPECT_TRUE(sandbox_.reporter->Texts().empty()) << "written to the engine's log, not through the logger";
    EXPECT_EQ(Sent(), Strings{});
}

TEST_F(ActionEventTest, ASecondCounterOfAKeyIsRefusedAndTheFirstStays) {
    auto first = Register({.key = "T", .thresholds = {1}});
    // Built by hand, so that the test makes the registering call itself and sees its result.
    auto second = std::make_shared<TestCounter>(TestCounter::Settings{.key = "T"});
    EXPECT_EQ(ActionEventManager::SetActionEvent(second), TivraConstants::Fail);
    EXPECT_EQ(ActionEventManager::SetActionEvent(nullptr), TivraConstants::Fail);
    EXPECT_EQ(ActionEventManager::GetActionEvent("T"), first);
    EXPECT_EQ(ActionEventManager::ActionEvents().size(), 1u);
    EXPECT_TRUE(console_.Contains("An item with the same key has already been added. Key: T"));
    EXPECT_TRUE(console_.Contains("call SetActionEvent !! :: add ActionEvent to allActionEvent (dict) : "));
    // AddValue and SetValue reach it.
    EXPECT_EQ(ActionEventManager::AddValue("T", 2), TivraConstants::Success);
    EXPECT_EQ(ActionEventManager::SetValue("T", 5), TivraConstants::Success);
    // AddValue is relative and SetValue absolute: 0 plus 2 gives 2, then the value is set to 5.
    // The result is read from the first counter, so the refused one did not take over the key.
    EXPECT_EQ(first->Value(), 5);
}

TEST_F(ActionEventTest, BoundaryEntriesAttachToTheirCountersAndUnknownKeysChangeNothing) {
    auto counter = Register({.key = "AEO_T_CV30"});
    auto other = Register({.key = "AEO_U_CV30"});
    auto helper = std::make_shared<ScriptedConfigHelper>();
    EXPECT_EQ(ActionEventManager::SetActionEventConfigHelper(helper), TivraConstants::Success);
    // Handing the helper over starts it exactly once; entries arrive later, through Complete.
    EXPECT_EQ(helper->inits, 1);
    EXPECT_TRUE(
        console_.Contains("call SetActionEventConfigHelper !! :: will ActionEventConfigHelper.Init()"));

    // An empty batch and a batch with an unregistered key both leave the counters without an
    // entry. Only the unknown key is logged as an error.
    helper->Complete({});
    helper->Complete({{"AEO_NOPE", 4}});
    EXPECT_FALSE(counter->Config().has_value());
    EXPECT_FALSE(other->Config().has_value());
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "not contains ActionEvent Key : AEO_NOPE"));

    helper->Complete({{"AEO_T_CV30", 3}});
    // Stops here if the entry is missing, because the next line dereferences the optional.
    ASSERT_TRUE(counter->Config().has_value());
    EXPECT_EQ(*counter->Config(), (ActionEventConfig{"AEO_T_CV30", 3}));
    EXPECT_FALSE(other->Config().has_value());
    EXPECT_TRUE(console_.Contains("AEO_T_CV30 : cv30BoundaryValue : 3"));
    helper->Complete({{"AEO_T_CV30", 5}});
    EXPECT_EQ(counter->Config()->cv30BoundaryValue, 5) << "a later fetch replaces the entry";
}

TEST_F(ActionEventTest, TheCoinItemIdIsCoinUntilChanged) {
    EXPECT_EQ(ActionEventManager::CoinInventoryId(), "coin");
    EXPECT_EQ(ActionEventManager::SetCoinInventoryId("gem"), TivraConstants::Success);
    EXPECT_EQ(ActionEventManager::CoinInventoryId(), "gem");
}

// --- the daily-reset timer ---

class DailyResetTest : public ActionEventTest {
  protected:
    void SetUp() override {
        // The base set-up must run first, since Register and the clean store and registry it works
        // on belong to the base fixture.
        ActionEventTest::SetUp();
        // A threshold of 100 is out of reach for the small raises below. The lifetime counter is
        // the control: it gets the same raises and must survive the daily reset.
        daily_ = Register({.key = "D", .type = ActionEventType::DAILY, .thresholds = {100}});
        lifetime_ = Register({.key = "L", .thresholds = {100}});
    }
    void Raise() {
        // Adds to the current value instead of setting a fixed one, so the call is a real rise
        // both before and after a reset.
        daily_->SetValue(daily_->Value() + 5);
        lifetime_->SetValue(lifetime_->Value() + 5);
    }
    std::shared_ptr<TestCounter> daily_;
    std::shared_ptr<TestCounter> lifetime_;
};

TEST_F(DailyResetTest, OneConditionPerPeriodKeyedByItsDaysHoursAndMinutes) {
    using TivraModule::TimeSpan;
    // The key is built from days, hours and minutes: one day gives 1, 0, 0 and two and a half
    // hours give 0, 2, 30. The same key names the saved start of the period, with "_From"
    // appended.
    EXPECT_EQ(Analytics::PeriodicTimer::PeriodToKey(TimeSpan(TimeSpan::TicksPerDay)), "PC_1_0_0");
    EXPECT_EQ(Analytics::PeriodicTimer::PeriodToKey(TimeSpan(0, 2, 30, 0)), "PC_0_2_30");
    ActionEventManager::BeforeSceneLoad();
    EXPECT_EQ(Analytics::PeriodicTimer::ConditionCount(), 1u) << "only the daily counter";
    Analytics::PeriodicTimer::Add(TimeSpan(TimeSpan::TicksPerDay), [] {});
    EXPECT_EQ(Analytics::PeriodicTimer::ConditionCount(), 1u) << "the same period shares its condition";
}

TEST_F(DailyResetTest, WithNothingSavedAndAnInstallBeforeTodayTheFirstCheckResetsAtOnce) {
    SetNow(3, 10.5);  // installed three days ago
    // The raise comes before the timer starts, so there is a value of 5 to clear at the first
    // check.
    Raise();
    ActionEventManager::BeforeSceneLoad();
    EXPECT_EQ(daily_->Value(), 0);
    EXPECT_EQ(lifetime_->Value(), 5);
    // The saved start is midnight of the current day, not the 10:30 at which the check ran. The
    // next reset therefore falls on the following midnight and does not drift with the time of
    // play.
    EXPECT_EQ(PlayerPrefs::GetString("PC_1_0_0_From"), "2026-01-04 00:00:00");

    // Later the same day nothing resets; the first check after midnight does.
    Raise();
    SetNow(3, 23.9);
    // Eleven seconds is long enough for the running timer to check again, as the same wait after
    // midnight shows by resetting. Here the check finds the day unfinished.
    pump_.Seconds(11, 0.25);
    EXPECT_EQ(daily_->Value(), 5);
    SetNow(4, 0.05);
    pump_.Seconds(11, 0.25);
    EXPECT_EQ(daily_->Value(), 0);
    // Two raises of 5 with no reset between them, which confirms that the timer touches only the
    // daily counter.
    EXPECT_EQ(lifetime_->Value(), 10);
    EXPECT_EQ(PlayerPrefs::GetString("PC_1_0_0_From"), "2026-01-05 00:00:00");
}

TEST_F(DailyResetTest, OnTheInstallDayNothingResetsAndAnUnreadableStartResetsAtTheNextCheck) {
    Raise();
    ActionEventManager::BeforeSceneLoad();
    EXPECT_EQ(daily_->Value(), 5) << "installed today: the period has not passed";
    // A check that resets nothing also saves no start, so until the first reset the period is
    // judged by the install date.
    EXPECT_FALSE(PlayerPrefs::HasKey("PC_1_0_0_From"));

    // The date is a valid day in another notation than the one the timer writes. It is treated as
    // unreadable, logged as an error and answered with a reset, although the install day is not
    // over.
    PlayerPrefs::SetString("PC_1_0_0_From", "01/01/2026 00:00:00");
    pump_.Seconds(11, 0.25);
    EXPECT_EQ(daily_->Value(), 0);
    // The reset replaces the bad text with today's midnight in the timer's own format, so later
    // checks have a start they can read.
    EXPECT_EQ(PlayerPrefs::GetString("PC_1_0_0_From"), "2026-01-01 00:00:00");
    EXPECT_GE(console_.Count(engine::LogType::Error), 1u);
}

}  // namespace
}  // namespace action_event_testing
