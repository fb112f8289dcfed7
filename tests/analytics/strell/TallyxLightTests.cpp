// The critical-log sender against the local back-end: its reduced record, the advertising id,
// the merging of repeated lines, its URL composition and the loggers' port.
#include <regex>
#include <thread>

#include "analytics/strell/StrellText.h"
#include "engine/bridge/FakeJavaSide.h"
#include "foundation/diagnostics/AnalyticsPorts.h"
#include "tests/analytics/strell/StrellFixture.h"

namespace strell_test {
namespace {

using Analytics::StrellText;
using Analytics::TallyxLight;
using TivraModule::LogValue;
using TivraModule::TivraConstants;

// The four values arrive as v1 to v4. Sending this same list again counts as a repeat, which the
// merging tests rely on.
const std::vector<LogValue> kPlayFail = {"play", "PlaySceneHandler", "OnWillEnter", "OnWillEnter Fail"};

// Drives the static calls of TallyxLight, so there is no sender to build. Its inputs are saved
// preferences, the platform and the clock. Sends are counted from the log and arrivals from the
// back-end, because a repeated line may be merged and start no request.
class TallyxLightTest : public StrellTest {
  protected:
    void SetUp() override {
        StrellTest::SetUp();
        // The record turns the saved "yes" and "no" into true and false.
        engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
        engine::PlayerPrefs::SetString("Targeting_Ads_Agreed", "no");
        // Version and prefix are joined into the field iv with the prefix behind the version:
        // 1.4.0p.
        engine::PlayerPrefs::SetString("InstallVersion", "1.4.0");
        engine::PlayerPrefs::SetString("InstallPrefix", "p");
        SetReachable(true);
    }
    // The targets once `count` have arrived (no game time passes).
    std::vector<std::string> Arrived(std::size_t count) {
        // Waits with a step of 0.0, so the requests must be under way without any loop interval
        // passing. Settle then lets them finish before the caller reads the completion lines in
        // the log.
        EXPECT_TRUE(RunUntil([&] { return LogTargets().size() >= count; }, 0.0));
        EXPECT_TRUE(Settle());
        return LogTargets();
    }
    // Counts the line that carries the composed URL. It is written even when the base is not an
    // address and no request follows, so it also serves the test of the table's bound.
    std::size_t SendsStarted() const { return LinesWith("TallyxLight.SendLogInternal::url: "); }
    void After(double seconds) {
        // Times are measured from BuiltAt(), not from the previous call: After(2.0) followed by
        // After(5.0) stands at 5 s, not 7 s.
        pump_.clock().SetUtcNow(BuiltAt() + std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    }
    // Installs the bridge fake with an advertising id lookup.
    std::shared_ptr<engine::FakeJavaSide> Android(const std::string& id) {
        engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::Android);
        auto side = std::make_shared<engine::FakeJavaSide>();
        // A nested Java class is named with a dollar sign between the outer and the inner name.
        const std::string infoClass = std::string(TallyxLight::AdIdClientClass) + "$Info";
        // The lookup takes two steps: the client class answers with a new info object, and getId
        // on that object gives the id. The lambda holds the class name by value because it is
        // called after this function has returned.
        side->Script(TallyxLight::AdIdClientClass, "getAdvertisingIdInfo",
                     [infoClass](engine::FakeJavaSide& s, engine::JavaHandle, const engine::JavaArgs&) {
                         return engine::JavaValue(s.NewObject(infoClass));
                     });
        side->Script(infoClass, "getId", engine::JavaValue(id));
        engine::JavaBridge::Install(side);
        return side;
    }
};

TEST_F(TallyxLightTest, ACriticalLineSendsTheFifteenFieldsThenItsArguments) {
    ASSERT_EQ(TallyxLight::SendCriticalLog(kPlayFail), TivraConstants::Success);
    auto targets = Arrived(1);
    ASSERT_EQ(targets.size(), 1u);
    auto pairs = Pairs(targets[0]);
    const std::string guid = Value(pairs, "log_guid");
    EXPECT_TRUE(
        std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // The 15 fields are followed by the four arguments. Here vid is "empty" because the platform
    // is not Android, and the booleans are lower case, unlike the False and True of the in-house
    // record.
    EXPECT_EQ(targets[0],
              "/log/?event=critical&logdate=2024-03-05%2007%3A08%3A09%20GMT&a=hexmerge&b=com.korvane.hexmerge"
              "&vid=empty&v=1.5.0&dv=1.5.0&o=" +
                  StrellText::Escape(engine::ApplicationInfo::operatingSystem()) +
                  "&d=" + StrellText::Escape(engine::ApplicationInfo::deviceModel()) +
                  "&iv=1.4.0p&varnok_id=&agreed_ad_targeting=false&agreed_tos=true&log_guid=" + guid +
                  "&platform=LinuxPlayer&v1=play&v2=PlaySceneHandler&v3=OnWillEnter&v4=OnWillEnter%20Fail");
    EXPECT_EQ(LinesWith("TallyxLight.SendLogInternal:: Complete url: "), 1u);
    EXPECT_EQ(LinesWith(", err:, code:200"), 1u);
}

TEST_F(TallyxLightTest, InstallVersionAccountAndArgumentEdges) {
    // Only the version is removed. The saved prefix "p" stays and is put behind the running
    // version, which gives 1.5.0p.
    engine::PlayerPrefs::DeleteKey("InstallVersion");
    Backend::VarnokHelper::SetUserId("u&1");
    // The empty LogValue still takes its place as v1, with no text, so "x=y" is v2 and the record
    // has 15 + 2 = 17 pairs.
    ASSERT_EQ(TallyxLight::SendCriticalLog(std::vector<LogValue>{LogValue(), "x=y"}),
              TivraConstants::Success);
    ASSERT_EQ(TallyxLight::SendCriticalLog(std::vector<LogValue>{}), TivraConstants::Success);
    // A null list is refused and logged, while the empty list before it is a valid line without
    // arguments.
    EXPECT_EQ(TallyxLight::SendCriticalLog(nullptr), TivraConstants::Fail);
    EXPECT_EQ(LinesWith("TallyxLight.SendLog eventParameters is null"), 1u);
    Arrived(2);
    // Both requests may be under way together, so the records are told apart by the order they
    // started and not by arrival.
    auto targets = StartedUrls("TallyxLight.SendLogInternal::url: ");
    ASSERT_EQ(targets.size(), 2u);
    auto first = Pairs(targets[0]);
    EXPECT_EQ(Value(first, "iv"), "1.5.0p") << "the running version when none was saved";
    EXPECT_EQ(Value(first, "varnok_id"), "u%261");
    EXPECT_EQ(Value(first, "v1"), "");
    EXPECT_EQ(Value(first, "v2"), "x%3Dy");
    EXPECT_EQ(first.size(), 17u);
    EXPECT_EQ(Pairs(targets[1]).size(), 15u) << "an empty list sends the fields alone";
}

TEST_F(TallyxLightTest, OnAndroidVidIsTheAdvertisingIdOrEmptyForEachMissingPiece) {
    struct Case {
        const char* name;
        // Changes the fake after Android() has set up a complete lookup, so a case takes away one
        // piece and leaves the rest working.
        std::function<void(engine::FakeJavaSide&)> breakIt;
        std::string id;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"the id", [](engine::FakeJavaSide&) {}, "38400000-8cf0-11bd-b23e-10b96e40000d",
         "38400000-8cf0-11bd-b23e-10b96e40000d"},
        {"the all-zero id", [](engine::FakeJavaSide&) {}, TallyxLight::DefaultAdvertisingId, "empty"},
        {"no activity", [](engine::FakeJavaSide& s) { s.SetActivity({}); }, "a", "empty"},
        {"no client class", [](engine::FakeJavaSide& s) { s.RemoveClass(TallyxLight::AdIdClientClass); }, "a",
         "empty"},
        {"no info",
         [](engine::FakeJavaSide& s) {
             s.Script(TallyxLight::AdIdClientClass, "getAdvertisingIdInfo", engine::JavaValue());
         },
         "a", "empty"},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto side = Android(c.id);
        c.breakIt(*side);
        // The case name is the argument, which makes each line distinct. The clock does not move
        // here, so equal lines would be merged and the later cases would send nothing.
        TallyxLight::SendCriticalLog(std::vector<LogValue>{c.name});
        // Targets pile up over the cases. Waiting for the running total before the next case
        // starts makes back() the record of the current one.
        auto targets = Arrived(++sent);
        ASSERT_EQ(targets.size(), sent);
        auto pairs = Pairs(targets.back());
        EXPECT_EQ(Value(pairs, "vid"), c.expected);
        EXPECT_EQ(Value(pairs, "platform"), "ANDROID");
    }
    // Each missing piece leaves its own line once, which proves that the cases fail at different
    // steps although all of them send "empty".
    EXPECT_EQ(LinesWith("TallyxLight : advertising_id is default value"), 1u);
    EXPECT_EQ(LinesWith("currentActivity is null"), 1u);
    EXPECT_EQ(LinesWith("AdIdClient is null"), 1u);
    EXPECT_EQ(LinesWith("AdInfo is null"), 1u);
    // The platform is still Android, but there is no bridge to ask. The line must go out all the
    // same.
    engine::JavaBridge::Install(nullptr);
    TallyxLight::SendCriticalLog(std::vector<LogValue>{"no bridge"});
    EXPECT_EQ(Value(Pairs(Arrived(sent + 1).back()), "vid"), "empty");
}

TEST_F(TallyxLightTest, RepeatsWithinFiveSecondsAreCountedAndTheFirstLaterOneCarriesTheCount) {
    TallyxLight::SendCriticalLog(kPlayFail);
    After(2.0);
    TallyxLight::SendCriticalLog(kPlayFail);
    EXPECT_EQ(SendsStarted(), 1u) << "a repeat after 2 s sends nothing";
    // Exactly 5 s already counts as past the window. The count takes in the first line: one at 0
    // s, one at 2 s and this one make 3.
    After(5.0);
    TallyxLight::SendCriticalLog(kPlayFail);
    Arrived(2);
    auto targets = StartedUrls("TallyxLight.SendLogInternal::url: ");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(Value(Pairs(targets[0]), "duplicate_count"), "<absent>");
    EXPECT_EQ(Value(Pairs(targets[1]), "duplicate_count"), "3");
    EXPECT_EQ(Pairs(targets[1]).back().first, "duplicate_count");
    // The send that carries the count also removes the entry, so the next equal line starts afresh
    // and goes out without a count.
    EXPECT_EQ(TallyxLight::AggregatorCount(), 0u);

    // A new entry: three repeats within 5 s and a fourth at 6 s give two sends, the second with 5.
    for (double at : {10.0, 11.0, 12.0, 13.0, 16.0}) {
        // The line at 10 s is sent and opens the entry, those at 11, 12 and 13 s raise its count
        // to 4, and the one at 16 s is 6 s after the opening and goes out as the fifth.
        After(at);
        TallyxLight::SendCriticalLog(kPlayFail);
    }
    Arrived(4);
    targets = StartedUrls("TallyxLight.SendLogInternal::url: ");  // in the order sent
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(Value(Pairs(targets[2]), "duplicate_count"), "<absent>");
    EXPECT_EQ(Value(Pairs(targets[3]), "duplicate_count"), "5");
}

// The first three arguments agree and only the last differs, so the merge key must cover all of
// them. Both lines are sent and each has an entry.
TEST_F(TallyxLightTest, LinesDifferingInOneArgumentAreSeparate) {
    TallyxLight::SendCriticalLog(kPlayFail);
    TallyxLight::SendCriticalLog(std::vector<LogValue>{"play", "PlaySceneHandler", "OnWillEnter", "other"});
    EXPECT_EQ(SendsStarted(), 2u);
    EXPECT_EQ(TallyxLight::AggregatorCount(), 2u);
    Arrived(2);
}

TEST_F(TallyxLightTest, TheMergeTableDropsItsOldestEntryPastItsBound) {
    // Entries only, no requests: the base address is not one.
    WriteServices({{"tallyx_url", "not an address"}});
    // The loop includes the bound itself, so it makes one distinct line more than the table holds,
    // and "0", the oldest, is pushed out.
    for (std::size_t i = 0; i <= TallyxLight::MaxAggregators; ++i)
        TallyxLight::SendCriticalLog(std::vector<LogValue>{std::to_string(i)});
    EXPECT_EQ(TallyxLight::AggregatorCount(), TallyxLight::MaxAggregators);
    // One second is inside the merge window. A line that is sent again now must have lost its
    // entry; it cannot merely have expired.
    After(1.0);
    // The first line's entry went first: it counts as new again and would be sent.
    const std::size_t before = SendsStarted();
    TallyxLight::SendCriticalLog(std::vector<LogValue>{"0"});
    EXPECT_EQ(SendsStarted(), before + 1);
    // Adding "0" again pushed out the next oldest entry, "1". The entry of "500" is untouched, so
    // this line is counted and not sent.
    TallyxLight::SendCriticalLog(std::vector<LogValue>{"500"});
    EXPECT_EQ(SendsStarted(), before + 1) << "a kept entry still merges";
}

TEST_F(TallyxLightTest, TheLenientUriComposition) {
    struct Case {
        std::string base;
        std::string expected;
    };
    Analytics::StringDict fields;
    fields.AddNew("event", "critical");
    fields.AddNew("a", "x");
    const std::vector<Case> cases = {
        {"http://h/log/", "http://h/log/?event=critical&a=x"},
        {"http://h/log/?", "http://h/log/?event=critical&a=x"},
        {"http://h/log/??k=1&a=old", "http://h/log/?k=1&a=x&event=critical"},
        {"http://h/log/?k=1&k=2", "http://h/log/?k=2&event=critical&a=x"},
        {"http://h/log/?bad&x=1=2&=v&ok=1", "http://h/log/?=v&ok=1&event=critical&a=x"},
        {"http://h/log/?k=1#top", "http://h/log/?k=1&event=critical&a=x#top"},
    };
    // Fields whose key is already in the base replace that value in its place and the others
    // follow in their own order: "a=old" becomes "a=x" before event is added.
    for (const Case& c : cases) EXPECT_EQ(TallyxLight::AddDict2Uri(c.base, fields), c.expected) << c.base;
    EXPECT_EQ(TallyxLight::ConvertDict2UriQuery({}), "");
    EXPECT_EQ(TallyxLight::ConvertUriQuery2Dict("").Count(), 0u);
}

TEST_F(TallyxLightTest, LinesFromTwoThreadsAtOnceAreHandedToTheMainThread) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The index t is captured by value because the loop variable changes while the thread
        // runs. It also goes into the text, so the lines of the two threads never merge with each
        // other.
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                TallyxLight::SendCriticalLog(std::vector<LogValue>{"thread" + std::to_string(t), i % 5});
        });
    }
    for (auto& thread : threads) thread.join();
    // Both threads have ended, yet none of their 40 calls has built a URL: the work is still
    // queued.
    EXPECT_EQ(SendsStarted(), 0u) << "nothing built off the main thread";
    // Runs the queued work on this thread. The clock stands still, so the four calls of each
    // distinct line fall into one window: the first is sent and the other three are counted.
    engine::Scheduler::DrainForTests();
    EXPECT_EQ(SendsStarted(), 10u) << "two threads, five distinct lines each";
    EXPECT_EQ(TallyxLight::AggregatorCount(), 10u);
    Arrived(10);
}

TEST_F(TallyxLightTest, BothLoggersReachItThroughTheFoundationsPort) {
    // The foundation's loggers know only this port, so the sender must be installed before they
    // log.
    TivraModule::CriticalLogSender::Install(std::make_shared<Analytics::TallyxLightSender>());
    // The exception comes first and is not sent, so "play" is v1 and the four texts end at v4. The
    // Debugger call below has no exception, and its four values fill v1 to v4 directly.
    TivraModule::TivraLogger::Critical(std::runtime_error("boom"), "play", "PlaySceneHandler", "OnWillEnter",
                                       "OnWillEnter Fail");
    TivraModule::Debugger::Critical("flow", "Director", "Run", "Run Fail");
    Arrived(2);
    auto targets = StartedUrls("TallyxLight.SendLogInternal::url: ");
    ASSERT_EQ(targets.size(), 2u);
    auto first = Pairs(targets[0]);
    EXPECT_EQ(Value(first, "v1"), "play") << "the leading failure object is left out";
    EXPECT_EQ(Value(first, "v4"), "OnWillEnter%20Fail");
    EXPECT_EQ(Value(first, "v5"), "<absent>");
    EXPECT_EQ(Value(Pairs(targets[1]), "v4"), "Run%20Fail");
}

}  // namespace
}  // namespace strell_test
