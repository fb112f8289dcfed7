// The common-log core: the stage name every row carries, the pause broadcaster, and the
// chance-info rows of an offer and what the user went on to from it.
#include <gtest/gtest.h>

#include "analytics/commonlog/ChanceInfoLogger.h"
#include "analytics/commonlog/CofferoStage.h"
#include "analytics/commonlog/LogHelper.h"
#include "store/Coffero.h"
#include "tests/analytics/commonlog/CommonLogFixture.h"

namespace commonlog_test {
namespace {

using Analytics::ChanceInfoLogger;
using Analytics::Classification;
using Analytics::CofferoStage;
using Analytics::CommonLogEventSender;
using Analytics::How;

// StageName is put together when read: the stored name, then "&" and the session id while a
// session is set. An empty session removes the "&" as well, so the last check gets plain "MODE3"
// back.
TEST_F(CommonLogTest, TheStageNameCarriesThePlayWhileOneRuns) {
    EXPECT_EQ(CofferoStage::StageName(), "") << "nothing stored, no play";
    CofferoStage::SetStageName("MODE3");
    EXPECT_EQ(engine::PlayerPrefs::GetString("COFFERO_STAGE_NAME_KEY"), "MODE3");
    EXPECT_EQ(store_->SaveCount(), 1) << "flushed";
    EXPECT_EQ(CofferoStage::StageName(), "MODE3");
    CofferoStage::SetSession("3f2b8c1e-9d4a-4e6b-8a2f-0c5d7e9b1a34");
    EXPECT_EQ(CofferoStage::StageName(), "MODE3&3f2b8c1e-9d4a-4e6b-8a2f-0c5d7e9b1a34");
    CofferoStage::SetSession("");
    EXPECT_EQ(CofferoStage::StageName(), "MODE3");
}

TEST_F(CommonLogTest, TheLogEntryPointPassesNameAndValuesToTheHub) {
    Analytics::LogHelper::Log("Chanceinfo", {"a", "", "c"});
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].name, "Chanceinfo");
    // The empty middle value must arrive as an empty string. Readers of a row go by position, so
    // dropping it would move "c" from the third place to the second.
    EXPECT_EQ(Events()[0].values, (Strings{"a", "", "c"}));
    Analytics::MockAnalytics mock;
    mock.LogEvent("x", {"1"});
    // Asserted, not just expected, because the next line dereferences lastLog.
    ASSERT_TRUE(mock.lastLog);
    EXPECT_EQ(mock.lastLog->logName, "x");
}

// Writes each pause or resume it receives into a list shared by several loggers, so one comparison
// shows who was called and in which order.
class Listening final : public Analytics::ICommonLogger {
  public:
    Listening(std::string name, Strings& heard) : name_(std::move(name)), heard_(heard) {}
    void OnPause(bool isPaused) override { heard_.push_back(name_ + (isPaused ? ":pause" : ":resume")); }

  private:
    std::string name_;
    // Held by reference: the list must be declared before the loggers that write to it, and so
    // outlive them.
    Strings& heard_;
};

TEST_F(CommonLogTest, TheBroadcasterReachesLoggersInOrderUntilTheQuit) {
    Strings heard;
    Listening a("a", heard), b("b", heard), c("c", heard);
    EXPECT_FALSE(CommonLogEventSender::HasManager());
    // A baseline count, so the checks hold whatever other listeners exist. The manager adds
    // exactly one, however many loggers register with it.
    const std::size_t listeners = TivraPlatform::ApplicationEventHelper::ListenerCount();
    // Registration runs b, a, c, unlike the order of declaration, so the expected lists can only
    // come from the order of registration.
    EXPECT_TRUE(CommonLogEventSender::Register(&b));
    EXPECT_TRUE(CommonLogEventSender::HasManager()) << "the first registration creates it";
    EXPECT_EQ(TivraPlatform::ApplicationEventHelper::ListenerCount(), listeners + 1);
    EXPECT_TRUE(CommonLogEventSender::Register(&a));
    EXPECT_TRUE(CommonLogEventSender::Register(&c));
    EXPECT_TRUE(CommonLogEventSender::Register(&a)) << "duplicates kept";
    EXPECT_EQ(TivraPlatform::ApplicationEventHelper::ListenerCount(), listeners + 1) << "one manager";

    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    EXPECT_EQ(heard, (Strings{"b:pause", "a:pause", "c:pause", "a:pause"}));
    // Removes a single entry: b, a, c, a becomes b, c, a. A logger registered twice therefore
    // still hears the resume once.
    EXPECT_TRUE(CommonLogEventSender::Unregister(&a));
    heard.clear();
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(heard, (Strings{"b:resume", "c:resume", "a:resume"})) << "the first occurrence went";

    // The quit destroys the manager and takes its platform listener away. Register then returns
    // false and does not create a new manager.
    TivraPlatform::ApplicationEventHelper::DeliverQuit();
    EXPECT_FALSE(CommonLogEventSender::HasManager());
    EXPECT_EQ(TivraPlatform::ApplicationEventHelper::ListenerCount(), listeners);
    Strings late;
    Listening d("d", late);
    EXPECT_FALSE(CommonLogEventSender::Register(&d));
    EXPECT_FALSE(CommonLogEventSender::HasManager()) << "inert after the quit";
    heard.clear();
    // Tries both ways in, the direct send and the platform event, since neither may reach a logger
    // after the quit.
    CommonLogEventSender::SendOnPause(true);
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(late.empty());
}

// --- chance info ---

struct ChanceCase {
    const char* name;
    // Matters only when the offer ends by itself: a repeated offer then sends no row. Once the
    // user has gone on to something, the row is sent in spite of the repeat.
    bool isRepeat;
    std::optional<Classification> classification;  // none: the offer ends by itself
    // In the classified cases "success" gives v2 "success" and other texts give "fail". An offer
    // that ends by itself reports "fail" even with "success". The text itself shows up in v7 for
    // the purchase and interstitial cases, while the others leave v7 empty.
    const char* userCondition;
    std::optional<Strings> row;  // v1..v8; none: nothing sent
};

// Each case spends 2.0 seconds on the offer and, if classified, 3.5 seconds on the follow-up.
// These become v6 "2.00" and v8 "3.50". The interstitial row keeps only the follow-up time and
// leaves v3 to v6 empty.
TEST_F(CommonLogTest, EachClassificationFillsItsValues) {
    CofferoStage::SetStageName("MODE1");
    const std::vector<ChanceCase> cases = {
        {"offer alone", false, std::nullopt, "success",
         Strings{"chance", "fail", "lack_of_coin", "shop", "", "2.00", "", ""}},
        {"offer alone, repeated", true, std::nullopt, "success", std::nullopt},
        {"reward video", false, Classification::REWARD, "success",
         Strings{"reward", "success", "lack_of_coin", "shop", "hammer_video", "2.00", "", "3.50"}},
        {"reward, repeated offer", true, Classification::REWARD, "closed",
         Strings{"reward", "fail", "lack_of_coin", "shop", "hammer_video", "2.00", "", "3.50"}},
        {"coin use", false, Classification::USECOIN, "success",
         Strings{"usecoin", "success", "lack_of_coin", "shop", "hammer_video", "2.00", "", "3.50"}},
        {"purchase", false, Classification::IAP, "NetworkNotReachable",
         Strings{"iap", "fail", "lack_of_coin", "shop", "hammer_video", "2.00", "NetworkNotReachable", "3.50"}},
        {"interstitial", false, Classification::INTERSTITIAL, "success",
         Strings{"interstitial", "success", "", "", "", "", "success", "3.50"}},
    };
    for (const ChanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_->events.clear();
        // Construction already starts the offer clock and registers the logger for pauses; no
        // separate start call is needed.
        ChanceInfoLogger logger("shop", How::LACK_OF_COIN, c.isRepeat);
        EXPECT_TRUE(logger.IsProcessing());
        clock_->Advance(2.0);
        if (c.classification) {
            // Classifying ends the offer time at 2.00, and the time from here on counts as
            // follow-up.
            logger.ChanceClassfication(*c.classification, "hammer_video");
            clock_->Advance(3.5);
        }
        // Taken while the logger is registered, so the count must fall by one at EndProcessWith
        // and not wait for the destructor.
        const std::size_t registered = CommonLogEventSender::RegisteredCount();
        logger.EndProcessWith(std::string(c.userCondition));
        EXPECT_TRUE(logger.IsDoneTime());
        EXPECT_EQ(CommonLogEventSender::RegisteredCount(), registered - 1) << "unregistered at the end";
        if (!c.row) {
            EXPECT_TRUE(Events().empty());
            continue;
        }
        ASSERT_EQ(Events("Chanceinfo").size(), 1u);
        Strings expected = *c.row;
        // v9 is the stage name, with no "&" part because no session is set. v10 is the custom
        // content, which is an empty string unless changed.
        expected.push_back("MODE1");
        expected.push_back("");
        EXPECT_EQ(Events()[0].values, expected);
        // An ended logger stays in scope, so late callbacks may still call it. Neither a second
        // end nor a new classification may add a row.
        logger.EndProcessWith(std::string("success"));
        logger.ChanceClassfication(Classification::REWARD, "again");
        EXPECT_EQ(Events().size(), 1u) << "calls after the end send nothing";
    }
}

// This overload takes the store's output instead of a text. If ok is false, v2 is "fail" and v7 is
// the name of the reason; if ok is true, both are "success" and the reason None does not appear.
TEST_F(CommonLogTest, APurchaseEndsWithTheStoresResultName) {
    struct Case {
        bool ok;
        Store::Reason reason;
        const char* v2;
        const char* v7;
    };
    for (const Case& c : {Case{false, Store::Reason::UserCancelled, "fail", "UserCancelled"},
                          Case{true, Store::Reason::None, "success", "success"}}) {
        recorder_->events.clear();
        ChanceInfoLogger logger("package", How::ICON_TOUCH, false);
        // The classification has to come before the end, because it makes the row an "iap" row,
        // whose v7 carries the result.
        logger.ChanceClassfication(Classification::IAP, "starter_pack");
        Store::PurchaseOutput output;
        output.ok = c.ok;
        output.reason = c.reason;
        logger.EndProcessWith(output);
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].values.at(0), "iap");
        EXPECT_EQ(Events()[0].values.at(1), c.v2);
        EXPECT_EQ(Events()[0].values.at(6), c.v7);
    }
}

TEST_F(CommonLogTest, AMissingCustomContentIsSentAsNull) {
    ChanceInfoLogger logger("shop", How::NONE, false);
    // No value is different from the default empty string: it is sent as the text "NULL", while
    // the default leaves v10 empty.
    logger.CustomContent = std::nullopt;
    logger.EndProcessWith(std::string("success"));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(2), "none");
    EXPECT_EQ(Events()[0].values.at(8), "") << "nothing stored, no play";
    EXPECT_EQ(Events()[0].values.at(9), "NULL");
}

// Offer time is 1.0 + 1.0 = 2.00, with the 30 seconds of pause left out. Follow-up time is 2.0 +
// 10.0 = 12.00, with the pause counted. What a pause does thus depends on whether
// ChanceClassfication was called before it.
TEST_F(CommonLogTest, APauseStopsTheOfferClockButNotTheFollowUp) {
    ChanceInfoLogger logger("shop", How::START_EXPOSURE, false);
    clock_->Advance(1.0);
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    clock_->Advance(30.0);  // in the background: not offer time
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    clock_->Advance(1.0);
    logger.ChanceClassfication(Classification::REWARD, "video");
    clock_->Advance(2.0);
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    clock_->Advance(10.0);  // the video sent the app away: follow-up time
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    logger.EndProcessWith(std::string("success"));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(5), "2.00");
    EXPECT_EQ(Events()[0].values.at(7), "12.00");
}

// The clock's text has two decimals and uses the device's separator, so 1.5 seconds reads "1.50"
// or "1,50". Stop freezes the value: the 5 seconds that follow change nothing.
TEST_F(CommonLogTest, ChanceTimeFollowsTheDevicesDecimalSeparator) {
    for (const auto& [separator, text] : {std::pair{'.', "1.50"}, std::pair{',', "1,50"}}) {
        engine::Culture::SetDecimalSeparatorForTests(separator);
        Analytics::ChanceClock clock;
        clock.WorkOn();
        clock_->Advance(1.5);
        EXPECT_EQ(clock.CalcTime(), text);
        clock.Stop();
        clock_->Advance(5.0);
        EXPECT_EQ(clock.CalcTime(), text) << "stopped";
        clock.ResetAll();
        // Read as a number, so this check does not depend on the separator.
        EXPECT_EQ(clock.GetSeconds(), 0.0);
    }
}

// The broadcaster is handed plain pointers, so the destructor must unregister a logger that never
// reached EndProcessWith. Dropping it that way also sends no row.
TEST_F(CommonLogTest, ADroppedLoggerLeavesTheBroadcaster) {
    {
        ChanceInfoLogger logger("shop", How::NONE, false);
        EXPECT_EQ(CommonLogEventSender::RegisteredCount(), 1u);
    }
    EXPECT_EQ(CommonLogEventSender::RegisteredCount(), 0u);
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);  // must not reach the dropped one
    EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace commonlog_test
