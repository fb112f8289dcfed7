// The in-house record as the local back-end receives it: fields, encodings, parameters.
#include <regex>

#include "analytics/strell/StrellText.h"
#include "sdk/appsflyer/AppsFlyer.h"
#include "tests/analytics/strell/StrellFixture.h"

namespace strell_test {
namespace {

using Analytics::StrellText;
using TivraModule::TivraConstants;

// Builds no sender in advance, since several tests must change the device, the service address or
// the decimal separator first and call Ready() afterwards. Tests about records that are refused or
// not prepared skip Ready() and make the sender without a platform context.
class StrellRecordTest : public StrellTest {
  protected:
    // A sender with its loop running: platform context, valid clock, network.
    void Ready(std::chrono::seconds offset = std::chrono::seconds(0)) {
        // The clock is made valid last, because a new sender's data builder learns the clock only
        // from reports that come after it was built.
        FixProfile();
        StartPlatformContext();
        MakeSender();
        MakeClockValid(offset);
    }
    // The targets of the records sent, after the loop's next cycle.
    std::vector<std::string> SendCycle(std::size_t expected) {
        // When too few records arrive, the failed EXPECT does not stop the test and the short list
        // is still returned. Callers therefore assert its size or read it with at(), which throws
        // instead of reading past the end.
        EXPECT_TRUE(RunUntil([&] { return LogTargets().size() >= expected; }));
        return LogTargets();
    }
};

TEST_F(StrellRecordTest, AnEventWithoutParametersSendsTheTwentySevenFieldsByteForByte) {
    Ready();
    ASSERT_EQ(Send("level_start"), TivraConstants::Success);
    auto targets = SendCycle(1);
    ASSERT_EQ(targets.size(), 1u);
    auto pairs = Pairs(targets[0]);
    // The guid differs from run to run, so it is read from the target and put into the expected
    // text. That comparison cannot judge its form, which is why the pattern is checked separately.
    const std::string guid = Value(pairs, "log_guid");
    EXPECT_TRUE(
        std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << guid;
    // Two encodings stand side by side and must stay apart: logdate and c write a space as %20 and
    // a colon as %3A, while the install time "it" uses + and %3a. Floats may take the form 1E-05,
    // booleans are False and True, and empty fields such as varnok_id keep their key. Values of
    // the running machine go through Escape.
    const std::string expected =
        "/log/?event=level_start&logdate=2024-03-05%2007%3A08%3A09%20GMT&a=hexmerge&b=com.korvane.hexmerge"
        "&vid=vendor-1&v=1.5.0&dv=1.5.0b&o=" +
        StrellText::Escape(engine::ApplicationInfo::operatingSystem()) +
        "&d=" + StrellText::Escape(engine::ApplicationInfo::deviceModel()) +
        "&it=2024-03-01+00%3a00%3a00+GMT&iv=1.4.0a&varnok_id=&tpc=3&tpa=12&ltv=1.5&iaa_revenue=1E-05"
        "&iaa_reward_revenue=0&iaa_reward_imp=4&af_id=" +
        StrellText::Escape(AppsFlyerSdk::AppsFlyer::getAppsFlyerId()) +
        "&c=summer%20sale&af_siteid=&media_source=organic"
        "&af_keywords=&agreed_ad_targeting=False&agreed_tos=True&log_guid=" +
        guid + "&platform=LinuxPlayer";
    EXPECT_EQ(targets[0], expected);
    EXPECT_EQ(pairs.size(), 27u);
    EXPECT_FALSE(Value(pairs, "af_id").empty()) << "the SDK's id of this install";
    EXPECT_EQ(sender_->StoredCount(), 0u) << "forgotten once its request started";
}

// The 27 fields take the indexes 0 to 26, so the parameters begin at 27. They keep the order in
// which they were added, zeta before alpha, and an empty value still sends its pair.
TEST_F(StrellRecordTest, ParametersFollowInMapOrderWithTheirValuesEscaped) {
    Ready();
    ASSERT_EQ(Send("Economy", {{"zeta", "a b&c"}, {"alpha", "x=y#z"}, {"mid", ""}}), TivraConstants::Success);
    auto pairs = Pairs(SendCycle(1).at(0));
    ASSERT_EQ(pairs.size(), 30u);
    EXPECT_EQ(pairs[27], std::make_pair(std::string("zeta"), std::string("a%20b%26c")));
    EXPECT_EQ(pairs[28], std::make_pair(std::string("alpha"), std::string("x%3Dy%23z")));
    EXPECT_EQ(pairs[29], std::make_pair(std::string("mid"), std::string()));
}

// A name that collides with a field makes the record null, so nothing reaches the store, and the
// caller still gets Success. Fail is kept for bad arguments: an empty event name or null
// parameters.
TEST_F(StrellRecordTest, AParameterNamedLikeAFieldStoresNothingAndStillAnswersSuccess) {
    FixProfile();
    MakeSender();
    for (const char* name : {"v", "event", "log_guid"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Send("Economy", {{name, "1"}}), TivraConstants::Success);
        EXPECT_EQ(sender_->StoredCount(), 0u);
    }
    EXPECT_EQ(LinesWith("AnalyticsStrellSender.CreateStrellLogData:: Error - logdata is null"), 3u);
    Analytics::EventParameters p;
    EXPECT_EQ(sender_->SendLog("", p), TivraConstants::Fail);
    EXPECT_EQ(sender_->SendLog("Economy", nullptr), TivraConstants::Fail);
}

TEST_F(StrellRecordTest, FieldsOnceSentUnescapedAreEscaped) {
    // Set before Ready(), so the changed vendor id is in place when the profile and the sender are
    // made.
    device_->vendorId = "ven&dor=1";
    Ready();
    // Set after the sender was built and still found in the record, so the property is read no
    // earlier than the Send.
    Analytics::IUserPropertyHolder::UserProperty().Set("VarnokId", "u&1#2");
    Send("level_start");
    auto pairs = Pairs(SendCycle(1).at(0));
    EXPECT_EQ(pairs.size(), 27u) << "no field injected";
    EXPECT_EQ(Value(pairs, "vid"), "ven%26dor%3D1");
    EXPECT_EQ(Value(pairs, "varnok_id"), "u%261%232");
}

// The base already holds src and a. The field a takes over the second place with its own value and
// is not appended again, so event, the first field without a pair in the base, comes third.
TEST_F(StrellRecordTest, ABaseAddressWithAQueryKeepsItsPairsFirst) {
    WriteServices({{"tallyx_url", backend_.Origin() + "/log/?src=game&a=zz"}});
    Ready();
    Send("level_start");
    auto pairs = Pairs(SendCycle(1).at(0));
    ASSERT_GE(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("src"), std::string("game")));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("a"), std::string("hexmerge")))
        << "the field replaces it in place";
    EXPECT_EQ(pairs[2].first, "event");
}

TEST_F(StrellRecordTest, LogdateCarriesTheServerClocksOffset) {
    Ready(std::chrono::hours(1));
    Send("level_start");
    // The device time is 07:08:09, as the test with zero offset shows. One hour of offset makes it
    // 08:08:09.
    EXPECT_EQ(Value(Pairs(SendCycle(1).at(0)), "logdate"), "2024-03-05%2008%3A08%3A09%20GMT");
}

TEST_F(StrellRecordTest, SessionIsSentAtOnceAndAgainByTheLoopWithTheSameGuid) {
    Ready(std::chrono::hours(1));
    Send("session");
    // With a step of 0.0 the game clock stands still, so the loop's wait cannot run out and this
    // arrival must come from the immediate send.
    ASSERT_TRUE(RunUntil([&] { return LogTargets().size() >= 1; }, 0.0)) << "at once, no game time passed";
    // The device clock jumps: the loop's send computes logdate again from the new offset.
    pump_.clock().SetUtcNow(pump_.clock().UtcNow() + std::chrono::minutes(10));
    auto targets = SendCycle(2);
    ASSERT_EQ(targets.size(), 2u);
    auto first = Pairs(targets[0]);
    auto second = Pairs(targets[1]);
    EXPECT_EQ(Value(first, "log_guid"), Value(second, "log_guid"));
    EXPECT_EQ(Value(first, "logdate"), "2024-03-05%2008%3A08%3A09%20GMT");
    // The event happened at device time 07:08:09. The first send adds the offset of 60 minutes and
    // gives 08:08:09. Moving the device clock 10 minutes forward shrinks the offset to 50 minutes,
    // so the loop's send gives 07:58:09. The guid belongs to the stored record and stays the same.
    EXPECT_EQ(Value(second, "logdate"), "2024-03-05%2007%3A58%3A09%20GMT");
}

TEST_F(StrellRecordTest, WithoutAServerClockARecordIsNotPreparedAndNoClockIsMade) {
    FixProfile();
    MakeSender();
    SetReachable(true);
    Send("session");  // a quit before the platform context, so before the loop made the clock
    // The immediate send merely looks for a clock and gives up when there is none. The record
    // stays stored, so the failed attempt does not lose it.
    EXPECT_FALSE(TivraModule::TimeUtility::ServerTime::HasInstance());
    EXPECT_EQ(LinesWith("AnalyticsStrellSender.SendLogImmediatelyAsync:: Error - parsing logdata"), 1u);
    EXPECT_EQ(sender_->StoredCount(), 1u);
}

TEST_F(StrellRecordTest, APushTokensValuesAreMaskedInTheLogButSent) {
    Ready();
    Send("devicetoken", {{"v1", "tokenpartone"}, {"v2", "tokenparttwo"}, {"v3", ""}});
    auto pairs = Pairs(SendCycle(1).at(0));
    EXPECT_EQ(Value(pairs, "v1"), "tokenpartone");
    EXPECT_EQ(LinesWith("tokenpartone"), 0u);
    // The empty v3 is masked like the others, so the log does not even show which values were
    // empty.
    EXPECT_EQ(LinesWith("&v1=***&v2=***&v3=***"), 1u);
}

TEST_F(StrellRecordTest, TheHubsEventsReachItWithTheirValuesNamed) {
    Ready();
    // Registered with the hub, the sender gets events whose values are a plain list. They are
    // named by position, so "USE_UNDO" becomes v1 and "2" becomes v2.
    ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(sender_));
    Analytics::AnalyticsHelper::LogEvent("Coffero", std::vector<std::string>{"USE_UNDO", "2"});
    auto pairs = Pairs(SendCycle(1).at(0));
    EXPECT_EQ(Value(pairs, "event"), "Coffero");
    EXPECT_EQ(Value(pairs, "v1"), "USE_UNDO");
    EXPECT_EQ(Value(pairs, "v2"), "2");
}

TEST_F(StrellRecordTest, FloatsFollowTheDevicesDecimalSeparator) {
    // Under this separator 1.5 is written "1,5", and the comma is then escaped to %2C. It has to
    // be set before the record is built.
    engine::Culture::SetDecimalSeparatorForTests(',');
    Ready();
    Send("level_start");
    EXPECT_EQ(Value(Pairs(SendCycle(1).at(0)), "ltv"), "1%2C5");
}

}  // namespace
}  // namespace strell_test
