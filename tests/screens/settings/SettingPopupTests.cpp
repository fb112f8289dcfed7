// The settings popup, the account deletion and its start-up wipe, the game-service popup and
// the sign-out warning, through the screen fixture with the account, consent, analytics and
// support stand-ins scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "consent/KVConsentBehaviour.h"
#include "consent/UmpHelper.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/StoreType.h"
#include "platform/core/PlatformContext.h"
#include "platform/notification/Alarm.h"
#include "platform/notification/AlarmBackend.h"
#include "screens/settings/GameServicePopupHandlers.h"
#include "screens/settings/SettingPopupHandler.h"
#include "tests/screens/settings/SettingsTestSupport.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using Navlor::PopupManager;
using Navlor::ScreenLock;
using Screens::GooglePlayGamePopupHandler;
using Screens::SettingPopupHandler;
using testing_support::ScreenFixture;
using testing_support::TestPopup;

// Common ground of the tests below: a 360 by 640 screen with a backdrop page, a scripted device,
// and recorders for analytics and achievements. A test opens a popup with Open, acts on its
// handler directly or by a tap, pumps frames, and then compares the recorders, the preferences and
// the popup on top.
class SettingsTest : public ::testing::Test {
  protected:
    // The fixture is the first member, so the screen exists before this body registers anything on
    // it.
    SettingsTest() : fixture(360, 640) {
        device = settings_test::Prepare();
        analytics = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(analytics);
        achievements = std::make_shared<Flow::AchievementRecorder>();
        Flow::AchievementHandler::SetPort(achievements);
        TestPopup::Reset();
        testing_support::RegisterTestPopup("HelpPopup");
        testing_support::RegisterTestPopup("TutorialPopup");
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(fixture.ShowPage(settings_test::kBackdropPage));
    }
    ~SettingsTest() override {
        // The destructor body runs before the members go, so the fixture is still there while the
        // sounds stop and the overrides are taken back.
        TivraModule::KVSoundHelper::StopAll();
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        settings_test::Release();
    }

    bool Open(const std::string& name = SettingPopupHandler::Name) {
        // Counting starts anew with each opening, so a test that opens several popups in turn
        // compares with 1 and not with a running total.
        closed = 0;
        PopupManager::Queue(name, {}, [this](const std::any&) { ++closed; });
        // The wait gives up at its limit, and the name is compared again after settling. A popup
        // that never came, or that left at once, therefore gives false, which the callers assert
        // on.
        fixture.pump().Until([&] { return Top() == name; }, 300);
        fixture.Settle();
        return Top() == name;
    }
    // An empty string stands for no popup at all, so tests can compare names without checking for
    // null first.
    static std::string Top() {
        auto* top = PopupManager::CurrentPopup();
        return top != nullptr ? top->GetName() : std::string();
    }
    template <typename T>
    static T* TopHandler() {
        // Null both when no popup is open and when the top one is of another type.
        return dynamic_cast<T*>(PopupManager::CurrentPopup());
    }
    SettingPopupHandler* Settings() { return TopHandler<SettingPopupHandler>(); }
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : analytics->events) {
            if (e.name != name) continue;
            std::string line;
            // Brackets keep empty values visible: the values "1" and "" become "[1][]", which a
            // plain join would blur. The lines keep the order in which the events were sent.
            for (const auto& v : e.values) line += "[" + v + "]";
            out.push_back(line);
        }
        return out;
    }

    ScreenFixture fixture;
    std::shared_ptr<settings_test::Device> device;
    std::shared_ptr<Analytics::AnalyticsRecorder> analytics;
    std::shared_ptr<Flow::AchievementRecorder> achievements;
    // Raised by the close callback that Open hands to the queue. A popup that the game queues by
    // itself does not touch it.
    int closed = 0;
};

// --- Entering ------------------------------------------------------------------------------

struct EnterCase {
    const char* name;
    const char* country;
    // No id and an empty id are separate cases, though both have to leave the id line empty.
    std::optional<std::string> userId;
    bool sfx, bgm, reminders;
    bool consent;
    // The whole expected text with its markup. An empty one also means that no copy icon may be
    // drawn.
    const char* idLine;
};

// Each case sets the stored state first and then opens the popup, because the test is about what
// entering reads. The three cases mix the switch values, so a switch wired to the wrong setting
// would show.
TEST_F(SettingsTest, EnteringShowsTheVersionTheSwitchesTheConsentButtonAndTheIdLine) {
    const EnterCase cases[] = {
        {"all on, consent country, id", "DE", std::string("u-7f3a"), true, true, true, true,
         "ID : u-7f3a <sprite=0>"},
        {"all off, no consent, no id", "US", std::nullopt, false, false, false, false, ""},
        {"empty id", "FR", std::string(""), true, false, true, true, ""},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->country = c.country;
        // The device is set again after the reset, so the case runs on the scripted device with
        // the country just given to it.
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(device);
        Backend::VarnokHelper::SetUserId(c.userId);
        TivraModule::KVSoundHelper::SetEnableSFX(c.sfx);
        TivraModule::KVSoundHelper::SetEnableBGM(c.bgm);
        Puzzle::GameData::Record()->isReceiveNotification = c.reminders;
        // Silence before opening: a button sound found afterwards can only come from the popup
        // setting its own switches.
        TivraModule::KVSoundHelper::StopAll();
        ASSERT_TRUE(Open());
        SettingPopupHandler* popup = Settings();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->versionText->text(), "v.1.5.0");
        EXPECT_FALSE(popup->gameService->activeSelf()) << "the game-service entry stays hidden";
        EXPECT_TRUE(popup->margin->activeSelf());
        EXPECT_EQ(popup->changeConsentBtn->activeSelf(), c.consent);
        EXPECT_EQ(popup->sfxToggleButton->isOn(), c.sfx);
        EXPECT_EQ(popup->bgmToggleButton->isOn(), c.bgm);
        EXPECT_EQ(popup->notiToggleButton->isOn(), c.reminders);
        EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("button"))
            << "setting the switches runs no handler";
        EXPECT_EQ(popup->varnokIdText->text(), c.idLine);
        // The text comparison alone would also pass if the markup were drawn as plain letters.
        // Looking for a laid-out character with sprite index 0 proves that the tag became an icon.
        const bool drawsIcon = std::any_of(popup->varnokIdText->textInfo().characterInfo.begin(),
                                           popup->varnokIdText->textInfo().characterInfo.end(),
                                           [](const auto& ci) { return ci.spriteIndex == 0; });
        EXPECT_EQ(drawsIcon, std::string(c.idLine).size() > 0) << "the copy icon is laid out from the sheet";
        popup->OnClickClose();
        fixture.Settle();
        // Open had set the count to zero, so exactly one close callback belongs to this case.
        EXPECT_EQ(closed, 1);
    }
}

// Puts both handlers on a page with none of their references filled in and looks for one console
// message per field, such as "SettingPopupHandler.versionText". Renaming a field in its check
// message breaks this test.
TEST_F(SettingsTest, EveryMissingReferenceIsReportedByItsCheckMessage) {
    testing_support::RegisterTestPage("SettingsBare", R"json([
        {"name": "Bare", "transform": {"type": "RectTransform"}, "components": [{"type": "SettingPopupHandler"},
                                                                              {"type": "GooglePlayGamePopupHandler"}]}])json");
    // Cleared just before the page is shown, so that messages logged earlier cannot satisfy the
    // checks.
    fixture.console().Clear();
    fixture.ShowPage("SettingsBare");
    for (const char* field : {"versionText", "sfxToggleButton", "bgmToggleButton", "notiToggleButton",
                              "gameServiceIcon", "gameServiceText"})
        EXPECT_TRUE(fixture.console().Contains(std::string("SettingPopupHandler.") + field)) << field;
    for (const char* field : {"signInOutBg", "achievementBg", "leaderboardBg", "signInOutText",
                              "leaderboardText", "achievement", "leaderboard"})
        EXPECT_TRUE(fixture.console().Contains(std::string("GooglePlayGamePopupHandler.") + field)) << field;
}

// --- Switches ------------------------------------------------------------------------------

TEST_F(SettingsTest, TheSwitchesSaveTheirStateAndMusicRestartsOnlyWhenTurnedOn) {
    // All three start off, so each first SetIsOn(true) below is a real change and runs its
    // handler.
    TivraModule::KVSoundHelper::SetEnableSFX(false);
    TivraModule::KVSoundHelper::SetEnableBGM(false);
    Puzzle::GameData::Record()->isReceiveNotification = false;
    ASSERT_TRUE(Open());
    SettingPopupHandler* popup = Settings();
    ASSERT_NE(popup, nullptr);

    popup->sfxToggleButton->SetIsOn(true);
    EXPECT_TRUE(TivraModule::KVSoundHelper::EnableSFX());
    // The default of -1 tells a key that was not written apart from a stored 0 or 1.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound.enableSFX", -1), 1);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("button")) << "the click came before the switch";
    // The click is played while effects are still on, and only then are they turned off. This
    // mirrors the silent click above, which came while they were still off.
    popup->sfxToggleButton->SetIsOn(false);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button")) << "turning effects off clicks";
    // Effects are on again, so a button sound could be heard below if the music switch did not
    // stop it.
    popup->sfxToggleButton->SetIsOn(true);

    popup->bgmToggleButton->SetIsOn(true);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("button"))
        << "stopped with every sound before the music";
    // The music does not have to play at once; it gets three frames to start after the stop.
    fixture.pump().Frames(3);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("bgm"));
    popup->bgmToggleButton->SetIsOn(false);
    // The setting is stored at once, while the sound itself is still fading.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound.enableBGM", -1), 0);
    // Two seconds in steps of 0.05, long enough for the fade to end and for a wrongly restarted
    // track to be noticed.
    fixture.pump().Seconds(2.0, 0.05);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("bgm")) << "faded out, nothing started";

    popup->notiToggleButton->SetIsOn(true);
    EXPECT_TRUE(Puzzle::GameData::Record()->isReceiveNotification);
    popup->notiToggleButton->SetIsOn(false);
    EXPECT_FALSE(Puzzle::GameData::Record()->isReceiveNotification);
}

// A back end that keeps the alarms it holds, so a test sees what is still scheduled.
class HeldAlarms final : public TivraPlatform::IAlarmBackend {
  public:
    // The calls in the order they came. Registrations carry their title, cancellations only the
    // kind of call.
    std::vector<std::string> ops;
    // Holds indices, not calls: registering the same index twice leaves one entry.
    std::set<std::int32_t> scheduled;
    std::int32_t Init() override { return 0; }
    std::int32_t Register(std::int32_t index, const std::string& title, const std::string&,
                          const TivraModule::DateTime&, bool, bool, const std::optional<std::string>&,
                          const std::optional<std::string>&) override {
        ops.push_back("Register " + title);
        scheduled.insert(index);
        return 0;
    }
    std::int32_t Unregister(const std::vector<TivraPlatform::AlarmEntry>&, std::int32_t index) override {
        ops.push_back("Unregister");
        // Erasing an index that is not held does nothing, so an extra cancellation is harmless
        // here but still appears in the log.
        scheduled.erase(index);
        return 0;
    }
    std::int32_t AllUnregister(const std::vector<TivraPlatform::AlarmEntry>&,
                               std::vector<TivraPlatform::AlarmEntry>& notCancelled) override {
        ops.push_back("AllUnregister");
        // The out list names alarms that could not be cancelled; emptying it reports that all of
        // them were.
        notCancelled.clear();
        scheduled.clear();
        return 0;
    }
};

// Schedules an alarm that has nothing to do with reminders and then turns the switch off. That it
// disappears too shows that everything is cancelled, not just the reminders' own alarms.
TEST_F(SettingsTest, TurningRemindersOffCancelsEveryLocalNotificationLast) {
    auto alarms = std::make_shared<HeldAlarms>();
    TivraPlatform::Alarm::SetBackend(alarms);
    Puzzle::GameData::Record()->isReceiveNotification = true;
    TivraPlatform::Alarm::Register("SomethingElse", std::string("Zentra"), std::string("Not a reminder"),
                                   TivraModule::DateTime::Now().AddDays(3));
    // Without this check an alarm that was never scheduled would make the empty set below look
    // like a success.
    ASSERT_EQ(alarms->scheduled.size(), 1u);
    ASSERT_TRUE(Open());
    // Opening the popup may have used the back end; from here the log holds only what the switch
    // does.
    alarms->ops.clear();
    Settings()->notiToggleButton->SetIsOn(false);
    ASSERT_FALSE(alarms->ops.empty());
    // The cancellation must be the last call, since an alarm registered after it would stay
    // scheduled.
    EXPECT_EQ(alarms->ops.back(), "AllUnregister");
    EXPECT_TRUE(alarms->scheduled.empty()) << "not only the reminders";
    EXPECT_FALSE(Puzzle::GameData::Record()->isReceiveNotification);
    // Cancelled while the back end is still set, so that the call reaches it; only then is it
    // taken away.
    TivraPlatform::Alarm::AllUnregister();
    TivraPlatform::Alarm::SetBackend(nullptr);
}

TEST_F(SettingsTest, TurningRemindersOnSchedulesTheDailyRewardReminderBeforeTheDailyOnes) {
    // 10:00 on a day after the attendance window: the daily-reward step cancels everything and
    // schedules nothing, the daily step then schedules five. The other order would leave none.
    fixture.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1773136800)));
    // The start is reckoned from Now, so the clock has to be set before this line. Ten days back
    // puts the start outside the attendance window.
    engine::PlayerPrefs::SetString(Flow::ZTAlarm::RewardStartKey,
                                   TivraModule::DateTime::Now().AddDays(-10).ToString("MM/dd/yyyy HH:mm:ss"));
    auto alarms = std::make_shared<HeldAlarms>();
    TivraPlatform::Alarm::SetBackend(alarms);
    Puzzle::GameData::Record()->isReceiveNotification = false;
    ASSERT_TRUE(Open());
    // Drops what opening the popup logged, so the order examined below is that of the switch
    // alone.
    alarms->ops.clear();
    Settings()->notiToggleButton->SetIsOn(true);
    EXPECT_TRUE(Puzzle::GameData::Record()->isReceiveNotification);
    // What is still scheduled: the registrations after the last cancellation of everything.
    const auto lastCancel = std::find(alarms->ops.rbegin(), alarms->ops.rend(), "AllUnregister");
    // If nothing had been cancelled, the range would cover the whole log and the count would prove
    // nothing about the order.
    ASSERT_NE(lastCancel, alarms->ops.rend());
    EXPECT_EQ(std::count_if(alarms->ops.rbegin(), lastCancel,
                            [](const std::string& op) { return op.rfind("Register ", 0) == 0; }),
              Flow::ZTAlarm::DAILY_ALARM_DAYS)
        << "the daily reminders come last";
    TivraPlatform::Alarm::AllUnregister();
    TivraPlatform::Alarm::SetBackend(nullptr);
}

// --- Buttons -------------------------------------------------------------------------------

// The consent form asked again: answered two frames later.
class FramedUmp final : public Consent::IUmpConsent {
  public:
    // Counts only ShowAgain, the call expected from the settings button, and not a first Show.
    int asked = 0;
    engine::Task<std::optional<Consent::UmpResult>> Show() override { return Answer(); }
    engine::Task<std::optional<Consent::UmpResult>> ShowAgain() override {
        ++asked;
        return Answer();
    }

  private:
    // Static, so the suspended coroutine keeps no pointer to this object. The two waits leave the
    // test a span in which the lock can be observed.
    static engine::Task<std::optional<Consent::UmpResult>> Answer() {
        co_await engine::NextFrame();
        co_await engine::NextFrame();
        co_return Consent::UmpResult{Consent::UmpStatusType::Obtained, ""};
    }
};

// Covers both ways out of the lock: the form answers and its callback releases it, or the consent
// object cannot be made and the button has to release it itself, as no callback will come.
TEST_F(SettingsTest, TheConsentSettingHoldsTheLockUntilItsCallbackAndAFailedStartReleasesIt) {
    auto ump = std::make_shared<FramedUmp>();
    Consent::UmpHelper::SetUmpConsent(ump);
    ASSERT_TRUE(Open());
    Settings()->OnClickChangeConsent();
    EXPECT_TRUE(ScreenLock::IsLock());
    // Sent while the form is still unanswered, so the lock is what keeps the popup open.
    Settings()->OnEscape();
    fixture.Settle(5);
    EXPECT_EQ(Top(), SettingPopupHandler::Name) << "the back key does not close the settings meanwhile";
    fixture.pump().Frames(4);
    EXPECT_FALSE(ScreenLock::IsLock()) << "released by the callback";
    EXPECT_EQ(ump->asked, 1);

    // No consent component can be made: nothing will call back.
    if (auto* left = engine::FindObjectOfType<Consent::KVConsentBehaviour>())
        engine::DestroyImmediate(left->gameObject());
    // Together with destroying the object left from the first half, this makes the next click
    // build the consent object anew from the template below.
    Consent::KVConsentBehaviour::ResetForTests();
    // A template with a name but no components: the object can be created, yet it has no consent
    // behaviour on it.
    engine::TemplateRegistry::RegisterTemplate("KVConsent", R"({"name": "KVConsent"})");
    Settings()->OnClickChangeConsent();
    // Taken out right after the click, before the assertions, so that the bare template does not
    // stay registered.
    engine::TemplateRegistry::UnregisterTemplate("KVConsent");
    EXPECT_FALSE(ScreenLock::IsLock()) << "released at once";
    // Still 1 from the first half: the failed start never reached the form.
    EXPECT_EQ(ump->asked, 1);
}

// Shows the two ways a popup can follow the settings. Help is stacked on top of them, while the
// tutorial replaces them and brings them back through the queue when it ends.
TEST_F(SettingsTest, HelpOpensOverTheSettingsAndTheTutorialReplaysThroughTheQueue) {
    ASSERT_TRUE(Open());
    Settings()->OnClickHelp();
    fixture.pump().Until([] { return Top() == "HelpPopup"; }, 300);
    fixture.Settle();
    EXPECT_EQ(Top(), "HelpPopup");
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 2) << "over the settings";
    PopupManager::CloseByName("HelpPopup", {}, true);
    fixture.Settle();
    ASSERT_EQ(Top(), SettingPopupHandler::Name);

    Settings()->OnClickTutorial();
    fixture.pump().Until([] { return Top() == "TutorialPopup"; }, 300);
    fixture.Settle();
    EXPECT_EQ(Top(), "TutorialPopup");
    EXPECT_EQ(closed, 1) << "the settings closed first: the opener's callback ran";
    // One and not two: unlike help, the tutorial does not lie over the settings.
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 1);
    PopupManager::CloseByName("TutorialPopup", {}, true);
    // Closing the tutorial only queues the settings, so the test has to wait for them to come up.
    fixture.pump().Until([] { return Top() == SettingPopupHandler::Name; }, 300);
    ASSERT_EQ(Top(), SettingPopupHandler::Name) << "queued again when the tutorial closed";
    Settings()->OnClickClose();
    fixture.Settle();
    EXPECT_EQ(closed, 1) << "the returning settings have no close callback of their own";
}

// The real channels behind the contact button: on this desktop's system the support mail, on
// a device that says Android 13 the help desk's panels with the popup's metadata.
TEST_F(SettingsTest, ContactOpensTheSupportMailOrTheHelpDeskWithThePopupsMetadata) {
    // A local object whose destructor puts the platform settings back, so that they are restored
    // even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() {
            engine::ApplicationInfo::SetUrlLauncher(nullptr);
            engine::ApplicationInfo::SetOperatingSystemForTests(std::nullopt);
            engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
        }
    } restore;
    std::vector<std::string> opened;
    // Keeps the address and reports success, so no mail program is started by the test.
    engine::ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::ApplicationInfo::SetOperatingSystemForTests("Linux 6.1.0-18-amd64 #1 SMP x86_64");
    // Called after the operating system is set, because the choice of channel depends on it.
    Tools::Help::ChooseChannel();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(fixture.Tap("ContactButton"));
    fixture.Settle();
    ASSERT_EQ(opened.size(), 1u);
    // A search at position 0 only, so this is a test for a prefix. Decoded, the subject begins
    // with "LinuxStandAlone | hexmerge-"; what follows is left open.
    EXPECT_EQ(opened[0].rfind("mailto:support@localhost?subject=LinuxStandAlone%20%7C%20hexmerge-", 0), 0u)
        << opened[0];
    EXPECT_NE(opened[0].find("&body=From%20my%20"), std::string::npos);
    Settings()->OnClickClose();
    fixture.Settle();

    // Drops the channel chosen in the first half, so that the choice below is made afresh for the
    // Android system.
    Tools::Help::ResetForTests();
    engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::Android);
    engine::ApplicationInfo::SetOperatingSystemForTests("Android OS 13 / API-33");
    Tools::Help::ChooseChannel();
    // What the ad manager attaches for the last ad shown.
    Tools::Help::SetCustomMetaData("promotion.lastViewed.adType", "Interstitial");
    ASSERT_TRUE(Open());
    ASSERT_TRUE(fixture.Tap("ContactButton"));
    fixture.Settle();
    // The count is unchanged from the mail half, so the launcher was not called a second time.
    EXPECT_EQ(opened.size(), 1u) << "no mail this time";
    EXPECT_TRUE(fixture.Visible("HelpshiftFaqPanel"));
    // The panel is no popup: it is tapped where it shows, over the settings.
    auto tapAt = [&](const char* path) {
        auto point = fixture.screen().ScreenPosition(path);
        // This ASSERT leaves only the lambda. The test itself goes on, and the visibility checks
        // after each tap report the consequence.
        ASSERT_TRUE(point.has_value()) << path;
        fixture.input().TapAt(*point);
        fixture.Settle();
    };
    tapAt("HelpshiftFaqPanel/Frame/Panel/Body/ContactButton");
    EXPECT_FALSE(fixture.Visible("HelpshiftFaqPanel"));
    // Text that cannot be found becomes an empty string, so each expected line below fails with
    // its own message.
    const std::string metadata =
        fixture.screen().TextOf("HelpshiftConversationPanel/Frame/Panel/Body/Metadata").value_or("");
    // Lines with a value fixed by the setup are compared whole; the memory and the "vid" line only
    // by their label, as their values are not known here.
    for (const char* line : {"quibel_pu: false", "DeviceMemory: ", "purchase_count: 0", "purchase_amount: 0",
                             "promotion.lastViewed.adType: Interstitial", "vid: "})
        EXPECT_NE(metadata.find(line), std::string::npos) << line << " in\n" << metadata;
    tapAt("HelpshiftConversationPanel/Frame/Panel/CloseButton");
    EXPECT_FALSE(fixture.Visible("HelpshiftConversationPanel"));
    EXPECT_EQ(Top(), SettingPopupHandler::Name) << "back to the game";
}

// Calls the handlers directly and looks at what they hand on: support metadata, analytics events,
// the achievement and the store page.
TEST_F(SettingsTest, ContactSendsTheSupportDataAndRateReportsTheAchievementOnce) {
    ASSERT_TRUE(Open());
    Settings()->OnClickContact();
    // The question mark tells metadata that was never set apart from the text "false".
    EXPECT_EQ(Tools::Help::MetaData("quibel_pu").value_or("?"), "false");
    const std::string memory = Tools::Help::MetaData("DeviceMemory").value_or("");
    // Needed beside the digit check, because all_of is true for an empty string.
    EXPECT_FALSE(memory.empty());
    EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        << "megabytes as decimal text: " << memory;
    EXPECT_EQ(Tools::Help::ShowHelpCalls(), 1);
    EXPECT_EQ(Events("Feedback"), std::vector<std::string>{"[1][]"});

    Settings()->OnClickRate();
    // The second call shows what happens once and what repeats: the achievement is reported a
    // single time, while the event is sent and the store opened on both calls.
    Settings()->OnClickRate();
    EXPECT_TRUE(Puzzle::GameData::Record()->rated);
    EXPECT_EQ(std::count(achievements->calls.begin(), achievements->calls.end(), "ReportRateAchievement()"),
              1);
    EXPECT_EQ(Events("Rate"), (std::vector<std::string>{"[1][]", "[1][]"}));
    ASSERT_EQ(Store::Coffero::OpenStoreCalls().size(), 2u);
    EXPECT_TRUE(Store::Coffero::OpenStoreCalls()[0].reviewPage);
    EXPECT_EQ(Top(), SettingPopupHandler::Name) << "the settings stay open";
}

// Each case opens the popup twice: the first time to tap the id, the second to see that the "ID
// Copied!" note has given way to the normal id line.
TEST_F(SettingsTest, TappingTheIdCopiesExactlyTheIdUntilTheNextOpening) {
    struct Case {
        std::optional<std::string> id;
        const char* clipboard;
        const char* shown;
    };
    const Case cases[] = {{std::string("a1b2-c3"), "a1b2-c3", "ID Copied!"}, {std::nullopt, "", ""}};
    for (const Case& c : cases) {
        // Without this, the id copied in the first case could still be on the clipboard when the
        // case without an id is checked.
        engine::Clipboard::ResetForTests();
        Backend::VarnokHelper::SetUserId(c.id);
        ASSERT_TRUE(Open());
        // The tap has to find its target in the second case too, where there is no id and the line
        // is empty.
        ASSERT_TRUE(fixture.Tap("VarnokId"));
        EXPECT_EQ(engine::Clipboard::GetText(), c.clipboard) << "no prefix, no markup";
        EXPECT_EQ(Settings()->varnokIdText->text(), c.shown);
        Settings()->OnClickClose();
        fixture.Settle();
        ASSERT_TRUE(Open());
        EXPECT_EQ(Settings()->varnokIdText->text(), SettingPopupHandler::VarnokIdLine(c.id));
        Settings()->OnClickClose();
        fixture.Settle();
    }
}

// The store type the configuration table holds for the process: read once from a folder of
// its own, the game's assets root put back.
void HoldStoreType(int storeType) {
    testing_support::TempFolder folder("settings-store");
    folder.Write("tivraplatform.configuration.json", "{\"storeType\":" + std::to_string(storeType) + "}");
    const std::filesystem::path assets = engine::Resources::root();
    // The table is read once and then held, so an earlier one has to be dropped before the root is
    // changed.
    TivraPlatform::ConfigurationTableStore::ResetForTests();
    engine::Resources::SetRoot(folder.root());
    // Called for its effect, not its result: it loads the table while the root points at the
    // temporary folder. The held value then survives the return to the normal root.
    TivraPlatform::ConfigurationTableStore::Get();
    engine::Resources::SetRoot(assets);
}

// Presses the entry through its handler, as the button itself is hidden. The Google store leads to
// the game-service popup, the Apple store closes the settings with nothing after them, and the
// Linux build leaves them open.
TEST_F(SettingsTest, TheHiddenGameServiceEntryFollowsTheStoreType) {
    struct Case {
        TivraPlatform::StoreType store;
        const char* top;  // the popup on top afterwards
        int settingsClosed;
    };
    const Case cases[] = {{TivraPlatform::StoreType::GoogleStore, GooglePlayGamePopupHandler::Name, 1},
                          {TivraPlatform::StoreType::AppleStore, "", 1},
                          {TivraPlatform::StoreType::LinuxStandAlone, SettingPopupHandler::Name, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TivraPlatform::StoreTypeName(c.store));
        HoldStoreType(static_cast<int>(c.store));
        // Confirms that the written table is really in force; otherwise a case could pass on
        // another store type.
        ASSERT_EQ(TivraPlatform::PlatformContext::storeType(), c.store);
        ASSERT_TRUE(Open());
        // Silences what opening played, so that the popup sound checked below comes from the
        // press.
        TivraModule::KVSoundHelper::StopAll();
        Settings()->OnClickGameService();
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button_popup"));
        // Gives a queued popup time to appear, and in the Apple case gives an unwanted one the
        // chance to do so.
        fixture.pump().Frames(30);
        fixture.Settle();
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ(closed, c.settingsClosed);
        // The cases end with different popups open; the next one has to start from an empty stack.
        PopupManager::CloseAllImmediate({}, true);
        fixture.Settle();
    }
    // Drops the last case's store type, so that later tests do not run with it.
    TivraPlatform::ConfigurationTableStore::ResetForTests();
}

// --- Account deletion ----------------------------------------------------------------------

struct DeletionCase {
    const char* name;
    // The conditions in the order they are met: no network stops before the question, a refusal
    // stops after it, and a service that is not ready stops before the server call.
    bool online, confirmed, ready;
    // A success flag and a message. On failure the message is the one the fail popup must show,
    // here "server busy".
    TivraModule::ErrorReason server;
    const char* thrown;  // a failure inside the server call, or empty
    // The expected calls to the deletion helper in order, with the text given to the fail popup in
    // brackets.
    std::vector<std::string> calls;
    bool deletedKey, quit;
};

// Walks the deletion through each exit: offline, declined, not ready, refused by the server,
// failed inside the call, and done. Only the last one may set the deleted key, send the event and
// quit. The lock has to be free at the end of each.
TEST_F(SettingsTest, AccountDeletionFollowsEachOutcomeAndAlwaysReleasesTheLock) {
    const DeletionCase cases[] = {
        {"offline", false, true, true, {true, ""}, "", {}, false, false},
        {"declined", true, false, true, {true, ""}, "", {"Show"}, false, false},
        {"not ready",
         true,
         true,
         false,
         {true, ""},
         "",
         {"Show", "ShowFailPopup(varnok not connected)"},
         false,
         false},
        {"server failure",
         true,
         true,
         true,
         {false, "server busy"},
         "",
         {"Show", "ShowFailPopup(server busy)"},
         false,
         false},
        {"failure inside",
         true,
         true,
         true,
         {true, ""},
         "connection reset",
         {"Show", "ShowFailPopup()"},
         false,
         false},
        {"success", true, true, true, {true, ""}, "", {"Show", "ShowCompleteAndQuitPopup"}, true, true},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings_test::ResetServices();
        // Set again after the services were reset, so that the event count below is read from this
        // test's recorder.
        Analytics::AnalyticsHelper::SetPort(analytics);
        engine::Application::ResetForTests();
        // The deleted key must not come from an earlier case. This matters most for the cases that
        // expect it to be absent.
        engine::PlayerPrefs::DeleteAll();
        engine::ApplicationInfo::SetReachabilityOverride(
            c.online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                     : engine::NetworkReachability::NotReachable);
        Backend::AccountDeletionHelper::ScriptShow(c.confirmed);
        Backend::VarnokHelper::SetIsReady(c.ready);
        Backend::VarnokHelper::ScriptDeleteUser(c.server);
        Backend::VarnokHelper::ScriptDeleteUserFailure(c.thrown);
        fixture.console().Clear();
        // The task may already have run up to its first wait when this returns, so the loop below
        // looks at the lock before it pumps a frame.
        engine::Task<void> run = SettingPopupHandler::ShowDeleteAccountPopup();
        bool lockedDuringCall = false;
        // At most ten frames, so a deletion that hangs ends in a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 10 && !run.IsCompleted(); ++i) {
            lockedDuringCall = lockedDuringCall || ScreenLock::IsLock();
            fixture.pump().Frames(1);
        }
        ASSERT_TRUE(run.IsCompleted());
        EXPECT_EQ(Backend::AccountDeletionHelper::Calls(), c.calls);
        EXPECT_FALSE(ScreenLock::IsLock());
        // The lock belongs to the server call alone: it must be seen in the two failing calls and
        // the success, and not in a case that stops earlier.
        EXPECT_EQ(lockedDuringCall, c.ready && c.confirmed && c.online);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(SettingPopupHandler::AccountDeletedKey, 0),
                  c.deletedKey ? 1 : 0);
        EXPECT_EQ(engine::Application::HasQuit(), c.quit);
        EXPECT_EQ(device->alerts,
                  c.online ? std::vector<std::string>{} : std::vector<std::string>{"Network Offline||Ok"});
        // The device lives through all the cases, so the offline alert would otherwise be counted
        // again in the next one.
        device->alerts.clear();
        // Logged once the question was answered with yes, whatever the service and the server do
        // afterwards.
        EXPECT_EQ(fixture.console().Contains("SkipInterstitialForSeconds : 60"), c.online && c.confirmed);
        // The success event goes out once; it never carries a sign-in token.
        const auto deletions =
            std::count_if(analytics->events.begin(), analytics->events.end(),
                          [](const auto& event) { return event.name == "account_deletion"; });
        EXPECT_EQ(deletions, c.quit ? 1 : 0);
        analytics->events.clear();
        // Also 1 for the two cases that fail at the server: there the call was made, and only its
        // outcome was bad.
        EXPECT_EQ(Backend::VarnokHelper::DeleteUserCalls(), c.online && c.confirmed && c.ready ? 1 : 0);
    }
}

// Uses a server refusal rather than a success, so the popup survives the call and its state can be
// checked afterwards.
TEST_F(SettingsTest, TheBackKeyIsIgnoredWhileTheDeletionHoldsTheLock) {
    ASSERT_TRUE(Open());
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Backend::AccountDeletionHelper::ScriptShow(true);
    Backend::VarnokHelper::SetIsReady(true);
    Backend::VarnokHelper::ScriptDeleteUser({false, "later"});
    Settings()->OnClickDeleteAccount();
    // Checked before any frame is pumped: the click itself runs as far as taking the lock.
    ASSERT_TRUE(ScreenLock::IsLock()) << "locked around the server call";
    Settings()->OnEscape();
    EXPECT_EQ(Top(), SettingPopupHandler::Name);
    fixture.pump().Frames(3);
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_EQ(Top(), SettingPopupHandler::Name) << "a failure leaves the popup usable";
}

// Calls the start-up check twice in one process. The first call finds the key and wipes
// everything, the key included; the second finds no key and must leave newer preferences alone.
TEST_F(SettingsTest, CheckAccountDeletionWipesEveryPreferenceOnce) {
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::SetInt(SettingPopupHandler::AccountDeletedKey, 1);
    engine::PlayerPrefs::SetInt("Sound.enableBGM", 0);
    engine::PlayerPrefs::SetString("IsFirstTutorial", "0");
    EXPECT_TRUE(SettingPopupHandler::CheckAccountDeletion());
    for (const char* key : {SettingPopupHandler::AccountDeletedKey, "Sound.enableBGM", "IsFirstTutorial"})
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;
    // Written after the wipe, like the first setting saved by a new player; it has to outlive the
    // second check.
    engine::PlayerPrefs::SetInt("Sound.enableBGM", 0);
    EXPECT_FALSE(SettingPopupHandler::CheckAccountDeletion()) << "the key went with the rest";
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("Sound.enableBGM"));
}

// --- Game-service popup and the sign-out warning -------------------------------------------

TEST_F(SettingsTest, TheGameServicePopupOpensSignedOutAndASignOutResetsTheData) {
    ASSERT_TRUE(Open(GooglePlayGamePopupHandler::Name));
    auto* popup = TopHandler<GooglePlayGamePopupHandler>();
    ASSERT_NE(popup, nullptr);
    // Scales each channel to 0..255 and rounds it, so colours compare as text without
    // floating-point noise: 13/255 comes back as "13". Alpha is left out.
    auto rgb = [](const engine::Color& c) {
        return std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
               std::to_string(std::lround(c.b * 255));
    };
    // Signed out: "Sign in" is the teal main action, the rows out of reach grey and faded.
    EXPECT_FALSE(popup->signOut->activeSelf());
    EXPECT_EQ(rgb(popup->signInOutBg->color()), "13,191,173");
    EXPECT_EQ(rgb(popup->achievementBg->color()), "43,48,63");
    EXPECT_EQ(rgb(popup->leaderboardBg->color()), "43,48,63");
    EXPECT_EQ(rgb(popup->achievementText->color()), "150,154,166");
    EXPECT_EQ(rgb(popup->leaderboardText->color()), "150,154,166");
    // Signed in: the two services teal, the sign-out a grey second action; no coral.
    popup->SetButton(true);
    EXPECT_TRUE(popup->signOut->activeSelf());
    EXPECT_EQ(popup->signInOutText->text(), "Sign out");
    EXPECT_EQ(rgb(popup->signInOutBg->color()), "43,48,63");
    for (engine::Graphic* g : {popup->achievementBg.Get(), popup->leaderboardBg.Get()})
        EXPECT_EQ(rgb(g->color()), "13,191,173");
    EXPECT_EQ(rgb(popup->achievementText->color()), "24,28,40");

    struct Case {
        const char* answer;  // "okay", "cancel", "back"
        int resets;
    };
    for (const Case& c : {Case{"cancel", 0}, Case{"back", 0}, Case{"okay", 1}}) {
        SCOPED_TRACE(c.answer);
        achievements->calls.clear();
        // Puts the signed-in look back before each answer, because a confirmed sign-out redraws
        // the popup as signed out.
        popup->SetButton(true);
        popup->OnClickSignInOut();
        fixture.pump().Until([] { return Top() == Screens::WarningLogOutPopupHandler::Name; }, 300);
        fixture.Settle();
        ASSERT_EQ(Top(), Screens::WarningLogOutPopupHandler::Name);
        const std::string answer = c.answer;
        if (answer == "back") {
            fixture.Back();
            fixture.Settle();
            // The key leaves the warning open, so this case still has to be ended with the cancel
            // button and counts no reset.
            EXPECT_EQ(Top(), Screens::WarningLogOutPopupHandler::Name) << "the warning ignores the back key";
            ASSERT_TRUE(fixture.Tap("CancelButton"));
        } else {
            ASSERT_TRUE(fixture.Tap(answer == "okay" ? "OkayButton" : "CancelButton"));
        }
        fixture.Settle();
        EXPECT_EQ(Top(), GooglePlayGamePopupHandler::Name);
        // The log was cleared at the start of the case, so the count covers this answer only.
        EXPECT_EQ(
            std::count(achievements->calls.begin(), achievements->calls.end(), "ResetAchievementData()"),
            c.resets);
        // The sign-out mark doubles as the sign of a redraw: it stays on after cancel and back,
        // and goes out after okay.
        EXPECT_EQ(popup->signOut->activeSelf(), c.resets == 0) << "only a confirmed sign-out redraws";
    }
}

// Checks the delayed redraw three times: with the popup open, with it closed in the meantime, and
// with it closed but its object kept.
TEST_F(SettingsTest, ASignOutMessageRedrawsLaterButNeverAfterThePopupClosed) {
    ASSERT_TRUE(Open(GooglePlayGamePopupHandler::Name));
    auto* popup = TopHandler<GooglePlayGamePopupHandler>();
    ASSERT_NE(popup, nullptr);
    popup->SetButton(true);
    Flow::MessageManager::Send(Flow::MessageKey::SetButtonSignOut);
    // Two looks on either side of the 0.8 s delay: at 0.6 s the old state must still show, and at
    // 1.0 s in total the new one.
    fixture.pump().Seconds(0.6, 0.05);
    EXPECT_TRUE(popup->signOut->activeSelf()) << "not yet";
    fixture.pump().Seconds(0.4, 0.05);
    EXPECT_FALSE(popup->signOut->activeSelf()) << "redrawn 0.8 s later";

    popup->SetButton(true);
    Flow::MessageManager::Send(Flow::MessageKey::SetButtonSignOut);
    // Closed right after the message, while the redraw is still pending.
    popup->OnClickClose();
    fixture.Settle();
    EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::SetButtonSignOut), 0u)
        << "the subscription lives only while it is open";
    // Runs well past the 0.8 s, so a redraw still pending for the closed popup would come due
    // here.
    fixture.pump().Seconds(1.2, 0.05);
    EXPECT_EQ(Top(), "");

    // Kept after closing (a policy that does not destroy): the pending redraw is dropped too.
    ASSERT_TRUE(Open(GooglePlayGamePopupHandler::Name));
    // Unlike a plain pointer, the reference can be asked later whether the object still exists,
    // which the check after the wait relies on.
    engine::Ref<GooglePlayGamePopupHandler> kept(TopHandler<GooglePlayGamePopupHandler>());
    ASSERT_TRUE(kept);
    kept->SetButton(true);
    Flow::MessageManager::Send(Flow::MessageKey::SetButtonSignOut);
    PopupManager::CloseByName(GooglePlayGamePopupHandler::Name, {}, false);
    fixture.Settle();
    fixture.pump().Seconds(1.2, 0.05);
    ASSERT_TRUE(kept) << "the object stays";
    // A redraw would have switched this off, as it did in the first part. The sign still being on
    // shows that closing dropped the redraw, even though the object was there to receive it.
    EXPECT_TRUE(kept->signOut->activeSelf()) << "no redraw of a closed popup";
}

}  // namespace
