// The analytics facade: silent by default, calls reach the recorder in order with their
// defaults, and a failing port never reaches the caller.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "tests/support/CapturingConsole.h"

namespace {

using Analytics::AnalyticsHelper;
using Analytics::AnalyticsRecorder;

class AnalyticsHelperTest : public ::testing::Test {
  protected:
    // The installed port is static state, so it is dropped after each test; the first test relies
    // on starting with no port.
    void TearDown() override { AnalyticsHelper::ResetForTests(); }
};

TEST_F(AnalyticsHelperTest, CallsReachTheRecorderInOrderWithTheStageDefaults) {
    AnalyticsHelper::LogEvent("lost", {"a"});  // nothing installed: goes nowhere
    auto recorder = std::make_shared<AnalyticsRecorder>();
    AnalyticsHelper::SetPort(recorder);

    // Only the mode is given, so the recorder shows the default second argument, 2147483647, the
    // largest 32-bit signed value.
    AnalyticsHelper::StartStageEvent("MODE1");
    AnalyticsHelper::LogEvent("customEvent", {"CLASSIC", "120", "", "3"});
    // The short call shows the three defaults (-1, 0, 2147483647), while the next one supplies all
    // four arguments and shows 2, 0.5 and 7 instead.
    AnalyticsHelper::EndStageEvent(true);
    AnalyticsHelper::EndStageEvent(false, 2, 0.5f, 7);

    const std::vector<std::string> expected = {
        "StartStageEvent(MODE1, 2147483647)", "LogEvent(customEvent, CLASSIC, 120, , 3)",
        "EndStageEvent(true, -1, 0, 2147483647)", "EndStageEvent(false, 2, 0.5, 7)"};
    EXPECT_EQ(recorder->calls, expected);
    // Of the four recorded calls only LogEvent adds to events. Its empty third value must keep its
    // place, or "3" would move from the fourth position to the third.
    ASSERT_EQ(recorder->events.size(), 1u);
    const std::vector<std::string> values = {"CLASSIC", "120", "", "3"};
    EXPECT_EQ(recorder->events[0].values, values);
}

TEST_F(AnalyticsHelperTest, MixedValuesKeepTheirKindAndOrderAndReachTextPortsAsText) {
    auto recorder = std::make_shared<AnalyticsRecorder>();
    AnalyticsHelper::SetPort(recorder);
    const std::string item = "coin";
    AnalyticsHelper::LogEvent("Economy", std::string("USE_UNDO"), item, 0, -25.0f);
    // Each argument tests a conversion: 3000000000 does not fit in 32 signed bits, so it must stay
    // 64-bit; the double 0.75 becomes a float without loss; the 16-bit -2 widens to 64 bits.
    AnalyticsHelper::LogEvent("Mixed", "text", 3000000000LL, 0.75, std::int16_t{-2});
    ASSERT_EQ(recorder->typedEvents.size(), 2u);
    using V = Analytics::AnalyticsValue;
    EXPECT_EQ(recorder->typedEvents[0].values,
              (std::vector<V>{std::string("USE_UNDO"), std::string("coin"), std::int64_t{0}, -25.0f}));
    EXPECT_EQ(recorder->typedEvents[1].values,
              (std::vector<V>{std::string("text"), std::int64_t{3000000000LL}, 0.75f, std::int64_t{-2}}));
    // The same two events are also recorded as text, where the whole float -25.0 is written as
    // -25.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"LogEvent(Economy, USE_UNDO, coin, 0, -25)",
                                                         "LogEvent(Mixed, text, 3000000000, 0.75, -2)"}));

    // A port that knows only texts gets the values written out, shortest float form.
    struct TextOnly : Analytics::IAnalyticsPort {
        std::vector<std::vector<std::string>> got;
        // Only the text form of LogEvent is overridden, so a mixed-value call gets here through
        // the interface's own conversion to strings.
        void LogEvent(const std::string&, const std::vector<std::string>& values) override {
            got.push_back(values);
        }
        void StartStageEvent(const std::string&, std::int32_t) override {}
        void EndStageEvent(bool, std::int32_t, float, std::int32_t) override {}
    };
    auto text = std::make_shared<TextOnly>();
    AnalyticsHelper::SetPort(text);
    AnalyticsHelper::LogEvent("Economy", "UX_FREE_ITEM", "coin", 1, 0.1f);
    // 0.1f has no exact binary value; the expected "0.1" is the shortest text for it, not a longer
    // expansion of the stored number.
    EXPECT_EQ(text->got, (std::vector<std::vector<std::string>>{{"UX_FREE_ITEM", "coin", "1", "0.1"}}));
}

TEST_F(AnalyticsHelperTest, AFailingPortIsLoggedAndNeverThrows) {
    struct Failing : Analytics::IAnalyticsPort {
        void LogEvent(const std::string&, const std::vector<std::string>&) override {
            throw std::runtime_error("sender down");
        }
        // An int is not a std::exception, so the facade has to catch more than that family for the
        // call not to throw.
        void StartStageEvent(const std::string&, std::int32_t) override { throw 7; }
        void EndStageEvent(bool, std::int32_t, float, std::int32_t) override {}
    };
    testing_support::CapturingConsole console;
    AnalyticsHelper::SetPort(std::make_shared<Failing>());
    EXPECT_NO_THROW(AnalyticsHelper::LogEvent("customEvent", {}));
    EXPECT_NO_THROW(AnalyticsHelper::StartStageEvent("MODE1"));
    EXPECT_TRUE(console.Contains("sender down"));
    // A thrown int carries no message, so the log is searched for the name of the call instead.
    EXPECT_TRUE(console.Contains("StartStageEvent"));
}

}  // namespace
