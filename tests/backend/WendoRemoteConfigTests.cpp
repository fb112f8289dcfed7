// The remote configuration stand-in: default values with their source, a missing key, the
// fetch that fails on the next frame, and the typed readings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend/WendoRemoteConfig.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"

namespace {

using Backend::ConfigValue;
using Backend::ValueSource;
using Backend::WendoRemoteConfig;

// Clears the shared configuration before and after every test. GetInstance hands out one object
// for the whole process, so defaults set by one test would otherwise still answer in the next.
class WendoRemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_testing::InstallLoggersAndPrefs(sandbox_);
        WendoRemoteConfig::ResetForTests();
    }
    void TearDown() override {
        WendoRemoteConfig::ResetForTests();
        // Takes out the preference store again, so that nothing from this test is read by a later
        // one.
        engine::PlayerPrefs::Install(nullptr);
    }
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::FramePump pump_;
};

TEST_F(WendoRemoteConfigTest, DefaultsAnswerWithTheirSourceAndAMissingKeyWarns) {
    WendoRemoteConfig& config = WendoRemoteConfig::GetInstance();
    // Compares addresses: both calls must give the very same object, not two equal ones.
    EXPECT_EQ(&config, &WendoRemoteConfig::GetInstance());
    config.SetDefaults({{"interstitialTriggerLevel", "2"}, {"flag", "True"}});
    ConfigValue level = config.GetValue("interstitialTriggerLevel");
    EXPECT_EQ(level.Source, ValueSource::DefaultValue);
    EXPECT_EQ(level.StringValue, "2");

    // The capture begins after the known key was read, so the warning has to come from the lookup
    // of the missing one.
    testing_support::CapturingConsole console;
    ConfigValue missing = config.GetValue("nothing");
    // A missing key is no failure: the text is empty, and only the source tells it from a default
    // that is itself empty.
    EXPECT_EQ(missing.Source, ValueSource::StaticValue);
    EXPECT_EQ(missing.StringValue, "");
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "nothing"));
}

TEST_F(WendoRemoteConfigTest, AFetchCompletesWithFalseOnTheNextFrameAndKeepsTheDefaults) {
    WendoRemoteConfig& config = WendoRemoteConfig::GetInstance();
    config.SetDefaults({{"interstitialTriggerLevel", "2"}});
    engine::Task<bool> fetch = config.FetchAndActivateAsync(0.0);
    // The call must return with the task still open, so that a caller can see Pending before the
    // frame that settles it.
    EXPECT_FALSE(fetch.IsCompleted());
    EXPECT_EQ(config.Info().lastFetchStatus, Backend::LastFetchStatus::Pending);
    pump_.Frame();
    ASSERT_TRUE(fetch.IsCompleted());
    EXPECT_FALSE(fetch.Result());
    EXPECT_EQ(config.Info().lastFetchStatus, Backend::LastFetchStatus::Failure);
    EXPECT_EQ(config.Info().lastFetchFailureReason, Backend::FetchFailureReason::Error);
    EXPECT_NE(config.Info().ToString().find("LastFetchStatus: Failure, LastFetchFailureReason: Error"),
              std::string::npos);
    // The failed fetch takes nothing away: the key still answers from the defaults.
    EXPECT_EQ(config.GetValue("interstitialTriggerLevel").Source, ValueSource::DefaultValue);
}

TEST_F(WendoRemoteConfigTest, TypedReadingsParseTheTextOrAnswerNothing) {
    // An empty optional means that this reading must give no value, which is different from zero
    // or false.
    struct Case {
        const char* text;
        std::optional<std::int64_t> asLong;
        std::optional<double> asDouble;
        std::optional<bool> asBool;
    };
    // The whole text has to fit the type: "12abc" gives nothing rather than 12. The twenty nines
    // exceed the largest 64-bit integer, 9223372036854775807, so only the double answers, rounded
    // to 1e20. "1" also reads as true, while "2" is no boolean.
    const Case cases[] = {
        {"2", 2, 2.0, std::nullopt},
        {"1", 1, 1.0, true},
        {"-7", -7, -7.0, std::nullopt},
        {"2.5", std::nullopt, 2.5, std::nullopt},
        {"TRUE", std::nullopt, std::nullopt, true},
        {"false", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, 1e20, std::nullopt},
        {"12abc", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Built by hand, without the configuration, so that only the parsing is tested.
        ConfigValue value{ValueSource::RemoteValue, c.text};
        EXPECT_EQ(value.LongValue(), c.asLong);
        EXPECT_EQ(value.DoubleValue(), c.asDouble);
        EXPECT_EQ(value.BooleanValue(), c.asBool);
    }
}

}  // namespace
