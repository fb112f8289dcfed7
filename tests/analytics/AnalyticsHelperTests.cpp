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
    void TearDown() override { AnalyticsHelper::ResetForTests(); }
};

TEST_F(AnalyticsHelperTest, CallsReachTheRecorderInOrderWithTheStageDefaults) {
    AnalyticsHelper::LogEvent("lost", {"a"});  // nothing installed: goes nowhere
    auto recorder = std::make_shared<AnalyticsRecorder>();
    AnalyticsHelper::SetPort(recorder);

    AnalyticsHelper::StartStageEvent("MODE1");
    AnalyticsHelper::LogEvent("customEvent", {"CLASSIC", "120", "", "3"});
    AnalyticsHelper::EndStageEvent(true);
    AnalyticsHelper::EndStageEvent(false, 2, 0.5f, 7);

    const std::vector<std::string> expected = {
        "StartStageEvent(MODE1, 2147483647)", "LogEvent(customEvent, CLASSIC, 120, , 3)",
        "EndStageEvent(true, -1, 0, 2147483647)", "EndStageEvent(false, 2, 0.5, 7)"};
    EXPECT_EQ(recorder->calls, expected);
    ASSERT_EQ(recorder->events.size(), 1u);
    const std::vector<std::string> values = {"CLASSIC", "120", "", "3"};
    EXPECT_EQ(recorder->events[0].values, values);
}

TEST_F(AnalyticsHelperTest, AFailingPortIsLoggedAndNeverThrows) {
    struct Failing : Analytics::IAnalyticsPort {
        void LogEvent(const std::string&, const std::vector<std::string>&) override {
            throw std::runtime_error("sender down");
        }
        void StartStageEvent(const std::string&, std::int32_t) override { throw 7; }
        void EndStageEvent(bool, std::int32_t, float, std::int32_t) override {}
    };
    testing_support::CapturingConsole console;
    AnalyticsHelper::SetPort(std::make_shared<Failing>());
    EXPECT_NO_THROW(AnalyticsHelper::LogEvent("customEvent", {}));
    EXPECT_NO_THROW(AnalyticsHelper::StartStageEvent("MODE1"));
    EXPECT_TRUE(console.Contains("sender down"));
    EXPECT_TRUE(console.Contains("StartStageEvent"));
}

}  // namespace
