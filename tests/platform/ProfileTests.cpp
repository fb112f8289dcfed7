// The user profile: level bits, ids, install and version records, sessions, the country
// lookup against a loopback geo service, and frame-rate history.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/NetworkFrames.h"

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraPlatform::Profile;

namespace {

// Listens for the version broadcast. It registers in Awake, so the component has to be added
// before the version check runs. The payload must be exactly a vector of strings, or any_cast
// throws.
class VersionReceiver final : public engine::Behaviour {
  public:
    std::vector<std::vector<std::string>> received;

  protected:
    void Awake() override {
        RegisterMessage("OnAppVersionChanged", [this](const std::any& arg) {
            received.push_back(std::any_cast<std::vector<std::string>>(arg));
        });
    }
};

// The expected values in these tests rest on a fake clock that starts at 2026-01-01 00:00 UTC and
// on an application version of 1.5.0.
class ProfileTest : public platform_testing::ScriptedNativeTest {
  protected:
    // What a new process sees: the stored preferences, fresh in-memory state.
    static void NextLaunch() { Profile::ResetForTests(); }
};

// A level and what it should decode to. The set member lists the flag getters expected to be true,
// leaving out IsLogLocal, which the test adds to every case.
struct LevelCase {
    const char* name;
    std::int32_t level;
    std::vector<bool (*)()> set;
    float frequency;
};

// Getters are matched by address, so their order here is free. A flag missing from this list is
// not checked for being wrongly set by another flag's bit.
bool (*const kAllFlags[])() = {&Profile::IsSuperUser,   &Profile::IsLogLocal,  &Profile::IsLogRemote,
                               &Profile::IsEnableCheat, &Profile::IsAdTest,    &Profile::IsDummyIAP,
                               &Profile::IsDummyAD,     &Profile::IsEchoInput, &Profile::IsHollex,
                               &Profile::IsIapWhale};

// WithParamInterface adds only the parameter, because ProfileTest already brings the gtest base
// class and TestWithParam would bring a second one.
class UserLevelTable : public ProfileTest, public ::testing::WithParamInterface<LevelCase> {};

// Each getter is checked against each level, so a bit that leaks into another flag fails as surely
// as one that is not read. LOG_LOCAL is added to the level before it is set, which is why
// IsLogLocal is expected to be true throughout.
TEST_P(UserLevelTable, BitsAndFrequencyNibble) {
    const LevelCase& c = GetParam();
    Profile::SetUserLv(c.level | Profile::LOG_LOCAL);
    for (auto flag : kAllFlags) {
        bool expected = flag == &Profile::IsLogLocal;
        for (auto set : c.set) expected = expected || set == flag;
        EXPECT_EQ(flag(), expected) << c.name;
    }
    EXPECT_FLOAT_EQ(Profile::AdFrequency(), c.frequency) << c.name;
}

// Bits 8 to 11 hold the ad frequency in quarters: 1 gives 0.25, 8 gives 2.0 and 15 gives 3.75. The
// default level and the 1024 in Developer are both 4 << 8, hence 1.0. A level that sets flags but
// leaves these bits empty gets 0, not the default frequency.
const LevelCase kLevelCases[] = {
    {"Default", Profile::DEFAULT_USER_LV, {}, 1.0f},
    {"QuarterFrequency", 1 << 8, {}, 0.25f},
    {"FullNibble", 15 << 8, {}, 3.75f},
    {"WhaleWithoutNibble", Profile::IAP_WHALE, {&Profile::IsIapWhale}, 0.0f},
    {"Developer",
     Profile::SUPERUSER | Profile::ENABLE_CHEAT | Profile::ECHO_INPUT | 1024,
     {&Profile::IsSuperUser, &Profile::IsEnableCheat, &Profile::IsEchoInput},
     1.0f},
    {"Segments",
     Profile::HOLLEX | Profile::DUMMY_AD | Profile::DUMMY_IAP | Profile::AD_TEST | Profile::LOG_REMOTE |
         (8 << 8),
     {&Profile::IsHollex, &Profile::IsDummyAD, &Profile::IsDummyIAP, &Profile::IsAdTest,
      &Profile::IsLogRemote},
     2.0f},
};

INSTANTIATE_TEST_SUITE_P(Levels, UserLevelTable, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 1024 is 4 << 8, four quarters, which is printed as FQ(1) without decimals.
TEST_F(ProfileTest, TheDefaultLevelIs1024WithNoFlag) {
    EXPECT_EQ(Profile::UserLv(), 1024);
    EXPECT_EQ(
        Profile::ToString(),
        "SU(False) LL(False) LR(False) EC(False) AT(False) DI(False) DA(False) EI(False) IW(False) FQ(1)");
}

// 536871936 is the LOG_LOCAL bit, 536870912, plus 1024. A level below one is not ignored: the
// default is applied and stored in its place, and the completion event still fires, so one good
// and two bad calls make three.
TEST_F(ProfileTest, SetUserLvSwitchesBothLoggersAndRejectsLevelsBelowOne) {
    int completed = 0;
    Profile::OnCompleteSetUserLv().Add([&] { ++completed; });
    Profile::SetUserLv(Profile::LOG_LOCAL | 1024);
    EXPECT_TRUE(TivraModule::TivraLogger::EnableLocalLog());
    EXPECT_TRUE(TivraModule::Debugger::EnableLocalLog());
    EXPECT_EQ(LinesWith("Profile.SetUserLv: 536871936  SU(False) LL(True) LR(False)").size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("Profile.userLv"), 536871936);
    EXPECT_GT(store_->UnsavedWrites(), 0) << "the level reaches storage at the next save";

    for (int bad : {0, -5}) {
        Profile::SetUserLv(bad);
        EXPECT_EQ(Profile::UserLv(), 1024);
        EXPECT_EQ(PlayerPrefs::GetInt("Profile.userLv"), 1024);
        EXPECT_TRUE(
            ForwardedContains("Profile.SetUserLv out of range set to default : " + std::to_string(bad)));
    }
    // Both loggers were on after the first call. The default level lacks LOG_LOCAL, so applying it
    // turns them off.
    EXPECT_FALSE(TivraModule::TivraLogger::EnableLocalLog());
    EXPECT_FALSE(TivraModule::Debugger::EnableLocalLog());
    EXPECT_EQ(completed, 3);
}

// 41 characters are the 36 of the id plus "_GUID". Unlike the user level, a new id is saved at
// once, so no write is left waiting.
TEST_F(ProfileTest, TheUuidIsMadeOnceAndKept) {
    const std::string uuid = Profile::UUID();
    ASSERT_EQ(uuid.size(), 41u);
    EXPECT_EQ(uuid.substr(36), "_GUID");
    EXPECT_EQ(PlayerPrefs::GetString("UUID"), uuid);
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    NextLaunch();
    EXPECT_EQ(Profile::UUID(), uuid);
}

// An empty answer is cached like any other: the device now has an id, but it is not asked again
// until the next launch. The lines are counted because a plain contains check would not notice a
// repeated warning.
TEST_F(ProfileTest, AMissingVendorIdWarnsOnceAndStaysEmpty) {
    native_->vendorId = "";
    EXPECT_EQ(Profile::VID(), "");
    native_->vendorId = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(Profile::VID(), "") << "cached for the run";
    auto forwarded = Forwarded();
    EXPECT_EQ(std::count_if(
                  forwarded.begin(), forwarded.end(),
                  [](const std::string& l) { return l.find("Profile.VID not found") != std::string::npos; }),
              1);
    NextLaunch();
    EXPECT_EQ(Profile::VID(), "0123456789abcdef0123456789abcdef");
}

// The offset is set before the first read because that read fixes the install time: 00:00 UTC
// becomes 09:00 local. The stored text stays in UTC and is URL-encoded, with "+" for a space and
// "%3a" for a colon. The same read also records the install version.
TEST_F(ProfileTest, TheInstallTimeRoundTripsThroughItsUtcText) {
    pump_.clock().SetLocalOffset(std::chrono::hours(9));
    const DateTime installed = Profile::InstallTime();
    EXPECT_EQ(installed, DateTime(2026, 1, 1, 9, 0, 0)) << "held in local time";
    EXPECT_EQ(PlayerPrefs::GetString("InstallTime"), "2026-01-01+00%3a00%3a00+GMT");
    EXPECT_EQ(Profile::InstallTimeStr(), "2026-01-01+00%3a00%3a00+GMT");
    EXPECT_EQ(PlayerPrefs::GetString("InstallVersion"), "1.5.0");
    EXPECT_FALSE(Profile::IsVersionChanged());
    // Three days and 60 seconds after the install, which counts as 3 days. The relaunch makes the
    // profile rebuild the local time from the stored text.
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 3 * 86400 + 60)));
    NextLaunch();
    EXPECT_EQ(Profile::InstallTime(), installed);
    EXPECT_EQ(Profile::DaysAfterInstall(), 3);
    EXPECT_FALSE(Profile::IsVersionChanged());
}

// The bad text is replaced in the store too, so the next launch finds a readable time. With no
// local offset set, local time and UTC are the same here.
TEST_F(ProfileTest, AnUnreadableInstallTimeWarnsAndRestartsAtNow) {
    PlayerPrefs::SetString("InstallTime", "yesterday");
    EXPECT_EQ(Profile::InstallTime(), DateTime(2026, 1, 1));
    EXPECT_TRUE(ForwardedContains("Profile.InstallTime parse Error : yesterday"));
    EXPECT_EQ(PlayerPrefs::GetString("InstallTime"), "2026-01-01+00%3a00%3a00+GMT");
}

// Both version keys are seeded to imitate an update from 0.9.0 to 1.5.0. The check moves the
// stored version forward, yet IsVersionChanged stays true until the next launch, so code that asks
// later in the run still learns of the update.
TEST_F(ProfileTest, AVersionChangeIsBroadcastOnceWithTheOldAndNewVersions) {
    PlayerPrefs::SetString("InstallVersion", "0.9.0");
    PlayerPrefs::SetString("CurrentVersion", "0.9.0");
    auto* receiver = engine::GameObject::Create("Director")->AddComponent<VersionReceiver>();
    EXPECT_EQ(Profile::OldVersion(), "0.9.0");
    EXPECT_TRUE(Profile::IsVersionChanged());
    EXPECT_EQ(Profile::CheckCurrentVersion(), TivraConstants::Success);
    ASSERT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(receiver->received[0], (std::vector<std::string>{"0.9.0", "1.5.0"}));
    EXPECT_EQ(LinesWith("Profile.OnAppVersionChanged 0.9.0 => 1.5.0").size(), 1u);
    EXPECT_TRUE(Profile::IsVersionChanged()) << "for the whole run";
    EXPECT_EQ(PlayerPrefs::GetString("CurrentVersion"), "1.5.0");

    // The receiver outlives the simulated restart, so an unchanged count shows that the second
    // check sent nothing.
    NextLaunch();
    Profile::CheckCurrentVersion();
    EXPECT_FALSE(Profile::IsVersionChanged());
    EXPECT_EQ(receiver->received.size(), 1u);
}

// The install prefix follows SetPrefix while the recorded install version is the running one. Once
// they differ, "B" no longer replaces the "A" kept from the install.
TEST_F(ProfileTest, TheInstallPrefixIsFixedWhileOnTheInstallVersion) {
    Profile::SetPrefix("A");
    EXPECT_EQ(Profile::InstallPrefix(), "A");
    PlayerPrefs::SetString("InstallVersion", "0.9.0");  // as after an update
    NextLaunch();
    Profile::SetPrefix("B");
    EXPECT_EQ(Profile::InstallPrefix(), "A");
}

// The day is the UTC date: at 23:58 UTC it is already 08:58 on 2 January locally, yet the count is
// filed under 1 January. Count and time keep separate date keys, and each rolls over when it is
// read.
TEST_F(ProfileTest, DailyCountsRollOverAtTheUtcDate) {
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 86400 - 120)));  // 23:58 UTC
    pump_.clock().SetLocalOffset(std::chrono::hours(9));  // already the next day locally
    EXPECT_EQ(Profile::DailySessionCount(), 0);
    EXPECT_EQ(PlayerPrefs::GetString("DailySessionCountDate"), "2026-01-01");
    Profile::SetDailySessionCount(3);
    EXPECT_EQ(Profile::DailySessionCount(), 3);

    // Reading the time also updates it, adding what has passed since the previous read: 30
    // seconds, then 30 more for 60. The session start has to be set before the frames run.
    Profile::UpdateSessionStartTime();
    pump_.Seconds(30, 0.1);
    EXPECT_NEAR(Profile::DailySessionTime(), 30.0f, 0.2f) << "the first read counts the session";
    pump_.Seconds(30, 0.1);
    EXPECT_NEAR(Profile::DailySessionTime(), 60.0f, 0.2f) << "only the time between the reads is added";

    // 150 seconds after 23:58 is 00:00:30 on 2 January. The count restarts at 0, but the daily
    // time becomes 150, the whole session of 30 + 30 + 90 seconds, and not just the 30 seconds
    // since midnight.
    pump_.Seconds(90, 0.1);  // past midnight UTC
    EXPECT_EQ(Profile::DailySessionCount(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("DailySessionCount"), 0);
    EXPECT_NEAR(Profile::DailySessionTime(), 150.0f, 0.3f) << "the new day starts with the session so far";
    EXPECT_EQ(PlayerPrefs::GetString("DailySessionDate"), "2026-01-02");
    EXPECT_NEAR(Profile::AccumSessionTime(), 150.0f, 0.3f);
    Profile::SetAccumSessionCount(Profile::AccumSessionCount() + 1);
    EXPECT_EQ(PlayerPrefs::GetInt("AccumSessionCount"), 1);
}

// Setting an empty country puts the default back instead of keeping KR, and only that call logs
// the message.
TEST_F(ProfileTest, TheCountryDefaultsToZZ) {
    EXPECT_EQ(Profile::UserCountry(), "ZZ");
    Profile::SetUserCountry(std::string("KR"));
    EXPECT_EQ(Profile::UserCountry(), "KR");
    Profile::SetUserCountry(std::string());
    EXPECT_EQ(Profile::UserCountry(), "ZZ");
    EXPECT_EQ(LinesWith("Profile.SetUserCountry: country is null or empty").size(), 1u);
}

// With no samples the rate reads as a huge number, not zero. Then 121 samples go in, and an
// average over all of them would be about 59.5, so exactly 60 shows that the leading 0 is gone.
// Memory gets no sample and keeps its large start value.
TEST_F(ProfileTest, FrameRateHistoryKeeps120Samples) {
    EXPECT_FLOAT_EQ(Profile::FPS(), 1.0e9f);
    Profile::UpdateFPSHistory(0);
    for (int i = 0; i < 120; ++i) Profile::UpdateFPSHistory(60);
    EXPECT_FLOAT_EQ(Profile::FPS(), 60.0f) << "the 121st sample dropped the first";
    EXPECT_FLOAT_EQ(Profile::UsedMemory(), 999999999.0f);
}

// An absent code fails with a report. An accepted one is not written to the preferences, so a
// relaunch forgets it.
TEST_F(ProfileTest, EducationCodesAreHeldForTheRunOnly) {
    EXPECT_EQ(Profile::AuthorizeEduUser(std::nullopt), TivraConstants::Fail);
    EXPECT_TRUE(ForwardedContains("Profile.AuthorizeEduUser::Null or Empty userCode"));
    EXPECT_EQ(Profile::AuthorizeEduUser(std::string("class-7")), TivraConstants::Success);
    EXPECT_TRUE(Profile::IsEduUser());
    NextLaunch();
    EXPECT_FALSE(Profile::IsEduUser());
}

// Runs the country lookup over real HTTP against a server in the test process. The handler reads
// answer_ when a request arrives, on the server's thread, so a test should change it only while no
// lookup is running.
class GeoLookupTest : public ProfileTest {
  protected:
    // The base fixture marks the network as unreachable, so the override has to come after its
    // SetUp. The service file goes into the assets folder that the base made the resource root,
    // which is how the lookup finds this server's address.
    void SetUp() override {
        ProfileTest::SetUp();
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        server_.Route("GET", "/geo", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(answer_, "application/json");
        });
        server_.Start();
        assets_.Write("tivraplatform.services.json",
                      R"({"geo_lookup_url":")" + server_.Url("/geo") + R"("})");
    }
    // The server stops first, because its handler uses members of this fixture.
    void TearDown() override {
        server_.Stop();
        ProfileTest::TearDown();
    }
    // Pumps frames until the lookup ends and returns its code. EXPECT is used because gtest's
    // ASSERT macros need a function that returns void.
    std::int32_t Lookup() {
        engine::Task<std::int32_t> lookup = Profile::GetUserCountry();
        EXPECT_TRUE(testing_support::NetworkFramesUntil(
            pump_, [&] { return lookup.IsCompleted(); }, 1.0 / 60.0));
        return lookup.Result();
    }

    testing_support::LoopbackServer server_;
    std::string answer_;
};

// DE is stored first so that a rejected answer is seen to leave the old country alone, not reset
// it to ZZ. Lower case, a long name, an empty or missing member, an empty body and broken JSON are
// all turned down.
TEST_F(GeoLookupTest, OnlyATwoLetterUpperCaseCountryIsStored) {
    answer_ = R"({"country":"DE","city":"Berlin"})";
    EXPECT_EQ(Lookup(), TivraConstants::Success);
    EXPECT_EQ(Profile::UserCountry(), "DE");
    EXPECT_EQ(LinesWith("Core :: Profile :: GetUserCountry :: User Country: DE").size(), 1u);
    for (const char* answer : {R"({"country":"germany"})", R"({"country":"de"})", R"({"country":""})",
                               R"({"city":"Paris"})", "", "not json"}) {
        answer_ = answer;
        Lookup();
        EXPECT_EQ(Profile::UserCountry(), "DE") << answer;
    }
    // A number where text is expected fails the lookup itself. The downloading flag must drop on
    // this path too, or later lookups would be refused. The 8 requests are one good, six rejected
    // and this one.
    answer_ = R"({"country":7})";
    EXPECT_EQ(Lookup(), TivraConstants::Fail) << "not a map of text members";
    EXPECT_FALSE(Profile::IsCountryDataDownloading());
    EXPECT_EQ(LinesWith("KorvaneRequest.Get url : " + server_.Url("/geo")).size(), 8u);
}

// The flag goes up inside the first call, before any frame runs. The second call sees it, logs,
// and returns a finished task, so one request reaches the server.
TEST_F(GeoLookupTest, ASecondLookupWhileOneRunsSendsNothing) {
    answer_ = R"({"country":"FR"})";
    engine::Task<std::int32_t> first = Profile::GetUserCountry();
    EXPECT_TRUE(Profile::IsCountryDataDownloading());
    engine::Task<std::int32_t> second = Profile::GetUserCountry();
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(LinesWith("ControlCenter.GetControlCenterInfo::isDataDownLoading").size(), 1u);
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_, [&] { return first.IsCompleted(); }, 1.0 / 60.0));
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(Profile::UserCountry(), "FR");
}

// Being offline is not an error: the lookup reports success, sends nothing and leaves the country
// at its default.
TEST_F(GeoLookupTest, WithoutNetworkNoRequestIsMade) {
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    answer_ = R"({"country":"FR"})";
    EXPECT_EQ(Lookup(), TivraConstants::Success);
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Profile::UserCountry(), "ZZ");
}

// Init reports progress once, as 1.0, and finishes before any frame has run, while the lookup it
// started is still going. The test therefore waits on the downloading flag, as Init's own task
// says nothing about the country.
TEST_F(GeoLookupTest, InitAppliesTheStoredLevelAndStartsTheLookup) {
    PlayerPrefs::SetInt("Profile.userLv", Profile::LOG_LOCAL | Profile::ENABLE_CHEAT | 1024);
    answer_ = R"({"country":"BR"})";
    std::vector<float> reported;
    engine::Task<void> init =
        Profile::Init(TivraPlatform::MakeProgress([&](float v) { reported.push_back(v); }));
    EXPECT_TRUE(init.IsCompleted()) << "nothing is awaited";
    EXPECT_EQ(reported, (std::vector<float>{1.0f}));
    EXPECT_TRUE(Profile::IsEnableCheat());
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_, [&] { return !Profile::IsCountryDataDownloading(); }, 1.0 / 60.0));
    EXPECT_EQ(Profile::UserCountry(), "BR");
}

}  // namespace
