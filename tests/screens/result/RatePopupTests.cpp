// "RatePopup" and "SendFeedbackPopup": the review page, the rated flag and its achievement
// the first time only, the "Rate" event every time, the answers; support with its two
// metadata values, or a plain close.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/SystemInfo.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "store/Coffero.h"
#include "tests/screens/result/ResultWorld.h"
#include "tools/Help.h"

namespace result_test {

namespace {

using Strings = std::vector<std::string>;

// Each test opens a popup by name in a ResultWorld, presses one control, then checks the answer
// passed to the close callback against the calls recorded for the store, support and analytics. An
// Answer keeps "closed" apart from "value", so a close that carries no value can be told from a
// popup that never closed. The callback writes through a reference, so the Answer must outlive the
// popup. Store settings and the memory size are set through static calls, so the tests that change
// them also reset them.
struct Answer {
    bool closed = false;
    std::any value;
};

// Opens the popup with a close callback that keeps the answer.
Answer* Open(ResultWorld& w, const char* name, Answer& answer) {
    Navlor::PopupManager::Show(name, std::any(), [&answer](const std::any& result) {
        answer.closed = true;
        answer.value = result;
    });
    // The callback only runs on closing, so opening is detected by the name on top of the open
    // list. The empty check must come first because back() on an empty vector is undefined.
    w.fixture.pump().Until([&w, name] { return !w.Open().empty() && w.Open().back() == name; }, 100);
    w.fixture.Settle();
    return &answer;
}

// A failed ASSERT_TRUE returns from this helper only, not from the test, so callers still check
// answer.closed themselves.
void Use(ResultWorld& w, const std::string& way) {
    if (way == "back")
        w.fixture.Back();
    else
        ASSERT_TRUE(w.Tap(way)) << way;
    w.fixture.Settle();
}

TEST(RatePopupTest, RateOpensTheReviewPageSetsRatedOnceAndLogsEveryTime) {
    ResultWorld w;
    Store::Coffero::ResetForTests();
    // Both presses share one world, so the second meets the flag set by the first: store calls and
    // events go from 1 to 2 while rateReports stays at 1.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Answer answer;
        Open(w, "RatePopup", answer);
        ASSERT_EQ(w.Open(), Strings{"RatePopup"});
        ASSERT_TRUE(w.Tap("RateButton"));
        // Checked before Settle advances the world, while the click can still be sounding.
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        w.fixture.Settle();
        ASSERT_TRUE(answer.closed);
        // The pointer form of any_cast gives null for an empty or non-bool value, so the test
        // stops here instead of throwing on the next line.
        ASSERT_NE(std::any_cast<bool>(&answer.value), nullptr);
        EXPECT_TRUE(std::any_cast<bool>(answer.value));
        ASSERT_EQ(Store::Coffero::OpenStoreCalls().size(), static_cast<std::size_t>(press + 1));
        EXPECT_FALSE(Store::Coffero::OpenStoreCalls().back().storeParam.has_value());
        EXPECT_TRUE(Store::Coffero::OpenStoreCalls().back().reviewPage);
        EXPECT_TRUE(w.Record()->rated);
        EXPECT_EQ(w.achievements->rateReports, 1) << "only the press that sets the flag";
        EXPECT_EQ(w.analytics->events.size(), static_cast<std::size_t>(press + 1));
        EXPECT_EQ(w.analytics->events.back(), "Rate 1,");
    }
    Store::Coffero::ResetForTests();
}

TEST(RatePopupTest, CloseAndTheBackKeyAnswerFalseAndRateNothing) {
    for (const char* way : {"CloseButton", "back"}) {
        SCOPED_TRACE(way);
        // A new world for each way keeps the rated flag and event list of one pass out of the
        // other.
        ResultWorld w;
        Store::Coffero::ResetForTests();
        Answer answer;
        Open(w, "RatePopup", answer);
        Use(w, way);
        ASSERT_TRUE(answer.closed);
        ASSERT_NE(std::any_cast<bool>(&answer.value), nullptr);
        EXPECT_FALSE(std::any_cast<bool>(answer.value));
        EXPECT_TRUE(Store::Coffero::OpenStoreCalls().empty());
        EXPECT_FALSE(w.Record()->rated);
        EXPECT_TRUE(w.analytics->events.empty());
    }
}

TEST(SendFeedbackPopupTest, OkOpensSupportWithThePayerFlagAndTheMemoryThenCloses) {
    struct Case {
        bool rich;
        int memory;
        const char* flag;
        const char* megabytes;
    };
    for (const Case& c : {Case{true, 3072, "true", "3072"}, Case{false, 1536, "false", "1536"}}) {
        SCOPED_TRACE(c.flag);
        ResultWorld w;
        // The lambda holds a reference to c, so the port is valid only while the case list lives,
        // which is until the loop ends.
        Store::Coffero::SetPort([&c] { return c.rich; });
        engine::SystemInfo::SetSystemMemorySize(c.memory);
        Answer answer;
        Open(w, "SendFeedbackPopup", answer);
        Use(w, "OKButton");
        ASSERT_TRUE(answer.closed);
        EXPECT_FALSE(answer.value.has_value());
        // The size is asserted before indexing. Exactly two entries are expected in both passes,
        // so the records have to start empty with each world.
        ASSERT_EQ(Tools::Help::MetaDataCalls().size(), 2u);
        EXPECT_EQ(Tools::Help::MetaDataCalls()[0].key, "quibel_pu");
        EXPECT_EQ(Tools::Help::MetaDataCalls()[0].value, c.flag);
        EXPECT_EQ(Tools::Help::MetaDataCalls()[1].key, "DeviceMemory");
        EXPECT_EQ(Tools::Help::MetaDataCalls()[1].value, c.megabytes);
        EXPECT_EQ(Tools::Help::ShowHelpCalls(), 1);
        // No event of its own: only the support facade's click.
        EXPECT_EQ(w.analytics->events, std::vector<std::string>{"helpshift_click "});
        Store::Coffero::ResetForTests();
        engine::SystemInfo::SetSystemMemorySize(std::nullopt);
    }
}

TEST(SendFeedbackPopupTest, CloseAndTheBackKeyCloseWithoutSupport) {
    for (const char* way : {"CloseButton", "back"}) {
        SCOPED_TRACE(way);
        ResultWorld w;
        Answer answer;
        Open(w, "SendFeedbackPopup", answer);
        Use(w, way);
        ASSERT_TRUE(answer.closed);
        // Unlike RatePopup, which answers false here, this popup passes no value at all.
        EXPECT_FALSE(answer.value.has_value());
        EXPECT_EQ(Tools::Help::ShowHelpCalls(), 0);
        EXPECT_TRUE(Tools::Help::MetaDataCalls().empty());
    }
}

}  // namespace

}  // namespace result_test
