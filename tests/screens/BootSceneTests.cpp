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
#include "consent/ConsentModule.h"
#include "consent/KVConsentHelper.h"
#include "consent/UmpHelper.h"
#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/tasks/Awaitables.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "screens/BootScenes.h"
#include "sdk/agesignals/AgeSignalsClient.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/ScreenDriver.h"

namespace {

using Consent::AgeSignalUnknownReason;
using Consent::AndroidAgeSignalStatus;
using Consent::Controllers;
using Consent::IOSAgeDeclaration;
using Consent::KVConsentHelper;
using Screens::BootScenes;

// A consent-management step that takes its frames, then answers NotRequired or fails.
class FramedUmp final : public Consent::IUmpConsent {
  public:
    FramedUmp(int frames, std::string failure = {}) : frames_(frames), failure_(std::move(failure)) {}
    engine::Task<std::optional<Consent::UmpResult>> Show() override { return Answer(); }
    engine::Task<std::optional<Consent::UmpResult>> ShowAgain() override { return Answer(); }

  private:
    engine::Task<std::optional<Consent::UmpResult>> Answer() {
        for (int i = 0; i < frames_; ++i) co_await engine::NextFrame();
        if (!failure_.empty()) throw std::runtime_error(failure_);
        co_return Consent::UmpResult{Consent::UmpStatusType::NotRequired, "ConsentStatus is NotRequired"};
    }
    int frames_;
    std::string failure_;
};

// A device that refuses every alert with links (another one is open) and never answers.
class RefusingAlerts final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::int32_t ShowAlertWithLinks(const std::string&, const std::string&, const std::string&,
                                    const std::vector<std::string>&, const std::vector<std::string>&,
                                    AlertCallback) override {
        engine::Console::Log("alert refused");
        return TivraModule::TivraConstants::Fail;
    }
};

// The device of the boot: answers the terms alert OK at once and names its country.
class BootDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    explicit BootDevice(const std::optional<std::string>* country) : country_(country) {}
    std::string GetCurrentLocaleID() override { return country_->value_or(""); }
    std::int32_t ShowAlertWithLinks(const std::string&, const std::string&, const std::string&,
                                    const std::vector<std::string>&, const std::vector<std::string>&,
                                    AlertCallback callback) override {
        if (callback) callback(true);
        return TivraModule::TivraConstants::Success;
    }

  private:
    const std::optional<std::string>* country_;
};

class BootSceneTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        Navlor::NavigationModule::Install();
        Navlor::NavigationModule::ResetForTests();
        Controllers::ResetForTests();
        // The age-signal stand-in, which does not answer unless a test says so.
        Controllers::SetBackend(std::make_shared<Consent::StandInAgeSignalsBackend>());
        AgeSignals::StandIn::ResetForTests();
        AgeSignals::StandIn::Configure([](AgeSignals::StandInSettings& s) {
            s.answer = "none";
            s.delayMs = 0;
        });
        KVConsentHelper::ResetForTests();
        Consent::UmpHelper::ResetForTests();
        Consent::ConsentModule::Install();
        TivraPlatform::NativeInterface::SetImplementation(std::make_shared<BootDevice>(&country_));
        engine::Culture::SetDecimalSeparatorForTests(',');
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        BootScenes::Register();
        // "Play" is the director's; here it only marks that it was built.
        engine::SceneManager::RegisterScene(BootScenes::kPlayScene,
                                            [](engine::Scene&) { engine::GameObject::Create("PlayBuilt"); });
    }
    void TearDown() override {
        AgeSignals::StandIn::WaitForCallbacks();
        pump_.Frames(2);
        AgeSignals::StandIn::ResetForTests();
        Analytics::AnalyticsHelper::ResetForTests();
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        Controllers::ResetForTests();
        KVConsentHelper::ResetForTests();
        Consent::UmpHelper::ResetForTests();
        Navlor::NavigationModule::ResetForTests();
        PlatformTest::TearDown();
    }

    // The first scene at once, then frames until "Play" is built.
    bool Boot(int maxFrames = 120) {
        engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
        return pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, maxFrames);
    }
    bool Journaled(const std::string& entry) const {
        auto journal = KVConsentHelper::Journal();
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    bool UntilJournaled(const std::string& entry) {
        return pump_.Until([&] { return Journaled(entry); }, 60);
    }
    bool LoggedExactly(const std::string& line) const {
        auto messages = console_->Messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(line) != std::string::npos; });
    }

    std::optional<std::string> country_ = std::string("BR");
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
};

TEST_F(BootSceneTest, LoadingLogsTheStartChecksTheAgeRunsTheThreeStepsAndLoadsPlayBehindTheLock) {
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kFirstScene);
    pump_.Frame(12.25);
    pump_.Frame(0.25);
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120, 0.25));
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kPlayScene);

    ASSERT_FALSE(recorder_->events.empty());
    EXPECT_EQ(recorder_->events[0].name, "LoadCompleteTime");
    EXPECT_EQ(recorder_->events[0].values, (std::vector<std::string>{"12,5", "IN"}));

    EXPECT_TRUE(Controllers::IsInit());
    EXPECT_EQ(Controllers::TargetLocales(), std::vector<std::string>{"BR"});
    EXPECT_NE(std::dynamic_pointer_cast<Screens::IOSAgeSignalReceiver>(Controllers::Listener()), nullptr);
    auto checks = AgeSignals::StandIn::Checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_FALSE(checks[0].amazon);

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
    bool playRequestedWhenLocked = false;
    bool sawLock = false;
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    for (int i = 0; i < 120 && engine::GameObject::Find("PlayBuilt") == nullptr; ++i) {
        pump_.Frame();
        if (Navlor::ScreenLock::IsLock() && !sawLock) {
            sawLock = true;
            playRequestedWhenLocked = Journaled("ATT end") && LoggedExactly("LoadingHandler.DoneAction");
        }
    }
    EXPECT_TRUE(sawLock);
    EXPECT_TRUE(playRequestedWhenLocked);
    EXPECT_NE(engine::GameObject::Find("PlayBuilt"), nullptr);
}

// When the supervised answer arrives decides whether tracking permission is asked.
struct AnswerTiming {
    const char* name;
    const char* deliverWhen;  // the consent journal entry after which the answer comes
    std::optional<std::string> country;
    bool attAsked;
};

class SupervisedAnswerTest : public BootSceneTest, public ::testing::WithParamInterface<AnswerTiming> {};

TEST_P(SupervisedAnswerTest, SkipsTrackingPermissionOnlyWhenItCountsBeforeConsentManagementEnds) {
    const AnswerTiming& c = GetParam();
    country_ = c.country;
    Consent::UmpHelper::SetUmpConsent(std::make_shared<FramedUmp>(4));
    AgeSignals::StandIn::Configure([](AgeSignals::StandInSettings& s) {
        s.answer = "supervised";
        s.held = true;
    });
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    ASSERT_TRUE(UntilJournaled(c.deliverWhen));
    // The store answers now, on its own thread; the main thread takes it in its next frame.
    AgeSignals::StandIn::ReleaseAnswer();
    ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120));
    EXPECT_EQ(Journaled("ATT begin"), c.attAsked);
    const bool counted = c.country && (*c.country == "BR" || *c.country == "br");
    EXPECT_EQ(Controllers::IsSupervised(), counted);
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
    ASSERT_TRUE(Boot());
    // The store asked again for each answer the receiver may get.
    auto answer = [this](std::function<void(AgeSignals::StandInSettings&)> script) {
        AgeSignals::StandIn::Configure(script);
        Controllers::CheckAge(18);
        ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
        pump_.Frames(2);
    };
    answer([](auto& s) { s.answer = "verified"; });
    answer([](auto& s) {
        s.answer = "supervised";
        s.status = "SUPERVISED_APPROVAL_PENDING";
    });
    answer([](auto& s) {
        s.answer = "unknown";
        s.reason = "DECLARED";
    });
    answer([](auto& s) {
        s.answer = "error";
        s.errorMessage = "bridge failed";
    });
    EXPECT_TRUE(LoggedExactly("연령 확인 완료 (성인/적합)"));
    EXPECT_TRUE(
        LoggedExactly("미성년/감독대상: ageLower=13, ageUpper=15, androidStatus=SUPERVISED_APPROVAL_PENDING, "
                      "iosDeclaration=Unknown"));
    EXPECT_TRUE(LoggedExactly("연령 확인 불가 : Declared"));
    EXPECT_TRUE(LoggedExactly("연령 에러: bridge failed"));
    EXPECT_FALSE(Controllers::IsSupervised()) << "the last answer, an error, counts as not supervised";
    EXPECT_TRUE(Controllers::IsAgeCheckCompleted());
}

TEST_F(BootSceneTest, AFailingConsentStepIsLoggedAndTheRestStillRunsUpToPlay) {
    // The terms alert refused by the device (it never answers), the consent form crashing.
    TivraPlatform::NativeInterface::SetImplementation(std::make_shared<RefusingAlerts>());
    Consent::UmpHelper::SetUmpConsent(std::make_shared<FramedUmp>(2, "consent form crashed"));
    ASSERT_TRUE(Boot());
    EXPECT_TRUE(LoggedExactly("alert refused"));
    EXPECT_FALSE(TivraPlatform::Platform::IsTOSAgreed());
    EXPECT_TRUE(LoggedExactly("consent form crashed"));
    EXPECT_TRUE(Journaled("ATT end"));
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
}

TEST_F(BootSceneTest, AnAnswerFromAnotherThreadIsSeenByTheSequence) {
    Consent::UmpHelper::SetUmpConsent(std::make_shared<FramedUmp>(30));
    AgeSignals::StandIn::Configure([](AgeSignals::StandInSettings& s) {
        s.answer = "supervised";
        s.ageLower = 10;
        s.ageUpper = 12;
        s.held = true;
    });
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    ASSERT_TRUE(UntilJournaled("Cmp begin"));
    // No frame runs while the stand-in's thread answers: the answer lands while the
    // consent-management step still runs, and counts from the next frame.
    AgeSignals::StandIn::ReleaseAnswer();
    ASSERT_TRUE(AgeSignals::StandIn::WaitForCallbacks());
    EXPECT_FALSE(Controllers::IsSupervised()) << "not before the main thread ran it";
    ASSERT_TRUE(pump_.Until([] { return engine::GameObject::Find("PlayBuilt") != nullptr; }, 120));
    EXPECT_TRUE(Controllers::IsSupervised());
    EXPECT_FALSE(Journaled("ATT begin"));
    EXPECT_TRUE(
        LoggedExactly("미성년/감독대상: ageLower=10, ageUpper=12, androidStatus=SUPERVISED, "
                      "iosDeclaration=Unknown"));
}

TEST_F(BootSceneTest, CheckingTheAgeWithoutAListenerOnlyWarns) {
    Controllers::CheckAge(18);
    EXPECT_TRUE(LoggedExactly("Callback not registered. Call SetListener first."));
    EXPECT_TRUE(AgeSignals::StandIn::Checks().empty());
    EXPECT_FALSE(Controllers::IsAgeCheckCompleted());
}

// The loading screen as the player sees it once the lock is taken, at a phone's size.
TEST(LoadingScreenTest, TheNameSitsCentredOnItsBackgroundUnderTheLoadingMessage) {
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
    Consent::ConsentModule::Install();
    TivraPlatform::NativeInterface::SetImplementation(std::make_shared<TivraPlatform::DesktopExt>());
    engine::SceneManager::LoadFirstScene(BootScenes::kFirstScene);
    // The loading lock, after the consent steps (which lock the screen while they run).
    auto loadingLocked = [] {
        auto journal = KVConsentHelper::Journal();
        return Navlor::ScreenLock::IsLock() &&
               std::find(journal.begin(), journal.end(), "ATT end") != journal.end();
    };
    ASSERT_TRUE(driver.pump().Until(loadingLocked, 60));
    driver.Frame();
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), BootScenes::kLoadingScene);

    EXPECT_EQ(driver.TextOf("LoadingScreen/Title"), "Zentra");
    auto title = driver.ScreenRect("LoadingScreen/Title");
    ASSERT_TRUE(title.has_value());
    EXPECT_NEAR(title->x + title->width / 2, 540.0f, 1.0f) << "centred";
    EXPECT_GE(title->x, 0.0f);
    EXPECT_LE(title->x + title->width, 1080.0f);
    auto message = driver.ScreenRect("IndicatorWithMessage(Clone)/Message");
    ASSERT_TRUE(message.has_value());
    EXPECT_GT(title->y, message->y + message->height) << "the name above the message, not under it";
    EXPECT_EQ(Navlor::IndicatorWithMessage::Text(), "Loading");

    // The background under the curtain, and the name's glyphs lighter than it.
    engine::Color32 corner = driver.Pixel(20, 20);
    engine::Color32 glyphs{0, 0, 0, 255};
    for (int x = static_cast<int>(title->x); x < title->x + title->width; x += 2) {
        engine::Color32 p = driver.Pixel(x, static_cast<int>(title->y + title->height / 2));
        if (p.r > glyphs.r) glyphs = p;
    }
    EXPECT_GT(corner.b, corner.r) << "the navy background shows through the curtain";
    EXPECT_GT(glyphs.r, corner.r + 20) << "the name is drawn";
    EXPECT_FALSE(driver.CapturePng("loading_screen_1080x1920.png").empty());
    Controllers::ResetForTests();
    KVConsentHelper::ResetForTests();
    Navlor::NavigationModule::ResetForTests();
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    engine::PlayerPrefs::Install(nullptr);
}

// The culture's decimal separator, from the locale names the environment gives.
TEST(CultureTest, TheDecimalSeparatorFollowsTheLocaleName) {
    struct Case {
        const char* locale;
        char separator;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", ','}, Case{"fr_FR", ','}, Case{"pt_BR.UTF-8", ','},
                          Case{"ru_RU.UTF-8@euro", ','}, Case{"de-AT", ','}, Case{"en_US.UTF-8", '.'},
                          Case{"de_CH.UTF-8", '.'}, Case{"es_MX", '.'}, Case{"ko_KR.UTF-8", '.'},
                          Case{"C", '.'}, Case{"POSIX", '.'}, Case{"C.UTF-8", '.'}, Case{"", '.'}})
        EXPECT_EQ(engine::Culture::DecimalSeparatorOf(c.locale), c.separator) << c.locale;
}

TEST(CultureTest, LcAllWinsOverLcNumericOverLangAndTheTextIsTheShortestDecimal) {
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto all = saved("LC_ALL"), numeric = saved("LC_NUMERIC"), lang = saved("LANG");
    engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    unsetenv("LANG");
    EXPECT_EQ(engine::Culture::DecimalSeparator(), '.');
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(engine::Culture::FormatDecimal(12.5), "12,5");
    setenv("LC_NUMERIC", "en_US.UTF-8", 1);
    EXPECT_EQ(engine::Culture::FormatDecimal(12.5), "12.5");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(engine::Culture::FormatDecimal(0.1), "0,1");
    EXPECT_EQ(engine::Culture::FormatDecimal(3.0), "3");
    for (auto [name, value] :
         {std::pair{"LC_ALL", all}, std::pair{"LC_NUMERIC", numeric}, std::pair{"LANG", lang}}) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

}  // namespace
