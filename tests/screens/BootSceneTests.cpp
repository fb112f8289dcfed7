// The boot scenes headless: the empty first scene, "Loading" with its sequence of the
// start log, the age check and the three consent steps, then "Play" behind the loading lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "consent/AgeSignals.h"
#include "consent/KVConsentHelper.h"
#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/ScreenLock.h"
#include "screens/BootScenes.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/ScreenDriver.h"

namespace {

using Consent::AgeSignalUnknownReason;
using Consent::AndroidAgeSignalStatus;
using Consent::Controllers;
using Consent::IOSAgeDeclaration;
using Consent::KVConsentHelper;
using Screens::BootScenes;

// Runs the real first and loading scenes against test doubles. A test loads the first scene, pumps
// frames, and then reads the outcome from three places: the consent journal, the captured console
// and the analytics recorder. Country and step scripts must be set before the scene is loaded,
// since the sequence picks them up as it runs.
class BootSceneTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        Navlor::NavigationModule::Install();
        // The source reads country_ each time it is asked, so a test may still change the country
        // after SetUp, as SupervisedAnswerTest does.
        Controllers::SetCountrySource([this] { return country_; });
        // A comma differs from the '.' used when no locale is set, so the "12,5" expected later
        // proves that the load time goes through the culture.
        engine::Culture::SetDecimalSeparatorForTests(',');
        // Ownership is shared with the analytics helper, which lets the test read the events after
        // the helper has filled them.
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        BootScenes::Register();
        // "Play" is the director's; here it only marks that it was built.
        engine::SceneManager::RegisterScene(BootScenes::kPlayScene,
                                            [](engine::Scene&) { engine::GameObject::Create("PlayBuilt"); });
    }
    void TearDown() override {
        // An empty optional removes the override, after which the separator comes from the
        // environment again. The base fixture is torn down last, mirroring SetUp.
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        PlatformTest::TearDown();
    }

    // The first scene at once, then frames until "Play" is built.
    bool Boot(int maxFrames = 120) {
        // Returns false when "Play" has not been built within maxFrames, so callers wrap it in
        // ASSERT_TRUE and stop there.
        engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
        return pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, maxFrames);
    }
    bool Journaled(const std::string& entry) const {
        // The journal is kept in a local so that both iterators belong to the same container.
        auto journal = KVConsentHelper::Journal();
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    bool UntilJournaled(const std::string& entry) {
        // Pumping stops as soon as the entry appears. After a "begin" entry that leaves the step
        // still running, which is how tests deliver an answer in the middle of it.
        return pump_.Until([&] { return Journaled(entry); }, 60);
    }
    bool LoggedExactly(const std::string& line) const {
        auto messages = console_->Messages();
        // The text may sit anywhere inside a message, so anything a logger puts around it does not
        // matter. The number of matches is not checked.
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(line) != std::string::npos; });
    }

    // An empty optional stands for a device whose country is unknown.
    std::optional<std::string> country_ = std::string("BR");
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
};

TEST_F(BootSceneTest, LoadingLogsTheStartChecksTheAgeRunsTheThreeStepsAndLoadsPlayBehindTheLock) {
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kFirstScene);
    // The first two frames bring the clock to 12.25 + 0.25 = 12.5 seconds, the value the load
    // event must report. Frames pumped later add more time, so an event sent late would carry a
    // larger number.
    pump_.Frame(12.25);
    pump_.Frame(0.25);
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120, 0.25));
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kPlayScene);

    // Stops the test before events[0] is read from an empty list.
    ASSERT_FALSE(recorder_->events.empty());
    EXPECT_EQ(recorder_->events[0].name, "LoadCompleteTime");
    EXPECT_EQ(recorder_->events[0].values, (std::vector<std::string>{"12,5", "IN"}));

    EXPECT_TRUE(Controllers::IsInitialized());
    EXPECT_EQ(Controllers::TargetLocales(), std::vector<std::string>{"BR"});
    // The cast yields null for any other listener type, so this also fails if no listener was set.
    EXPECT_NE(std::dynamic_pointer_cast<Screens::IOSAgeSignalReceiver>(Controllers::Listener()), nullptr);
    // One check with a single threshold of 18 is expected; the other two thresholds have to stay
    // unset rather than be zero.
    auto checks = Controllers::ChecksForTests();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].threshold1, 18);
    EXPECT_FALSE(checks[0].threshold2.has_value());
    EXPECT_FALSE(checks[0].threshold3.has_value());

    // The whole journal is compared, so a step that overlaps the next, runs twice or is left out
    // fails the test.
    const std::vector<std::string> steps = {"SystemAlert begin", "SystemAlert end", "Cmp begin",
                                            "Cmp end",           "ATT begin",       "ATT end"};
    EXPECT_EQ(KVConsentHelper::Journal(), steps) << "no age answer: tracking permission is asked";

    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    auto* indicator = Navlor::IndicatorWithMessage::instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(Navlor::IndicatorWithMessage::Text(), "Loading");
    EXPECT_GT(indicator->curtain()->color().a, 0.0f) << "the dark curtain";
    // Asked for without a spinner; the busy indicator shows its spinner under any curtain.
    for (const char* scene : {"Empty", "Loading", "Play"})
        EXPECT_TRUE(LoggedExactly(std::string("Scene loaded: ") + scene)) << scene;
}

TEST_F(BootSceneTest, TheLockIsTakenAfterTheLoadOfPlayStarts) {
    // Frames are pumped one at a time to catch the first one that ends with the lock held. What
    // the journal and the log contain at that moment shows what had already happened before the
    // lock.
    bool playRequestedWhenLocked = false;
    bool sawLock = false;
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    for (int i = 0; i < 120 && engine::GameObject::Find("PlayBuilt") == nullptr; ++i) {
        pump_.Frame();
        // Only the first locked frame is sampled. Without the sawLock latch a later frame would
        // overwrite the result, and by then the entries could have been added after the lock.
        if (Navlor::ScreenLock::IsLock() && !sawLock) {
            sawLock = true;
            playRequestedWhenLocked = Journaled("ATT end") && LoggedExactly("LoadingHandler.DoneAction");
        }
    }
    // Checked on its own so that a run that never locks is told apart from one that locks too
    // early.
    EXPECT_TRUE(sawLock);
    EXPECT_TRUE(playRequestedWhenLocked);
    EXPECT_NE(engine::GameObject::Find("PlayBuilt"), nullptr);
}

// When the supervised answer arrives decides whether tracking permission is asked.
struct AnswerTiming {
    // Becomes the suffix of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* deliverWhen;  // the consent journal entry after which the answer comes
    std::optional<std::string> country;
    bool attAsked;
};

class SupervisedAnswerTest : public BootSceneTest, public ::testing::WithParamInterface<AnswerTiming> {};

TEST_P(SupervisedAnswerTest, SkipsTrackingPermissionOnlyWhenItCountsBeforeConsentManagementEnds) {
    const AnswerTiming& c = GetParam();
    // Has to precede LoadFirstScene, because the loading sequence asks for the country.
    country_ = c.country;
    // Both steps are scripted because either may be the one the answer has to interrupt: it is
    // delivered right after a "begin" entry, while that step is still in progress.
    KVConsentHelper::ScriptStep(KVConsentHelper::Step::Cmp, 4);
    KVConsentHelper::ScriptStep(KVConsentHelper::Step::ATT, 4);
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    ASSERT_TRUE(UntilJournaled(c.deliverWhen));
    // No frame is pumped between the journal entry and this call, so the sequence cannot move on
    // before the answer arrives.
    Controllers::DeliverSupervised(13, 15, AndroidAgeSignalStatus::SUPERVISED,
                                   IOSAgeDeclaration::GuardianDeclared);
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120));
    // ATT is left out only if the answer both counts and comes in time. "AfterConsentManagement"
    // counts, yet ATT has already begun, so its entry is there.
    EXPECT_EQ(Journaled("ATT begin"), c.attAsked);
    // The country is tested for presence before it is dereferenced. Whether an answer counts
    // depends on the country alone, in either letter case, and not on the timing.
    const bool counted = c.country && (*c.country == "BR" || *c.country == "br");
    EXPECT_EQ(Controllers::IsSupervised(), counted);
    // An answer from outside the target country is not dropped silently: the receiver reports it
    // as unknown, with NotEligible as the reason.
    if (!counted) {
        EXPECT_TRUE(LoggedExactly("연령 확인 불가 : NotEligible"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, SupervisedAnswerTest,
    ::testing::Values(AnswerTiming{"DuringConsentManagement", "Cmp begin", std::string("BR"), false},
                      AnswerTiming{"LowerCaseCountry", "Cmp begin", std::string("br"), false},
                      AnswerTiming{"AfterConsentManagement", "ATT begin", std::string("BR"), true},
                      AnswerTiming{"OtherCountry", "Cmp begin", std::string("US"), true},
                      AnswerTiming{"NoCountry", "Cmp begin", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootSceneTest, TheReceiverWritesTheFourOutcomesAsLogLines) {
    // Booting comes first because the loading sequence sets the listener that writes these lines
    // and the target locale that lets the supervised answer count.
    ASSERT_TRUE(Boot());
    Controllers::DeliverVerified();
    // The two later deliveries, unknown and error, must not clear the supervised state this one
    // sets; the last check of the test relies on that.
    Controllers::DeliverSupervised(13, 15, AndroidAgeSignalStatus::SUPERVISED_APPROVAL_PENDING,
                                   IOSAgeDeclaration::GuardianGovernmentIDChecked);
    Controllers::DeliverUnknown(AgeSignalUnknownReason::DeclinedSharing);
    Controllers::DeliverError("bridge failed");
    EXPECT_TRUE(LoggedExactly("연령 확인 완료 (성인/적합)"));
    EXPECT_TRUE(
        LoggedExactly("미성년/감독대상: ageLower=13, ageUpper=15, androidStatus=SUPERVISED_APPROVAL_PENDING, "
                      "iosDeclaration=GuardianGovernmentIDChecked"));
    EXPECT_TRUE(LoggedExactly("연령 확인 불가 : DeclinedSharing"));
    EXPECT_TRUE(LoggedExactly("연령 에러: bridge failed"));
    EXPECT_TRUE(Controllers::IsSupervised()) << "answered after Play loaded: kept for others";
}

TEST_F(BootSceneTest, AFailingConsentStepIsLoggedAndTheRestStillRunsUpToPlay) {
    // The third argument makes the step fail with that text. Two steps in a row fail, so the
    // sequence has to recover more than once before it reaches ATT.
    KVConsentHelper::ScriptStep(KVConsentHelper::Step::SystemAlert, 1, "terms alert crashed");
    KVConsentHelper::ScriptStep(KVConsentHelper::Step::Cmp, 2, "consent form crashed");
    ASSERT_TRUE(Boot());
    EXPECT_TRUE(LoggedExactly("terms alert crashed"));
    EXPECT_TRUE(LoggedExactly("consent form crashed"));
    EXPECT_TRUE(Journaled("ATT end"));
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
}

TEST_F(BootSceneTest, AnAnswerFromAnotherThreadIsSeenByTheSequence) {
    KVConsentHelper::ScriptStep(KVConsentHelper::Step::Cmp, 30);
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    ASSERT_TRUE(UntilJournaled("Cmp begin"));
    // No frame runs while the other thread answers: however late it is scheduled, the answer
    // lands while the consent-management step still runs.
    std::thread bridge([] {
        Controllers::DeliverSupervised(10, 12, AndroidAgeSignalStatus::SUPERVISED,
                                       IOSAgeDeclaration::Unknown);
    });
    // Joining before the next frame makes everything the thread wrote visible to the checks below.
    // It also has to come before any ASSERT, since destroying a thread that is still joinable ends
    // the program.
    bridge.join();
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120));
    EXPECT_TRUE(Controllers::IsSupervised());
    // The answer was taken in during Cmp, so the sequence goes on to "Play" without the ATT step.
    EXPECT_FALSE(Journaled("ATT begin"));
    EXPECT_TRUE(
        LoggedExactly("미성년/감독대상: ageLower=10, ageUpper=12, androidStatus=SUPERVISED, "
                      "iosDeclaration=Unknown"));
}

TEST_F(BootSceneTest, CheckingTheAgeWithoutAListenerOnlyWarns) {
    // Nothing has been booted here, so no listener is set; the request must be refused and leave
    // no trace in the recorded checks.
    Controllers::CheckAge(18);
    EXPECT_TRUE(LoggedExactly("Callback not registered. Call SetListener first."));
    EXPECT_TRUE(Controllers::ChecksForTests().empty());
    Controllers::DeliverSupervised(10, 12, AndroidAgeSignalStatus::SUPERVISED, IOSAgeDeclaration::Unknown);
    EXPECT_FALSE(Controllers::IsSupervised()) << "BR is no target locale yet";
}

// The loading screen as the player sees it once the lock is taken, at a phone's size.
TEST(LoadingScreenTest, TheNameSitsCentredOnItsBackgroundUnderTheLoadingMessage) {
    // This test does not use the fixture above, so it installs the loggers and preferences itself
    // and clears the shared static state both here and at its end.
    foundation_doubles::LoggerSandbox sandbox;
    platform_testing::InstallLoggersAndPrefs(sandbox);
    testing_support::ScreenDriver driver(1080, 1920);
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Navlor::NavigationModule::Install();
    Navlor::NavigationModule::ResetForTests();
    Controllers::ResetForTests();
    KVConsentHelper::ResetForTests();
    BootScenes::Register();
    // "Play" stays unbuilt here, so the frame shows the loading scene itself.
    engine::SceneManager::RegisterScene(BootScenes::kPlayScene, [](engine::Scene&) {});
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    // The lock is the signal that the sequence has finished. One more frame is then run before the
    // picture is measured.
    ASSERT_TRUE(driver.pump().Until([] { return Navlor::ScreenLock::IsLock(); }, 60));
    driver.Frame();
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kLoadingScene);

    EXPECT_EQ(driver.TextOf("LoadingScreen/Title"), "Zentra");
    auto title = driver.ScreenRect("LoadingScreen/Title");
    ASSERT_TRUE(title.has_value());
    // The middle of the title must lie at half of the 1080 pixel width, give or take one pixel.
    EXPECT_NEAR(title->x + title->width / 2, 540.0f, 1.0f) << "centred";
    EXPECT_GE(title->x, 0.0f);
    EXPECT_LE(title->x + title->width, 1080.0f);
    auto message = driver.ScreenRect("IndicatorWithMessage(Clone)/Message");
    ASSERT_TRUE(message.has_value());
    // Rectangles are measured from the bottom of the screen, so the title's lower edge has to be
    // above the message's y plus its height.
    EXPECT_GT(title->y, message->y + message->height) << "the name above the message, not under it";
    EXPECT_EQ(Navlor::IndicatorWithMessage::Text(), "Loading");

    // The background under the curtain, and the name's glyphs lighter than it.
    engine::Color32 corner = driver.Pixel(20, 20);
    // Starts from black so that the first sampled pixel with any red replaces it.
    engine::Color32 glyphs{0, 0, 0, 255};
    // Walks the middle row of the title in steps of two pixels and keeps the one with the most
    // red. A single sample could fall between two letters.
    for (int x = static_cast<int>(title->x); x < title->x + title->width; x += 2) {
        engine::Color32 p = driver.Pixel(x, static_cast<int>(title->y + title->height / 2));
        if (p.r > glyphs.r) glyphs = p;
    }
    EXPECT_GT(corner.b, corner.r) << "the navy background shows through the curtain";
    // The margin of 20 levels keeps small shading differences in the background from passing as
    // text.
    EXPECT_GT(glyphs.r, corner.r + 20) << "the name is drawn";
    EXPECT_FALSE(driver.CapturePng("loading_screen_1080x1920.png").empty());
    Controllers::ResetForTests();
    KVConsentHelper::ResetForTests();
    Navlor::NavigationModule::ResetForTests();
    engine::PlayerPrefs::Install(nullptr);
}

// The culture's decimal separator, from the locale names the environment gives.
TEST(CultureTest, TheDecimalSeparatorFollowsTheLocaleName) {
    struct Case {
        const char* locale;
        char separator;
    };
    // Language and territory decide together: de_DE and de-AT use a comma, while de_CH uses a
    // point. A dash works like an underscore, and an encoding or an @ suffix changes nothing.
    // Names without a territory, such as C and POSIX, give a point.
    for (const Case& c : {Case{"de_DE.UTF-8", ','}, Case{"fr_FR", ','}, Case{"pt_BR.UTF-8", ','},
                          Case{"ru_RU.UTF-8@euro", ','}, Case{"de-AT", ','}, Case{"en_US.UTF-8", '.'},
                          Case{"de_CH.UTF-8", '.'}, Case{"es_MX", '.'}, Case{"ko_KR.UTF-8", '.'},
                          Case{"C", '.'}, Case{"POSIX", '.'}, Case{"C.UTF-8", '.'}, Case{"", '.'}})
        EXPECT_EQ(engine::Culture::DecimalSeparatorOf(c.locale), c.separator) << c.locale;
}

TEST(CultureTest, LcAllWinsOverLcNumericOverLangAndTheTextIsTheShortestDecimal) {
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // setenv or unsetenv is called. An unset variable stays distinct from one set to empty text.
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto all = saved("LC_ALL"), numeric = saved("LC_NUMERIC"), lang = saved("LANG");
    // An override would hide the environment, so it is removed before the variables are tried.
    engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    unsetenv("LANG");
    EXPECT_EQ(engine::Culture::DecimalSeparator(), '.');
    // Variables are added from the weakest to the strongest, and each one flips the separator:
    // comma, point, comma. A variable that failed to win would leave the previous separator in the
    // result.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(engine::Culture::FormatDecimal(12.5), "12,5");
    setenv("LC_NUMERIC", "en_US.UTF-8", 1);
    EXPECT_EQ(engine::Culture::FormatDecimal(12.5), "12.5");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    // The shortest text is wanted: 0.1 must not show its binary rounding digits, and 3.0 must lose
    // its fraction and separator altogether.
    EXPECT_EQ(engine::Culture::FormatDecimal(0.1), "0,1");
    EXPECT_EQ(engine::Culture::FormatDecimal(3.0), "3");
    for (auto [name, value] :
         {std::pair{"LC_ALL", all}, std::pair{"LC_NUMERIC", numeric}, std::pair{"LANG", lang}}) {
        // Variables that were unset at the start are unset again, since setting them to empty text
        // would not be the same state.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

}  // namespace
