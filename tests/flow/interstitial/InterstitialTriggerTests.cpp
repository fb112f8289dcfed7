// The interstitial trigger and the remote-configuration helper, frame by frame: the start-up
// waits, the mode each user gets, the per-game check and when it ends, and the value logs.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "backend/WendoRemoteConfig.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemInfo.h"
#include "flow/interstitial/InterstitialTriggerHelper.h"
#include "flow/quality/QualitySettingHandler.h"
#include "flow/remoteconfig/TivraRemoteConfigHelper.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "puzzle/game/Zentra.h"
#include "store/Coffero.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"

namespace {

using Flow::InterstitialTriggerHelper;
using Flow::QualitySettingHandler;
using Flow::TivraRemoteConfigHelper;

// The services under test keep static state, so the fixture resets them both before and after a
// test. No ad manager is installed until a test first calls Ads(), which lets a test choose the
// moment one appears.
class InterstitialTriggerTest : public ::testing::Test {
  protected:
    // The device model and memory size are set after Reset, since Reset also clears SystemInfo.
    // The console is created last, so it captures output from the test body rather than from this
    // set-up.
    void SetUp() override {
        store_ = platform_testing::InstallLoggersAndPrefs(sandbox_);
        Reset();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::SystemInfo::SetDeviceModel("PC");
        engine::SystemInfo::SetSystemMemorySize(8192);
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        console_.reset();
        ads_.reset();
        Reset();
        engine::PlayerPrefs::Install(nullptr);
    }
    // Static state only: the preferences and ads_ are left alone. The table test that calls this
    // between its cases therefore drops ads_ and sets the play count again by itself.
    static void Reset() {
        InterstitialTriggerHelper::ResetForTests();
        QualitySettingHandler::ResetForTests();
        Backend::WendoRemoteConfig::ResetForTests();
        Ads::AdManager::ResetForTests();
        Store::Coffero::ResetForTests();
        engine::SystemInfo::ResetForTests();
        TivraPlatform::Profile::ResetForTests();
    }
    // The first call creates and installs the manager, and later calls return the same one. A bare
    // Ads() statement is thus the step that makes a manager available. After ads_.reset() the next
    // call installs a new one with an empty run list.
    Ads::ScriptedAdManager& Ads() {
        if (!ads_) {
            ads_ = std::make_shared<Ads::ScriptedAdManager>();
            Ads::AdManager::Install(ads_);
        }
        return *ads_;
    }
    // Writes the stored count directly, without raising new-game events, so a test can start right
    // at the edge of the level.
    static void SetCount(int count) {
        engine::PlayerPrefs::SetInt(InterstitialTriggerHelper::PlayCountKey, count);
    }
    static void Rich(bool rich) {
        // The flag is captured by value because the port outlives this call. Calling again
        // replaces the answer, which is how a user starts paying halfway through a test.
        Store::Coffero::SetPort([rich] { return rich; });
    }
    // The lines' texts without the platform logger's "M|frame|" prefix.
    std::vector<std::string> Lines(const std::string& text) const {
        std::vector<std::string> out;
        for (std::string line : platform_testing::LinesWith(*console_, text)) {
            // Cuts at the first match, so "M|12|Some text" searched for "Some" gives "Some text".
            // If the text is not found, the line is kept whole rather than passing npos to substr,
            // which would throw.
            std::size_t at = line.find(text);
            out.push_back(line.substr(at == std::string::npos ? 0 : at));
        }
        return out;
    }
    bool Has(const std::string& text) const { return !Lines(text).empty(); }

    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
    testing_support::FramePump pump_;
    std::shared_ptr<Ads::ScriptedAdManager> ads_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

// The level here is 10. At launch 10 is not greater than 10, so the manager starts in mode 257 and
// the check is registered. The new game raises the count to 11, which passes the level, and the
// manager is run again in mode 273.
TEST_F(InterstitialTriggerTest, TheCountMustExceedTheLevelAndThe11thGameSwitchesInterstitialsOn) {
    SetCount(10);
    Ads();
    InterstitialTriggerHelper::AfterInitCoffero();
    EXPECT_EQ(Ads().runs, std::vector<std::int32_t>{257});
    EXPECT_TRUE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    EXPECT_TRUE(Has("InterstitialTriggerHelper::Stop AdManager"));
    EXPECT_TRUE(Has("InterstitialTriggerHelper::Register Check Trigger Called"));

    Puzzle::View::Zentra::OnNewGame.Raise();
    EXPECT_EQ(InterstitialTriggerHelper::GetPlayCount(), 11);
    // One stop and two runs, with the manager left running: the first mode is ended and the second
    // takes its place.
    EXPECT_EQ(Ads().stops, 1);
    EXPECT_EQ(Ads().runs, (std::vector<std::int32_t>{257, 273}));
    EXPECT_TRUE(Ads().Running());
    EXPECT_FALSE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    EXPECT_TRUE(Has("InterstitialTriggerHelper::User is Over Trigger Level. Run ads and stop trigger check"));
    EXPECT_TRUE(Has("InterstitialTriggerHelper::UnRegister Check Trigger Called"));

    // The count stops growing but is not reset.
    Puzzle::View::Zentra::OnNewGame.Raise();
    EXPECT_EQ(InterstitialTriggerHelper::GetPlayCount(), 11);
    // The check was unregistered by the first new game, so the second raise reaches no handler.
    // That is why the count stays at 11 and this line appears once.
    EXPECT_EQ(Lines("InterstitialTriggerHelper::On Start Game Called").size(), 1u);
}

TEST_F(InterstitialTriggerTest, BelowTheLevelEachNewGameCountsWithoutAnExplicitSave) {
    SetCount(3);
    // Flushes the write made by SetCount, so the save count taken next is a clean baseline and
    // later unsaved writes come from the counting itself.
    store_->Save();
    const int saves = store_->SaveCount();
    Ads();
    InterstitialTriggerHelper::AfterInitCoffero();
    Puzzle::View::Zentra::OnNewGame.Raise();
    Puzzle::View::Zentra::OnNewGame.Raise();
    EXPECT_EQ(InterstitialTriggerHelper::GetPlayCount(), 5);
    // The logged number is the count after the increase: 3 becomes 4, then 5, both still under the
    // level.
    EXPECT_EQ(Lines("InterstitialTriggerHelper::Not Triggered"),
              (std::vector<std::string>{"InterstitialTriggerHelper::Not Triggered (4)",
                                        "InterstitialTriggerHelper::Not Triggered (5)"}));
    // The new counts are written to the store but not flushed: the number of saves is unchanged
    // while unsaved writes are pending.
    EXPECT_EQ(store_->SaveCount(), saves);
    EXPECT_GT(store_->UnsavedWrites(), 0);
    EXPECT_EQ(Ads().runs, std::vector<std::int32_t>{257});
    EXPECT_TRUE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
}

// A count of 50 is well past the level, so only the paying state can explain the empty run list.
// With no check registered, later new games are not examined either.
TEST_F(InterstitialTriggerTest, APayingUserAtLaunchGetsNoAdsAtAll) {
    SetCount(50);
    Rich(true);
    Ads();
    InterstitialTriggerHelper::AfterInitCoffero();
    EXPECT_TRUE(Ads().runs.empty());
    EXPECT_FALSE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    EXPECT_TRUE(Has("InterstitialTriggerHelper::User Is Rich. Stop AdManager"));
    EXPECT_FALSE(InterstitialTriggerHelper::CanTriggerInterstitial());
}

// The paying state must change after AfterInitCoffero; set earlier, it would take the launch path,
// where the manager never runs. The change has no effect by itself until the new-game event makes
// the check look again.
TEST_F(InterstitialTriggerTest, AUserWhoPaysWhileTheCheckRunsHasAdsStoppedAtTheNextNewGame) {
    Ads();
    InterstitialTriggerHelper::AfterInitCoffero();
    ASSERT_TRUE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    Rich(true);
    Puzzle::View::Zentra::OnNewGame.Raise();
    EXPECT_EQ(Ads().stops, 1);
    EXPECT_FALSE(Ads().Running());
    EXPECT_FALSE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    EXPECT_TRUE(Has("InterstitialTriggerHelper::User is rich, stop ads and trigger check"));
}

// On a limited device the mode stays 257 whether the count is 10 or 11, and no check is registered
// because nothing could change later. Without the limit, 11 already exceeds 10, so the launch goes
// straight to 273 and again needs no check.
TEST_F(InterstitialTriggerTest, ADeviceThatLimitsInterstitialsKeepsBannerAndVideo) {
    struct Case {
        const char* name;
        int count;
        bool limited;
        std::vector<std::int32_t> startRuns, afterNewGameRuns;
    };
    const std::vector<Case> cases = {
        {"limited, passes the level", 10, true, {257}, {257}},
        {"limited, already past", 11, true, {257}, {257}},
        {"not limited, already past", 11, false, {273}, {273}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: dropping ads_ makes the Ads() call below install a fresh manager with
        // no recorded runs, and the limit flag has to be set after Reset, which resets its
        // handler.
        ads_.reset();
        Reset();
        SetCount(c.count);
        QualitySettingHandler::isMyDeviceLimitInterstitial = c.limited;
        Ads();
        InterstitialTriggerHelper::AfterInitCoffero();
        EXPECT_EQ(Ads().runs, c.startRuns);
        Puzzle::View::Zentra::OnNewGame.Raise();
        EXPECT_EQ(Ads().runs, c.afterNewGameRuns);
        // No stop in any case shows that the mode chosen at launch was kept, not replaced by an
        // equal one.
        EXPECT_EQ(Ads().stops, 0);
        EXPECT_FALSE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
    }
}

TEST_F(InterstitialTriggerTest, WithoutAnAdManagerNothingCanTrigger) {
    SetCount(1000);
    EXPECT_FALSE(InterstitialTriggerHelper::CanTriggerInterstitial());
    Ads();
    EXPECT_TRUE(InterstitialTriggerHelper::CanTriggerInterstitial());
    // The level is read from the preferences at the time of the call. Raising it to 1000 makes it
    // equal to the count, and equal is not enough.
    engine::PlayerPrefs::SetInt(Ads::AdManager::InterstitialTriggerLevelKey, 1000);
    EXPECT_FALSE(InterstitialTriggerHelper::CanTriggerInterstitial());
}

TEST_F(InterstitialTriggerTest, RunWaitsForTheStoreThenTheConfigurationThenTheAdManager) {
    Store::Coffero::SetInitialized(false);
    // The task must stay alive in run while the pump advances it. Each wait is held open for
    // several frames before its condition is met, so a skipped wait would show up as early
    // progress.
    engine::Task<void> run = InterstitialTriggerHelper::Run();
    pump_.Frames(5);
    EXPECT_FALSE(run.IsCompleted());
    EXPECT_FALSE(Has("FetchAndActivateAsync completed"));
    EXPECT_EQ(engine::Application::targetFrameRate(), -1);  // the quality handler has not run

    Store::Coffero::SetInitialized(true);
    pump_.Frames(3);
    // The fetch fails here, yet it counts as completed and the start-up goes on. The logged
    // trigger level is 10, while the configuration's own default for its key is "2"; the default
    // does not replace the level in use.
    EXPECT_EQ(Lines("TivraRemoteConfigHelper::FetchAndActivateAsync completed"),
              std::vector<std::string>{
                  "TivraRemoteConfigHelper::FetchAndActivateAsync completed, TriggerLevel : (10)"});
    Backend::ConfigValue level = TivraRemoteConfigHelper::RemoteConfig().GetValue("interstitialTriggerLevel");
    EXPECT_EQ(level.Source, Backend::ValueSource::DefaultValue);
    EXPECT_EQ(level.StringValue, "2");
    EXPECT_EQ(level.LongValue(), 2);
    EXPECT_EQ(TivraRemoteConfigHelper::RemoteConfig().Info().LastFetchStatus,
              Backend::LastFetchStatus::Failure);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);  // the quality handler ran
    EXPECT_FALSE(run.IsCompleted());

    // The store and the configuration are ready, so only the absent ad manager can hold the task
    // back now.
    pump_.Frames(5);
    EXPECT_FALSE(run.IsCompleted());
    Ads();
    pump_.Frames(2);
    EXPECT_TRUE(run.IsCompleted());
    // No count was set, so the user is below the level and gets mode 257 with the check
    // registered.
    EXPECT_EQ(Ads().runs, std::vector<std::int32_t>{257});
    EXPECT_TRUE(InterstitialTriggerHelper::IsCheckTriggerRegistered());
}

TEST_F(InterstitialTriggerTest, ConfigValuesAreLoggedByTheirSource) {
    auto& config = TivraRemoteConfigHelper::RemoteConfig();
    // Sets up three sources: "level" has only a default, "banner" has a remote value, and
    // "missing" has neither.
    config.SetDefaults({{"level", "2"}});
    config.SetRemoteValueForTests("banner", "on");
    struct Case {
        const char* key;
        Backend::ValueSource source;
        std::vector<std::string> lines;
        engine::LogType lastType;
    };
    // The dollar sign is part of the expected log text. The string is built once, before the
    // lookups, so it also requires that they leave the fetch information unchanged.
    const std::string info = "TivraRemoteConfigHelper::RemoteConfigInfo:$" + config.Info().ToString();
    // A remote value logs a single line with its content. The other two sources log the fetch
    // information first, then a warning for a default or an error for an unknown key.
    const std::vector<Case> cases = {
        {"level",
         Backend::ValueSource::DefaultValue,
         {info, "TivraRemoteConfigHelper::DefaultValue_Warning key:level is not updated"},
         engine::LogType::Warning},
        {"missing",
         Backend::ValueSource::StaticValue,
         {info, "TivraRemoteConfigHelper::StaticValue_Error key:missing is not exist"},
         engine::LogType::Error},
        {"banner",
         Backend::ValueSource::RemoteValue,
         {"TivraRemoteConfigHelper::GetRemoteConfigValue key:banner value:on"},
         engine::LogType::Log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Without this, lines from the previous key would be counted for this one.
        console_->Clear();
        Backend::ConfigValue value = TivraRemoteConfigHelper::GetConfigValue(c.key);
        EXPECT_EQ(value.Source, c.source);
        std::vector<std::string> lines = Lines("TivraRemoteConfigHelper::");
        // Asserted rather than expected, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        EXPECT_TRUE(console_->Contains(c.lastType, c.lines.back()));
    }
}

}  // namespace
