// The main menu on its packaged template: entering, the attendance check, the badges, the
// push pump, the buttons, the back key and the title replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "backend/ControlCenter.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/Director.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "platform/profile/Profile.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "store/StoreUpdateChecker.h"
#include "tests/screens/main/MainMenuFixture.h"

namespace main_test {

namespace {

using testing_support::TestPopup;
using TivraModule::DateTime;
using TivraModule::TimeSpan;

// Month first and on a 24-hour clock; the stored REWARD_START is compared as text, so this pattern
// has to match the one the menu writes.
constexpr const char* kPattern = "MM/dd/yyyy HH:mm:ss";

// Gives a stored-date text relative to the fixture's fixed time, with negative hours in the past:
// At(-72) is three days earlier. It reads no real clock, so the cases give the same result on any
// day.
std::string At(double hoursFromNoon) {
    return Noon().Add(TimeSpan::FromHours(hoursFromNoon)).ToString(kPattern);
}

// The fallback text makes a missing key differ from a key holding an empty string, so an EXPECT_EQ
// on it also catches a value that was not written.
std::string Pref(const char* key) {
    return engine::PlayerPrefs::GetString(key, "<absent>");
}

int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The id goes into desc because the push pump test reads desc back from the opened popup to learn
// in which order the messages came; item and amount are the same for each message.
Backend::ControlCenter::Msg Message(const char* id) {
    Backend::ControlCenter::Msg msg;
    msg.item = "coin";
    msg.amount = "10";
    msg.desc = id;
    return msg;
}

bool Playing(const char* clip) {
    return TivraModule::KVSoundHelper::IsPlaying(clip);
}

// The running state of the title on its first layer.
double TitleTime(MainMenu& menu) {
    // normalizedTime counts plays of the clip, so a value below 1.0 means the title is still
    // running and 1.0 or more means its first showing has ended. The tests below rest on that
    // threshold.
    return menu.page()->titleAnimator->GetCurrentAnimatorStateInfo(0).normalizedTime;
}

}  // namespace

// The whole entering sequence on a first entry with a store update due: the update notice
// first, then the reward, the push message after them; scores, badges, the hidden selector,
// the music and the retention day.
TEST(MainSceneEnter, AFirstEntryQueuesWhatIsDueInOrderAndShowsTheMenu) {
    MainMenu menu;
    // The update flag, the pending messages and the install time are static state that the
    // entering reads, so they have to be set before Enter; set later, they would not show up in
    // this entry's popups.
    Store::StoreUpdateChecker::SetNeedUpdate(true);
    Flow::Director::pushMessages = std::vector<Backend::ControlCenter::Msg>{Message("hello")};
    // Two days before the fixture's time, which is what makes the entry set RE_D2 below.
    TivraPlatform::Profile::SetInstallTime(Noon().Add(TimeSpan::FromDays(-2)));
    menu.SetBest(1234, 567, 89);
    // The two popups expected first get a default answer, so they close and let the next one in
    // the queue open. PushNotiPopup is expected last and needs none.
    TestPopup::SetDefault("StoreUpdatePopup", std::any());
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    ASSERT_TRUE(menu.Enter());
    EXPECT_TRUE(Playing("bgm"));
    EXPECT_EQ(menu.Popups(),
              (std::vector<std::string>{"StoreUpdatePopup", "DailyRewardPopup", "PushNotiPopup"}));
    EXPECT_EQ(menu.TextOf("ClassicBest"), "1,234");  // grouped like every number
    EXPECT_EQ(menu.TextOf("Block3Best"), "567");
    EXPECT_EQ(menu.TextOf("BombBest"), "89");
    EXPECT_FALSE(menu.Shown("DataSelector"));
    EXPECT_FALSE(menu.Shown("SetText"));
    // No REWARD_START was stored beforehand, so the entry itself must have written the current
    // time.
    EXPECT_EQ(Pref("REWARD_START"), Noon().ToString(kPattern));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("RE_D2", 0), 1) << "the second day's retention event";
    EXPECT_TRUE(Flow::Director::pushMessages->empty());
}

// One row of the attendance table. A null start or time leaves that key unwritten. A row with a
// null start must set startStoredAnew, because the other branch compares the stored text with
// start and cannot take a null pointer.
struct RewardCase {
    const char* name;
    const char* start;  // nullptr: absent
    const char* time;
    bool queued;
    bool startStoredAnew;
};

// The plain TEST further down uses the same suite name. That does not clash, because googletest
// registers the parameterised cases under the instantiation prefix, as Table/MainSceneDailyReward.
class MainSceneDailyReward : public ::testing::TestWithParam<RewardCase> {};

TEST_P(MainSceneDailyReward, QueuesTheAttendancePopupExactlyWhenItIsDue) {
    const RewardCase& c = GetParam();
    MainMenu menu;
    if (c.start) engine::PlayerPrefs::SetString("REWARD_START", c.start);
    if (c.time) engine::PlayerPrefs::SetString("REWARD_TIME", c.time);
    ASSERT_TRUE(menu.Enter());
    // Comparing with exactly 1 or 0, instead of just looking for the name, also fails when the
    // popup is queued twice in one entry.
    EXPECT_EQ(Count(menu.Popups(), "DailyRewardPopup"), c.queued ? 1 : 0);
    // A fresh start must equal the current time; otherwise the stored text must come through the
    // entry unchanged.
    if (c.startStoredAnew)
        EXPECT_EQ(Pref("REWARD_START"), Noon().ToString(kPattern));
    else
        EXPECT_EQ(Pref("REWARD_START"), c.start);
}

// RewardCase keeps raw pointers from c_str(), so these strings live at namespace scope to outlast
// the tests. They are built during static initialisation, before a MainMenu exists, so At and Noon
// must work without one.
const std::string kStart3 = At(-72), kStart8 = At(-8 * 24), kStart7 = At(-7 * 24);
const std::string kClaim3 = At(-72), kClaim23 = At(-23), kClaim25 = At(-25), kClaimJust = At(-24);

// The claim rows pin the limit at 24 elapsed hours: 23 hours is not due although the date has
// changed, exactly 24 is. In the window rows the claim is 72 hours old and would be due by that
// rule, so it is the start, seven or eight days back, that stops the popup. With nothing claimed
// even an eight-day-old start still queues it. The row names become test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MainSceneDailyReward,
    ::testing::Values(RewardCase{"first_entry_ever", nullptr, nullptr, true, true},
                      RewardCase{"nothing_claimed", kStart3.c_str(), "NONE", true, false},
                      RewardCase{"nothing_claimed_after_the_window", kStart8.c_str(), nullptr, true, false},
                      RewardCase{"window_over_seven_days", kStart7.c_str(), kClaim3.c_str(), false, false},
                      RewardCase{"window_over_eight_days", kStart8.c_str(), kClaim3.c_str(), false, false},
                      // 10:00 now; 23 hours ago is 11:00 on the previous date.
                      RewardCase{"claimed_23_hours_ago", kStart3.c_str(), kClaim23.c_str(), false, false},
                      RewardCase{"claimed_24_hours_ago", kStart3.c_str(), kClaimJust.c_str(), true, false},
                      RewardCase{"claimed_25_hours_ago", kStart3.c_str(), kClaim25.c_str(), true, false},
                      RewardCase{"unreadable_start", "13/45/2026 99:00:00", nullptr, true, true},
                      RewardCase{"unreadable_claim", kStart3.c_str(), "yesterday", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The title replays at once when nothing is due; with the reward due it waits for the
// popup's close, which then schedules the reminder only with the switch on.
TEST(MainSceneDailyReward, TheTitleReplaysAtOnceOrAfterTheRewardPopupThenTheReminder) {
    // Four passes, each with its own MainMenu. The last one expects no alarm key although the pass
    // before it stored one, so the test relies on a new MainMenu starting from clean preferences.
    for (bool due : {false, true}) {
        for (bool reminders : {true, false}) {
            SCOPED_TRACE(std::string(due ? "due" : "not due") +
                         (reminders ? ", reminders on" : ", reminders off"));
            MainMenu menu;
            engine::PlayerPrefs::SetString("REWARD_START", At(-72));
            // A claim two hours old is inside the 24-hour limit, so the first entry queues no
            // reward and the title can play to its end undisturbed.
            engine::PlayerPrefs::SetString("REWARD_TIME", At(-2));
            menu.play.Record()->isReceiveNotification = reminders;
            ASSERT_TRUE(menu.Enter());
            menu.fixture.pump().Seconds(2.0, 0.1);
            ASSERT_GE(TitleTime(menu), 1.0) << "the first showing has ended";
            // Thirty hours is past the limit, so the second entering finds the reward due.
            // Changing it only now keeps the first entry the same in all four passes.
            if (due) engine::PlayerPrefs::SetString("REWARD_TIME", At(-30));
            // Calling the entering directly keeps the same page and its ended title, so a time
            // below 1.0 afterwards can only come from a replay.
            menu.page()->OnWillEnter(std::any());
            EXPECT_EQ(TitleTime(menu) < 1.0, !due);
            // With nothing due there is no popup to close, so the reminder switch has no effect to
            // check in these passes.
            if (!due) continue;
            ASSERT_TRUE(menu.Settle());
            // The reward popup is open and the title still stands at its end; the replay and the
            // alarm must both wait for the close below.
            EXPECT_GE(TitleTime(menu), 1.0);
            EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_DailyRewardAlarm"));
            ASSERT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"DailyRewardPopup"});
            Navlor::PopupManager::CloseByName("DailyRewardPopup", std::any(), true);
            ASSERT_TRUE(menu.Settle());
            EXPECT_LT(TitleTime(menu), 1.0);
            EXPECT_EQ(engine::PlayerPrefs::HasKey("KV_ALARM_DailyRewardAlarm"), reminders);
        }
    }
}

// A running title is left alone; an ended one starts again from its beginning.
TEST(MainSceneTitle, AnimateTitleReplaysOnlyAnEndedClip) {
    MainMenu menu;
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    ASSERT_TRUE(menu.fixture.ShowPage(MainSceneHandler::Name));
    // Half a second is less than the clip's length and the two seconds reached in total further
    // down are more, which gives one running and one ended state. The asserts on TitleTime catch a
    // change of clip length that would break this.
    menu.fixture.pump().Seconds(0.5, 0.1);
    const double running = TitleTime(menu);
    ASSERT_GT(running, 0.0);
    ASSERT_LT(running, 1.0);
    menu.page()->AnimateTitle();
    // No frame passes between the two readings, so an exact match is expected; a restart would
    // have put the time back near zero.
    EXPECT_DOUBLE_EQ(TitleTime(menu), running);
    menu.fixture.pump().Seconds(1.5, 0.1);
    ASSERT_GE(TitleTime(menu), 1.0);
    menu.page()->AnimateTitle();
    EXPECT_EQ(menu.page()->titleAnimator->GetCurrentStateName(0), MainSceneHandler::TitleState);
    EXPECT_LT(TitleTime(menu), 0.01);
}

// One row of the badge table, applied to both modes alike. A row with a null stored must set
// storedToday, since the expected text is otherwise built from stored and a std::string cannot be
// made from a null pointer.
struct BadgeCase {
    const char* name;
    const char* stored;  // nullptr: absent
    bool unlocked;
    bool newShown;
    bool storedToday;
};

class MainSceneBadges : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(MainSceneBadges, NewBadgesLastTheFirstCalendarDayAndLocksFollowTheFlags) {
    const BadgeCase& c = GetParam();
    MainMenu menu;
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    if (c.stored) {
        engine::PlayerPrefs::SetString(MainSceneHandler::BLOCK3_NEW_ICON_KEY, c.stored);
        engine::PlayerPrefs::SetString(MainSceneHandler::BOMBROTATION_NEW_ICON_KEY, c.stored);
    }
    // The flags are set before Enter because the entering is what shows or hides the lock icons.
    menu.play.Record()->isUnLock3Block = c.unlocked;
    menu.play.Record()->isUnLockBomb = c.unlocked;
    ASSERT_TRUE(menu.Enter());
    for (const char* mode : {"Block3", "Bomb"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(menu.Shown(std::string(mode) + "New"), c.newShown);
        EXPECT_EQ(menu.Shown(std::string(mode) + "Lock"), !c.unlocked);
    }
    // Either today's date has been written or the earlier text is left as it was; a badge shown
    // again later the same day must not move the date.
    const std::string expected = c.storedToday ? "2026/03/10" : c.stored;
    EXPECT_EQ(Pref(MainSceneHandler::BLOCK3_NEW_ICON_KEY), expected);
    EXPECT_EQ(Pref(MainSceneHandler::BOMBROTATION_NEW_ICON_KEY), expected);
}

// The fixture's day is 2026/03/10. A date of 2026/03/09 hides the badge whether or not the mode is
// unlocked, so badge and lock are independent. Text that is no date counts as a first showing: the
// badge appears and today's date replaces it.
INSTANTIATE_TEST_SUITE_P(Table, MainSceneBadges,
                         ::testing::Values(BadgeCase{"first_entry", nullptr, false, true, true},
                                           BadgeCase{"later_the_same_day", "2026/03/10", false, true, false},
                                           BadgeCase{"same_day_unlocked", "2026/03/10", true, true, false},
                                           BadgeCase{"next_day_locked", "2026/03/09", false, false, false},
                                           BadgeCase{"next_day_unlocked", "2026/03/09", true, false, false},
                                           BadgeCase{"unreadable_date", "someday", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The badge date is stored with the preferences saved, so a crash right after keeps it.
TEST(MainSceneBadges, TheFirstShowingIsSaved) {
    MainMenu menu;
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    ASSERT_TRUE(menu.Enter());
    // DiscardUnsaved belongs to the in-memory store, hence the cast; the assert stops the test if
    // another kind of store is installed.
    auto* store = dynamic_cast<engine::MemoryPrefsStore*>(&engine::PlayerPrefs::Store());
    ASSERT_NE(store, nullptr);
    // Drops whatever was set but not saved, so the dates read next can only be there if the entry
    // saved them.
    store->DiscardUnsaved();
    EXPECT_EQ(Pref(MainSceneHandler::BLOCK3_NEW_ICON_KEY), "2026/03/10");
    EXPECT_EQ(Pref(MainSceneHandler::BOMBROTATION_NEW_ICON_KEY), "2026/03/10");
}

// Three pending messages: one queued per frame, the newest first, each opening after the
// previous one closes; each close refreshes the best scores.
TEST(MainScenePushPump, ThreeMessagesOpenOneAfterAnotherNewestFirst) {
    MainMenu menu;
    // A start three days back with a claim two hours old keeps the reward popup out, leaving the
    // push messages alone in the queue.
    engine::PlayerPrefs::SetString("REWARD_START", At(-72));
    engine::PlayerPrefs::SetString("REWARD_TIME", At(-2));
    // Loaded once before, as after an earlier message: two loads of one popup in flight
    // would race each other in the popup manager.
    ASSERT_TRUE(menu.fixture.OpenPopup("PushNotiPopup", Message("warm")));
    Navlor::PopupManager::CloseByName("PushNotiPopup", std::any(), false);
    ASSERT_TRUE(menu.Settle());
    // Forgets the warm-up opening, so the records read below belong to the three messages.
    TestPopup::Openings().clear();
    Flow::Director::pushMessages =
        std::vector<Backend::ControlCenter::Msg>{Message("first"), Message("second"), Message("third")};
    ASSERT_TRUE(menu.fixture.ShowPage(MainSceneHandler::Name));
    // The entry took one, then one a frame.
    const std::size_t left = Flow::Director::pushMessages->size();
    // Showing the page may already have run some frames, so the count left is measured instead of
    // assumed; at least one message must be gone.
    ASSERT_LE(left, 2u);
    // Each pass checks the count and then runs one frame. With two left it sees 2, then 1, and the
    // list is empty afterwards; with none left the loop is skipped.
    for (std::size_t expect = left; expect > 0; --expect) {
        EXPECT_EQ(Flow::Director::pushMessages->size(), expect);
        menu.fixture.pump().Frame(0.1);
    }
    EXPECT_TRUE(Flow::Director::pushMessages->empty());
    ASSERT_TRUE(menu.Settle());
    std::vector<std::string> order;
    for (int shown = 0; shown < 3; ++shown) {
        // All three are queued by now, yet exactly one may be open at a time.
        ASSERT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"PushNotiPopup"}) << shown;
        const auto& opening = TestPopup::Openings().back();
        order.push_back(std::any_cast<Backend::ControlCenter::Msg>(opening.param).desc);
        // A different score is stored before each close: 100, 101, then 102. The label matching it
        // afterwards shows that this very close refreshed the card and not an earlier one.
        menu.SetBest(100 + shown, 0, 0);
        Navlor::PopupManager::CloseByName("PushNotiPopup", std::any(), false);
        ASSERT_TRUE(menu.Settle());
        EXPECT_EQ(menu.TextOf("ClassicBest"), std::to_string(100 + shown));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(menu.fixture.OpenPopups().empty());
}

// The buttons, tapped with the mouse.
TEST(MainSceneButtons, PlayStartsAClassicGame) {
    MainMenu menu;
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    menu.play.MarkAllSeen();
    ASSERT_TRUE(menu.Enter());
    menu.fixture.UseMouse(true);
    ASSERT_TRUE(menu.fixture.Tap("PlayButton"));
    // Checked before Settle, while the press sound has just begun and the page change has not yet
    // run its course.
    EXPECT_TRUE(Playing("button_start"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.fixture.CurrentPage(), "PlayScene");
    EXPECT_EQ(Puzzle::GameData::gameMode, Puzzle::GAME_MODE::NORMAL);
}

// One row per special mode. bomb picks which unlock flag, lock icon and score label belong to the
// button; popup is what the locked mode opens and mode is what the unlocked one starts.
struct ModeCase {
    const char* button;
    bool bomb;
    const char* popup;
    Puzzle::GAME_MODE mode;
};

class MainSceneModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(MainSceneModes, ALockedModeOffersItsPopupAndAnUnlockedOneStarts) {
    const ModeCase& c = GetParam();
    {
        // The locked half has its own scope, so this menu is destroyed before the unlocked half
        // builds another.
        MainMenu menu;
        engine::PlayerPrefs::SetString(MainSceneHandler::BLOCK3_NEW_ICON_KEY, "2026/03/01");
        engine::PlayerPrefs::SetString(MainSceneHandler::BOMBROTATION_NEW_ICON_KEY, "2026/03/01");
        TestPopup::SetDefault("DailyRewardPopup", std::any());
        ASSERT_TRUE(menu.Enter());
        menu.fixture.UseMouse(true);
        ASSERT_TRUE(menu.fixture.Tap(c.button));
        EXPECT_TRUE(Playing("button_start"));
        ASSERT_TRUE(menu.Settle());
        EXPECT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{c.popup});
        // Unlocked (and a new best) inside the popup: its close refreshes the card.
        if (c.bomb)
            menu.play.Record()->isUnLockBomb = true;
        else
            menu.play.Record()->isUnLock3Block = true;
        // The arguments are the classic, three-block and bomb bests. Two different values, 77 and
        // 66, would reveal a label that shows the other mode's score.
        menu.SetBest(0, 77, 66);
        Navlor::PopupManager::CloseByName(c.popup, std::any(), true);
        ASSERT_TRUE(menu.Settle());
        EXPECT_EQ(menu.fixture.CurrentPage(), MainSceneHandler::Name) << "it starts on the next press";
        EXPECT_FALSE(menu.Shown(c.bomb ? "BombLock" : "Block3Lock"));
        EXPECT_EQ(menu.TextOf(c.bomb ? "BombBest" : "Block3Best"), c.bomb ? "66" : "77");
    }
    MainMenu menu;
    menu.play.MarkAllSeen();
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    menu.play.Record()->isUnLock3Block = true;
    menu.play.Record()->isUnLockBomb = true;
    ASSERT_TRUE(menu.Enter());
    menu.fixture.UseMouse(true);
    ASSERT_TRUE(menu.fixture.Tap(c.button));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.fixture.CurrentPage(), "PlayScene");
    EXPECT_EQ(Puzzle::GameData::gameMode, c.mode);
    // The locked half opened this very popup, so a count of zero also relies on the new MainMenu
    // having cleared the earlier openings.
    EXPECT_EQ(Count(menu.Popups(), c.popup), 0);
}

// The button name doubles as the test name, so a new row needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MainSceneModes,
    ::testing::Values(ModeCase{"Block3Button", false, "Block3LockedPopup", Puzzle::GAME_MODE::BLOCK3},
                      ModeCase{"BombButton", true, "BombRotateLockedPopup", Puzzle::GAME_MODE::BOMB}),
    [](const auto& info) { return std::string(info.param.button); });

// Settings re-runs the whole entering (a store update still due is queued again); the
// store refreshes the scores; the daily button opens the missions from the menu.
TEST(MainSceneButtons, SettingsStoreAndDailyMissionsOpenTheirPopups) {
    MainMenu menu;
    engine::PlayerPrefs::SetString("REWARD_START", At(-72));
    engine::PlayerPrefs::SetString("REWARD_TIME", At(-2));
    ASSERT_TRUE(menu.Enter());
    menu.fixture.UseMouse(true);

    // Raised only after the first entry, so the update notice expected below must come from the
    // entering that runs again when the settings close.
    Store::StoreUpdateChecker::SetNeedUpdate(true);
    TestPopup::SetDefault("StoreUpdatePopup", std::any());
    TestPopup::Script("SettingPopup", std::any());
    ASSERT_TRUE(menu.fixture.Tap("SettingButton"));
    EXPECT_TRUE(Playing("button_popup"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.Popups(), (std::vector<std::string>{"SettingPopup", "StoreUpdatePopup"}));
    // Lowered again so that the notice cannot be queued once more and upset the checks on the last
    // opened popup.
    Store::StoreUpdateChecker::SetNeedUpdate(false);

    TestPopup::Script("StorePopup", std::any());
    // Stored after the last refresh, so the label can show 4,321 only if closing the store updates
    // it.
    menu.SetBest(4321, 0, 0);
    ASSERT_TRUE(menu.fixture.Tap("StoreButton"));
    ASSERT_TRUE(menu.Settle());
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.Popups().back(), "StorePopup");
    EXPECT_EQ(menu.TextOf("ClassicBest"), "4,321");

    // CLOSE has to come first: it stays on the menu, where the daily button can be tapped again,
    // while CHALLENGE leaves for PlayScene.
    for (Screens::CLOSE_TYPE answer : {Screens::CLOSE_TYPE::CLOSE, Screens::CLOSE_TYPE::CHALLENGE}) {
        TestPopup::Script("DailyMissionPopup", std::any(answer));
        ASSERT_TRUE(menu.fixture.Tap("DailyButton"));
        ASSERT_TRUE(menu.Settle());
        const auto& opening = TestPopup::Openings().back();
        EXPECT_EQ(opening.name, "DailyMissionPopup");
        // Fourteen values: thirteen mission counts of -1, the form sent from the menu when no game
        // was played, then the coins a game paid, here 0. The any_cast below needs exactly this
        // vector type and throws for another container.
        std::vector<std::int32_t> expected(13, -1);
        expected.push_back(0);
        EXPECT_EQ(std::any_cast<std::vector<std::int32_t>>(opening.param), expected);
        EXPECT_EQ(menu.fixture.CurrentPage(),
                  answer == Screens::CLOSE_TYPE::CHALLENGE ? "PlayScene" : MainSceneHandler::Name);
    }
    EXPECT_EQ(Puzzle::GameData::gameMode, Puzzle::GAME_MODE::NORMAL);
}

// The back key asks first: the quit answer (false) requests the engine's quit, stay (true)
// keeps the menu.
TEST(MainSceneBack, TheBackKeyAsksAndOnlyTheQuitAnswerQuits) {
    for (bool stay : {true, false}) {
        SCOPED_TRACE(stay ? "stay" : "quit");
        MainMenu menu;
        engine::PlayerPrefs::SetString("REWARD_START", At(-72));
        engine::PlayerPrefs::SetString("REWARD_TIME", At(-2));
        ASSERT_TRUE(menu.Enter());
        TestPopup::Script("EscapeAlertPopup", std::any(stay));
        menu.fixture.Back();
        EXPECT_TRUE(Playing("button_popup"));
        ASSERT_TRUE(menu.Settle());
        ASSERT_FALSE(TestPopup::Openings().empty());
        EXPECT_EQ(TestPopup::Openings().back().name, "EscapeAlertPopup");
        EXPECT_EQ(std::any_cast<std::string>(TestPopup::Openings().back().param), "");
        // By the time Settle returns the quit may be still requested or already carried out, so
        // either state counts.
        EXPECT_EQ(engine::Application::QuitRequested() || engine::Application::HasQuit(), !stay);
        EXPECT_EQ(menu.fixture.CurrentPage(), MainSceneHandler::Name);
    }
}

// A template without its references: the five start-up checks name each missing one.
TEST(MainSceneChecks, MissingReferencesAreReportedByName) {
    MainMenu menu;
    // The template holds the handler component and sets none of its references, so each of the
    // five fields is missing.
    engine::TemplateRegistry::RegisterTemplate(
        "BareMainScene",
        R"({"name": "BareMainScene", "transform": {"type": "RectTransform"}, "components": [{"type": "MainSceneHandler"}]})");
    auto source = engine::TemplateRegistry::Get("BareMainScene");
    ASSERT_NE(source, nullptr);
    engine::GameObject* bare = engine::Instantiate(*source, nullptr);
    ASSERT_NE(bare, nullptr);
    // The frame gives the new object the chance to run its start-up checks before their log lines
    // are read.
    menu.fixture.pump().Frame();
    for (const char* field : {"classicBestScoreTextAnim", "block3BestScoreTextAnim",
                              "bombRotationScoreTextAnim", "setText", "titleAnimator"})
        EXPECT_FALSE(menu.play.Lines(std::string("MainSceneHandler.") + field).empty()) << field;
    // Removed at once, while the menu's world still exists, so the bare handler takes no part in
    // the teardown.
    engine::DestroyImmediate(bare);
}

// The developer switch cycles the postfix and saves it; the thin helpers stay harmless.
TEST(MainSceneDeveloper, TheDataSetSwitchCyclesThePostfix) {
    MainMenu menu;
    TestPopup::SetDefault("DailyRewardPopup", std::any());
    ASSERT_TRUE(menu.Enter());
    // Values other than zero, so that the zeros expected at the end prove that the switch resets
    // the counters.
    Puzzle::GameData::blockNormalMode->lowerScoreCount = 5;
    Puzzle::GameData::blockNormalMode->higherScoreCount = 2;
    std::vector<std::string> seen;
    // Five presses from A go once round the cycle and on: B, C, A, B, C. The preference is read
    // after each press, so a save that came only at the end would fail.
    for (int i = 0; i < 5; ++i) {
        if (i == 0) Flow::Director::dataPostfix = "A";
        menu.page()->OnClickSetLabel();
        seen.push_back(*Flow::Director::dataPostfix);
        EXPECT_EQ(engine::PlayerPrefs::GetString(MainSceneHandler::PostfixKey, "<absent>"), seen.back());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "A", "B", "C"}));
    // A postfix outside the A, B, C cycle is not advanced to one of its members.
    Flow::Director::dataPostfix = "other";
    menu.page()->OnClickSetLabel();
    EXPECT_EQ(*Flow::Director::dataPostfix, "");
    EXPECT_EQ(Puzzle::GameData::blockNormalMode->lowerScoreCount, 0);
    EXPECT_EQ(Puzzle::GameData::blockNormalMode->higherScoreCount, 0);
    EXPECT_FALSE(menu.Shown("SetText"));
    // Nothing is asserted after this call; the test only requires that it returns normally.
    menu.page()->ReportTutorialAchievement();
}

}  // namespace main_test
