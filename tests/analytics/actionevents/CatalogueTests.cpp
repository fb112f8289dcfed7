// The catalogue: each counter's key, window, responsibility, description and thresholds, the
// money counters in hundredths, and the first-day flags with their boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/ActionEvents.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/analytics/actionevents/ActionEventTestWorld.h"

namespace action_event_testing {
namespace {

using namespace Analytics;  // NOLINT: the catalogue's class names
using engine::PlayerPrefs;
using TivraModule::TivraConstants;

// The 23 counters, constructed and registered in the start-up registration's order.
void RegisterCatalogue() {
    // The order of this list is part of the contract: the catalogue test compares ActionEvents()
    // with its rows index by index, so a new counter must go into both lists at the same position.
    // Fresh objects are made on each call, which lets a test register again after ResetForTests
    // and act as a new launch over the saved preferences.
    const std::vector<std::shared_ptr<ActionEventBase>> all = {
        std::make_shared<ClearLevelCV30Event>(),
        std::make_shared<ContinueCV30Event>(),
        std::make_shared<GainCoinPriceCV30Event>(),
        std::make_shared<InterstitialCV30Event>(),
        std::make_shared<PlayTimeCV30Event>(),
        std::make_shared<PurchaseCV30Event>(),
        std::make_shared<SessionCV30Event>(),
        std::make_shared<UseCoinPriceCV30Event>(),
        std::make_shared<VideoCV30Event>(),
        std::make_shared<FirstDayPlayTimeEvent>(),
        std::make_shared<ClearLevelEvent>(),
        std::make_shared<Coins500PurchaseEvent>(),
        std::make_shared<ContinueEvent>(),
        std::make_shared<GainCoinPriceEvent>(),
        std::make_shared<InterstitialEvent>(),
        std::make_shared<NewHardLevelBundlePurchaseEvent>(),
        std::make_shared<PlayTimeEvent>(),
        std::make_shared<PremiumPassPurchaseEvent>(),
        std::make_shared<PurchaseEvent>(),
        std::make_shared<SessionEvent>(),
        std::make_shared<StarterBundlePurchaseEvent>(),
        std::make_shared<UseCoinPriceEvent>(),
        std::make_shared<VideoEvent>(),
    };
    // Registering does not make the flags listen to their related counters; tests that need the
    // flags call ActionEventManager::Start afterwards.
    for (const auto& event : all) ActionEventManager::SetActionEvent(event);
}

// key_t=1 for each threshold t.
Strings Thresholds(const std::string& key, const std::vector<int>& values) {
    // Builds the same "name=v1" text that Sent() produces, so the two lists can be compared
    // directly. For example key "AEO_GETC" with {500} gives "AEO_GETC_500=1".
    Strings out;
    for (int v : values) out.push_back(key + "_" + std::to_string(v) + "=1");
    return out;
}
// The upper end is included: OneTo(3) gives 1, 2, 3. A last value below 1 gives an empty list.
std::vector<int> OneTo(int last) {
    std::vector<int> out;
    for (int v = 1; v <= last; ++v) out.push_back(v);
    return out;
}

TEST_F(ActionEventTest, EveryCounterOfTheCatalogueWithItsSettingsAndThresholds) {
    struct Row {
        std::string key;
        ActionEventType type;
        CallResponsibility responsibility;
        // nullopt means the counter must report no description at all, which differs from an empty
        // text. In the table below the STUDIO counters have a description and the PLATFORM
        // counters have none.
        std::optional<std::string> description;
        // What one raise from 0 to 100000 sends: the change event when it has one, then
        // every threshold (all counters with thresholds interpolate).
        Strings sent;
    };
    const auto P = CallResponsibility::PLATFORM;
    const auto S = CallResponsibility::STUDIO;
    const auto LT = ActionEventType::LT;
    const auto INST = ActionEventType::INST;
    // Puts the change event with the raw value first and the thresholds after it. The order counts
    // because whole vectors are compared: "AEO_USEC" with {250} expects "AEO_USEC=100000" and then
    // "AEO_USEC_250=1".
    auto withChange = [](const std::string& key, const std::vector<int>& thresholds) {
        Strings out{key + "=100000"};
        for (const std::string& t : Thresholds(key, thresholds)) out.push_back(t);
        return out;
    };
    const std::vector<Row> rows = {
        {"AEO_LEVEL_CV30", INST, P, std::nullopt, {}},  // a flag past 1 sends nothing
        {"AEO_CONT_CV30", INST, P, std::nullopt, {}},
        {"AEO_GETC_CV30", INST, P, std::nullopt, {}},
        {"AEO_INADS_CV30", INST, P, std::nullopt, {}},
        {"AEO_PTIME_CV30", INST, P, std::nullopt, {}},
        {"AEO_PURCHASE_CV30", INST, P, std::nullopt, {}},
        {"AEO_SESS_CV30", INST, P, std::nullopt, {}},
        {"AEO_USEC_CV30", INST, P, std::nullopt, {}},
        {"AEO_RVADS_CV30", INST, P, std::nullopt, {}},
        {"AEO_SKAN", INST, P, std::nullopt, Thresholds("AEO_SKAN", OneTo(63))},
        {"AEO_LEVEL", LT, S, "- AEO_Events.CLEAR_LEVEL: Level clear 횟수",
         withChange("AEO_LEVEL", {10, 20, 23, 30, 40, 50, 60, 70, 75, 80, 90, 100, 158, 247, 600})},
        {"AEO_500_COINS_PURCHASE",
         LT,
         S,
         "- AEO_Events.COINS_500_PURCHASE: 500 코인 구매 이벤트",
         {"AEO_500_COINS_PURCHASE=1"}},
        {"AEO_CONT", LT, S, "- AEO_Events.CONTINUE : total continue 횟수", withChange("AEO_CONT", OneTo(10))},
        {"AEO_GETC", LT, P, std::nullopt, withChange("AEO_GETC", {500})},
        {"AEO_INADS", LT, P, std::nullopt, withChange("AEO_INADS", OneTo(10))},
        {"AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE",
         LT,
         S,
         "- AEO_Events.NEW_HARD_LEVEL_BUNDLE_PURCHASE : 새로운 하드 레벨 번들 구매 이벤트",
         {"AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE=1"}},
        {"AEO_PTIME", LT, P, std::nullopt,
         withChange("AEO_PTIME", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100})},
        {"AEO_PREMIUMPASS_PURCHASE",
         LT,
         S,
         "- AEO_Events.PREMIUMPASS_PURCHASE: 프리미엄 패스 구매 이벤트",
         {"AEO_PREMIUMPASS_PURCHASE=1"}},
        {"AEO_PURCHASE", LT, P, std::nullopt, withChange("AEO_PURCHASE", {99})},
        {"AEO_SESS", LT, P, std::nullopt, withChange("AEO_SESS", OneTo(10))},
        {"AEO_STARTER_BUNDLE_PURCHASE",
         LT,
         S,
         "- AEO_Events.STARTER_BUNDLE_PURCHASE: 스타터 번들 구매 이벤트",
         {"AEO_STARTER_BUNDLE_PURCHASE=1"}},
        {"AEO_USEC", LT, P, std::nullopt, withChange("AEO_USEC", {250})},
        {"AEO_RVADS", LT, P, std::nullopt, withChange("AEO_RVADS", OneTo(10))},
    };
    RegisterCatalogue();
    const auto events = ActionEventManager::ActionEvents();
    // The loop reads both lists with one index, so a difference in size has to stop the test here;
    // going on could read past the end of events.
    ASSERT_EQ(events.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(events[i]->Key(), row.key) << "registration order";
        EXPECT_EQ(events[i]->Type(), row.type);
        EXPECT_EQ(events[i]->Responsibility(), row.responsibility);
        EXPECT_EQ(events[i]->Description(), row.description);
        // Drops whatever was recorded before this row, so the comparison below sees the events of
        // this one raise alone.
        TakeSent();
        // 100000 lies above the largest threshold in the table, 600, so a single raise crosses all
        // of a counter's thresholds and interpolation has to send each of them in ascending order.
        EXPECT_EQ(events[i]->SetValue(100000), TivraConstants::Success);
        EXPECT_EQ(TakeSent(), row.sent);
    }
    // The four purchase counters send their bare key again on the next raise.
    ActionEventManager::AddValue("AEO_STARTER_BUNDLE_PURCHASE", 1);
    EXPECT_EQ(TakeSent(), Strings{"AEO_STARTER_BUNDLE_PURCHASE=1"});
    // A counter without thresholds answers 0 here, while one with thresholds answers its lowest,
    // 250 for AEO_USEC.
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_STARTER_BUNDLE_PURCHASE")->FirstPostfixValue(), 0);
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_USEC")->FirstPostfixValue(), 250);
}

// --- money counters ---

class MoneyTest : public ActionEventTest {
  protected:
    // The base fixture goes first because it installs the preference store and puts the clock one
    // hour after the install. That places Start inside the first day, so the flags subscribe. The
    // last call drops anything recorded during the start.
    void SetUp() override {
        ActionEventTest::SetUp();
        RegisterCatalogue();
        ActionEventManager::Start();
        TakeSent();
    }
    // Counts in the sandbox's reporter, not in the console, and the count runs over the whole
    // test. A later check that still finds 2 therefore proves that the calls in between added no
    // line.
    long AssertionLines() const {
        const Strings texts = sandbox_.reporter->Texts();
        return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("must price > 0f, check coin's unit price") != std::string::npos;
        });
    }
    // Looks the counter up by key and type on each call, so the tests act on the registered and
    // started object, the one whose changes the flag listens to.
    std::shared_ptr<PurchaseEvent> Purchase() {
        return ActionEventManager::GetActionEventAs<PurchaseEvent>("AEO_PURCHASE");
    }
};

TEST_F(MoneyTest, AFirstPurchaseOf99HundredthsSendsTheFlagTheChangeAndTheThresholdInThatOrder) {
    ASSERT_NE(Purchase(), nullptr);
    // 0.99 becomes 99 hundredths, which is both the boundary of the first-day flag and the
    // counter's single threshold, so one call triggers all three events.
    EXPECT_EQ(Purchase()->AddPrice(0.99f), TivraConstants::Success);
    EXPECT_EQ(Purchase()->Value(), 99);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("AEO_PURCHASE_TotalPrice"), 0.99f);
    EXPECT_EQ(TakeSent(), (Strings{"AEO_PURCHASE_CV30=1", "AEO_PURCHASE=99", "AEO_PURCHASE_99=1"}));
}

// The running total is kept as a float, multiplied by 100 and cut off, not rounded: 0.985 gives
// 98.5 and counts as 98. A product beyond the 32-bit range is held at the maximum: 3.0e7 x 100 is
// 3.0e9, above 2147483647.
TEST_F(MoneyTest, TotalsCountInTruncatedHundredthsOfTheSinglePrecisionProduct) {
    struct Case {
        std::vector<float> prices;
        std::int32_t value;
        bool threshold;
    };
    const std::vector<Case> cases = {
        {{0.985f}, 98, false},
        {{0.985f, 0.005f}, 99, true},
        {{4.99f}, 498, true},  // 4.99f x 100 lies just below 499
        {{0.5f, 0.25f}, 75, false},
        {{3.0e7f}, std::numeric_limits<std::int32_t>::max(), true},  // beyond the range: the largest value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case starts from zero by deleting the saved total, value and sent index together.
        // The counter object itself stays registered, so the cases rely on it going by these keys
        // in the store.
        PlayerPrefs::DeleteKey("AEO_PURCHASE_TotalPrice");
        PlayerPrefs::DeleteKey("AEO_PURCHASE_Value");
        PlayerPrefs::DeleteKey("AEO_PURCHASE_SentIndex");
        // Prices are added one at a time to show that the cut applies to the total and not to each
        // price: 0.985 + 0.005 reaches 0.99 and counts as 99, whereas cutting each price first
        // would give 98 + 0.
        for (float price : c.prices) Purchase()->AddPrice(price);
        EXPECT_EQ(Purchase()->Value(), c.value);
        Strings sent = TakeSent();
        // Searches for the threshold instead of comparing the whole list, because the first-day
        // flag is not reset between cases: it joins the events of the first case that reaches 99
        // and is missing from later ones.
        const bool sentThreshold = std::find(sent.begin(), sent.end(), "AEO_PURCHASE_99=1") != sent.end();
        EXPECT_EQ(sentThreshold, c.threshold);
    }
}

TEST_F(MoneyTest, ACoinPriceOfZeroOrLessFailsTheAssertionAndIsStillAdded) {
    auto gained = ActionEventManager::GetActionEventAs<CoinPriceEvent>("AEO_GETC");
    ASSERT_NE(gained, nullptr);
    EXPECT_EQ(gained->AddPrice(2.0f), TivraConstants::Success);
    EXPECT_EQ(gained->AddPrice(0.0f), TivraConstants::Fail) << "the hundredths did not rise";
    EXPECT_EQ(gained->AddPrice(-0.5f), TivraConstants::Fail);
    // The float total follows the negative price down, from 2.0 to 1.5, while the integer value
    // keeps its highest reading of 200. Until the total passes 2.00 again, further prices do not
    // raise the value.
    EXPECT_FLOAT_EQ(gained->TotalPrice(), 1.5f);
    EXPECT_EQ(gained->Value(), 200);
    EXPECT_EQ(AssertionLines(), 2);
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "must price > 0f, check coin's unit price"));
    // Back above the highest total: 2.00 + 3.50 = 5.50 reaches AEO_GETC_500 (and the flag).
    TakeSent();
    // The total goes from 1.5 to 5.5, so the value jumps from 200 to 550 hundredths and passes
    // 500, the flag's boundary and the counter's threshold, in one step.
    gained->AddPrice(4.0f);
    EXPECT_EQ(TakeSent(), (Strings{"AEO_GETC_CV30=1", "AEO_GETC=550", "AEO_GETC_500=1"}));
    // The store's purchases carry no such check.
    EXPECT_EQ(Purchase()->AddPrice(0.0f), TivraConstants::Fail);
    EXPECT_EQ(AssertionLines(), 2);
}

// --- first-day flags ---

class FlagTest : public ActionEventTest {
  protected:
    // Relies on the fixture's clock standing one hour after the install; a start at 24 hours or
    // later would leave the flags without a subscription.
    void Start() {
        RegisterCatalogue();
        ActionEventManager::Start();
        TakeSent();
    }
};

TEST_F(FlagTest, EachFlagFiresOnceAtItsBoundaryWithoutConfiguration) {
    struct Row {
        const char* flag;
        const char* related;
        // The value of the related counter at which the flag goes to 1 when no configuration is
        // present. In these rows it equals the lowest threshold the catalogue test lists for that
        // counter, such as 250 for AEO_USEC.
        std::int32_t boundary;
        bool withChange;
    };
    const std::vector<Row> rows = {
        {"AEO_LEVEL_CV30", "AEO_LEVEL", 10, true}, {"AEO_CONT_CV30", "AEO_CONT", 1, true},
        {"AEO_GETC_CV30", "AEO_GETC", 500, true},  {"AEO_INADS_CV30", "AEO_INADS", 1, true},
        {"AEO_PTIME_CV30", "AEO_PTIME", 10, true}, {"AEO_PURCHASE_CV30", "AEO_PURCHASE", 99, true},
        {"AEO_SESS_CV30", "AEO_SESS", 1, true},    {"AEO_USEC_CV30", "AEO_USEC", 250, true},
        {"AEO_RVADS_CV30", "AEO_RVADS", 1, true},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flag);
        auto related = ActionEventManager::GetActionEvent(row.related);
        // With a boundary of 1 the value just below is 0, which is no rise for a fresh counter, so
        // there is nothing to check.
        if (row.boundary > 1) {
            related->SetValue(row.boundary - 1);
            Strings before = TakeSent();
            EXPECT_EQ(std::count(before.begin(), before.end(), std::string(row.flag) + "=1"), 0);
        }
        // Clears the console so that the "config is null" line found below must come from this
        // raise and not from an earlier one.
        console_.Clear();
        related->SetValue(row.boundary);
        Strings sent = TakeSent();
        ASSERT_FALSE(sent.empty());
        // The flag reacts to the related counter's change before that counter sends its own
        // events, so its event has to be first in the list.
        EXPECT_EQ(sent.front(), std::string(row.flag) + "=1") << "before the related counter's own events";
        EXPECT_TRUE(console_.Contains("ActionEventCV30Base::BoundaryForSend _ config is null"));
        EXPECT_EQ(ActionEventManager::GetActionEvent(row.flag)->Value(), 1);
        // One step further the flag is already 1 and must stay quiet. For AEO_USEC the values 249,
        // 250 and 251 send the flag zero times, once and zero times.
        related->SetValue(row.boundary + 1);
        Strings again = TakeSent();
        EXPECT_EQ(std::count(again.begin(), again.end(), std::string(row.flag) + "=1"), 0)
            << "once per install";
    }
}

TEST_F(FlagTest, ARemoteBoundaryDelaysTheSessionFlag) {
    RegisterCatalogue();
    auto helper = std::make_shared<ScriptedConfigHelper>();
    ActionEventManager::SetActionEventConfigHelper(helper);
    ActionEventManager::Start();
    // The entry names the flag's key, not the related counter's. It arrives after Start, so a
    // fetch that completes during the run still has to replace the default boundary of 1.
    helper->Complete({{"AEO_SESS_CV30", 3}});
    TakeSent();
    // Under the default boundary the first of these sessions would already send the flag; with 3
    // configured, the counter sends its own events alone.
    for (std::int32_t sessions : {1, 2}) ActionEventManager::SetValue("AEO_SESS", sessions);
    EXPECT_EQ(TakeSent(), (Strings{"AEO_SESS=1", "AEO_SESS_1=1", "AEO_SESS=2", "AEO_SESS_2=1"}));
    console_.Clear();
    ActionEventManager::SetValue("AEO_SESS", 3);
    EXPECT_EQ(TakeSent(), (Strings{"AEO_SESS_CV30=1", "AEO_SESS=3", "AEO_SESS_3=1"}));
    EXPECT_FALSE(console_.Contains("ActionEventCV30Base::BoundaryForSend _ config is null"));
}

TEST_F(FlagTest, AFlagIsSentInsideTheFirstDayOnlyAndOncePerInstall) {
    struct Case {
        const char* when;
        double startHours;  // after the install moment
        // Hours after the install at 09:00, like startHours. The sum may exceed 24 and then rolls
        // into the next day: 23.9 gives hour 32.9, which is 08:54 on the following morning.
        double raiseHours;
        bool sent;
        // Whether the flag listens to its related counter after Start. The window is checked both
        // at the start and at the raise: a run begun after 1 hour subscribes, yet sends nothing at
        // hour 25. Exactly 24 hours already counts as outside.
        bool subscribed;
    };
    const std::vector<Case> cases = {
        {"inside the first day", 1, 23.9, true, true},
        {"boundary reached after 25 hours", 1, 25, false, true},
        {"run started after 24 hours", 24, 24.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Makes each case a new install: registry, preferences and profile are emptied before the
        // install time is set again. A flag value left from the first case would otherwise keep
        // the later ones silent for the wrong reason.
        ActionEventManager::ResetForTests();
        PlayerPrefs::DeleteAll();
        TivraPlatform::Profile::ResetForTests();
        SetNow(0, 9);
        TivraPlatform::Profile::SetInstallTime(TivraModule::DateTime(2026, 1, 1, 9, 0, 0));
        SetNow(0, 9 + c.startHours);
        RegisterCatalogue();
        ActionEventManager::Start();
        auto level = ActionEventManager::GetActionEvent("AEO_LEVEL");
        EXPECT_EQ(level->OnChangeValue.Count(), c.subscribed ? 1u : 0u);
        EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_LEVEL_CV30")->Start(),
                  c.subscribed ? TivraConstants::Success : TivraConstants::Fail);
        EXPECT_EQ(level->OnChangeValue.Count(), c.subscribed ? 1u : 0u) << "a second start listens once";
        SetNow(0, 9 + c.raiseHours);
        TakeSent();
        level->SetValue(10);
        Strings sent = TakeSent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "AEO_LEVEL_CV30=1"), c.sent ? 1 : 0);
    }
    // The next run finds the flag set and sends nothing more.
    ActionEventManager::ResetForTests();
    PlayerPrefs::DeleteAll();
    SetNow(0, 10);
    RegisterCatalogue();
    ActionEventManager::Start();
    ActionEventManager::AddValue("AEO_CONT", 1);
    ASSERT_EQ(TakeSent().front(), "AEO_CONT_CV30=1");
    // Resets the registry but keeps the preferences, which is what a restart of the same install
    // looks like. AEO_CONT goes on from 1 to 2, and the flag stays silent although the first day
    // is not over.
    ActionEventManager::ResetForTests();
    RegisterCatalogue();
    ActionEventManager::Start();
    ActionEventManager::AddValue("AEO_CONT", 1);
    EXPECT_EQ(TakeSent(), (Strings{"AEO_CONT=2", "AEO_CONT_2=1"}));
}

}  // namespace
}  // namespace action_event_testing
