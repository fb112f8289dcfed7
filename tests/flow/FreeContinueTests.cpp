// The free continue of early installs: the install-version table, the used flag, the
// singleton across scene loads, and a fresh install of the packaged version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Startup.h"
#include "flow/facades/FlowFacades.h"
#include "flow/facades/UIUX.h"
#include "flow/logging/FreeContinueRule.h"
#include "flow/logging/LoggingModule.h"
#include "tests/flow/FlowTestWorld.h"

namespace {

using Flow::UIUX;
using TivraPlatform::Profile;

// Checks who is offered the free continue once the real rule stands behind Flow::UIUX. The answer
// joins two inputs: the install version held by Profile and a stored number under
// FreeContinueRule::Key, where 0 or no entry means unused and 1 means used. The fixture installs
// the rule after the base set-up, because that set-up resets the facades and would remove it. The
// last test runs without the fixture, since it watches the start-up phases do the installing, and
// so cleans up for itself.
class FreeContinueTest : public flow_testing::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        Flow::LoggingModule::InstallNow();
    }
    void TearDown() override { FlowTest::TearDown(); }
};

TEST_F(FreeContinueTest, TheInstallVersionDecidesWhileTheFreeContinueIsUnused) {
    struct Case {
        const char* version;
        bool unused;  // answer with "UIUX_FREE_CONTINUE" 0
    };
    // The answers fit the digits joined without dots, scaled to four places and compared with
    // 1447: 1.4.5 gives 145, then 1450, and passes, while 1.10.0 gives 1100 and does not. Text
    // with other characters, no digits or a number beyond 32 bits is not eligible.
    const std::vector<Case> cases = {
        {"1.4.46", false},      {"1.4.47", true},  {"1.4.5", true},   {"1.5.0", true},
        {"1.10.0", false},      {"2.0.0", true},   {"1.4.100", true}, {"", false},
        {"1.4.47-beta", false}, {"v1.5.0", false}, {"...", false},    {"99999999999", false},
        {"2147483647", true},   {" 1.5.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Profile::SetInstallVersion(c.version);
        // Writing 0 also clears the 1 left by the previous case.
        engine::PlayerPrefs::SetInt(Flow::FreeContinueRule::Key, 0);
        EXPECT_EQ(UIUX::isFreeContinueUser(), c.unused);
        engine::PlayerPrefs::SetInt(Flow::FreeContinueRule::Key, 1);
        EXPECT_FALSE(UIUX::isFreeContinueUser()) << "used";
    }
}

TEST_F(FreeContinueTest, UsingItStoresOneWithoutASaveAndCannotBeGivenBack) {
    Profile::SetInstallVersion("1.4.47");
    const int saves = store_->SaveCount();
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    // The stored value is the reverse of the argument: false, no longer eligible, is written as 1.
    UIUX::SetFreeContinueUser(false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Flow::FreeContinueRule::Key), 1);
    EXPECT_EQ(store_->SaveCount(), saves) << "no explicit save";
    EXPECT_FALSE(UIUX::isFreeContinueUser());
    UIUX::SetFreeContinueUser(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Flow::FreeContinueRule::Key), 1);
    EXPECT_FALSE(UIUX::isFreeContinueUser());
}

TEST_F(FreeContinueTest, DigitsScaleToFourPlaces) {
    // 145 and 999 have three digits and gain a zero; values from 1000 up stay as they are, so
    // 14100 is not cut.
    for (auto [in, out] : std::vector<std::pair<int, int>>{
             {0, 0}, {145, 1450}, {999, 9990}, {1000, 1000}, {1447, 1447}, {14100, 14100}})
        EXPECT_EQ(UIUX::Make4Digits(in), out) << in;
}

TEST_F(FreeContinueTest, TheSingletonSurvivesASceneLoadAndItsLogHookDoesNothing) {
    engine::SceneManager::RegisterScene("FreeContinueNext", [](engine::Scene&) {});
    Profile::SetInstallVersion("1.4.47");
    UIUX* uiux = UIUX::Instance();
    ASSERT_NE(uiux, nullptr);
    const int saves = store_->SaveCount();
    uiux->SendLog();
    ASSERT_TRUE(engine::SceneManager::LoadScene("FreeContinueNext"));
    pump_.Frame();
    EXPECT_EQ(UIUX::Instance(), uiux);
    uiux->SendLog();
    EXPECT_TRUE(analytics_->calls.empty());
    EXPECT_EQ(store_->SaveCount(), saves);
    // Neither Instance() nor SendLog() may create the key; the next check then shows that a
    // missing key reads as unused.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(Flow::FreeContinueRule::Key));
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    // The object outlives scene loads, so without this it would carry over into later tests.
    engine::DestroyImmediate(uiux->gameObject());
}

TEST_F(FreeContinueTest, AFreshInstallOfThePackagedVersionHasTheFreeContinue) {
    engine::ApplicationInfo::Initialize(TIVRA_ASSETS_DIR, {"game"});
    // No install version is stored, so Profile has to answer with the packaged one; the test
    // therefore depends on that version passing the rule.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("InstallVersion"));
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    EXPECT_EQ(Profile::InstallVersion(), engine::ApplicationInfo::version());
}

// The game installs the rule (with the loggers) before its first scene loads.
TEST(FlowLoggingStartupTest, TheRealBehaviourIsInstalledBeforeTheFirstScene) {
    Flow::ResetFacadesForTests();
    engine::Startup::ClearForTests();
    Flow::LoggingModule::Install();
    Profile::SetInstallVersion("1.4.47");
    // The version already qualifies, so a false answer after this phase shows that Install() has
    // registered the rule but not yet put it in place.
    engine::Startup::RunPhase(engine::LoadPhase::AfterAssembliesLoaded);
    EXPECT_FALSE(UIUX::isFreeContinueUser()) << "still the plain flag";
    engine::Startup::RunPhase(engine::LoadPhase::BeforeSceneLoad);
    EXPECT_TRUE(UIUX::isFreeContinueUser());
    engine::Startup::ClearForTests();
    Flow::ResetFacadesForTests();
    Profile::ResetForTests();
}

}  // namespace
