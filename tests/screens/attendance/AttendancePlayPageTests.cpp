// The attendance popup opened by the play page on a fresh install: the packaged popup over
// the play page's fixture, the tutorial answered by the shared test popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/attendance/DailyRewardPopupHandler.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace {

using Screens::DailyRewardPopupHandler;
using testing_support::TestPopup;

// The play page's fixture scripts every popup it opens; this one is the packaged popup.
void UsePackagedAttendancePopup() {
    // Registration has to come before Enter, so that the attendance name already resolves to the
    // packaged template when the page opens the popup.
    Screens::AttendanceModule::Install();
    std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/DailyRewardPopup.json");
    std::stringstream text;
    text << file.rdbuf();
    // A stream that failed to open leaves the text empty, so a wrong assets path is reported here
    // and not as a template error. ASSERT returns from this helper alone.
    ASSERT_FALSE(text.str().empty());
    ASSERT_NE(engine::TemplateRegistry::RegisterTemplate(DailyRewardPopupHandler::Name, text.str()), nullptr);
}

DailyRewardPopupHandler* OpenAttendance() {
    // The cast yields null for popups of other types, so null means the attendance popup is not
    // open. The test uses this both to wait for the opening and to confirm the close.
    for (auto* popup : Navlor::PopupManager::GetOpenedPopups())
        if (auto* h = dynamic_cast<DailyRewardPopupHandler*>(popup)) return h;
    return nullptr;
}

bool Active(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeInHierarchy();
}

TEST(AttendanceOnThePlayPage, AFreshInstallCollectsDayOneAndRemindsOnlyWithTheSwitchOn) {
    // A new fixture is built in each pass, so nothing collected with reminders on counts in the
    // pass with reminders off.
    for (bool reminders : {true, false}) {
        SCOPED_TRACE(reminders ? "reminders on" : "reminders off");
        play_test::PlayPage play(180, 320);
        UsePackagedAttendancePopup();
        play.Record()->isReceiveNotification = reminders;
        TestPopup::SetDefault("TutorialPopup", std::any());
        // Read before Enter, because the reward is paid while the popup opens; later balances are
        // compared with this one plus 50.
        const std::int64_t before = play.Coins();

        ASSERT_TRUE(play.Enter(Puzzle::GAME_MODE::NORMAL));
        DailyRewardPopupHandler* h = nullptr;
        // The assignment inside the condition ends the wait on the first frame that shows the
        // popup. The limit is 100 frames of 0.1 s, or 10 s of driven time.
        for (int i = 0; i < 100 && (h = OpenAttendance()) == nullptr; ++i) play.fixture.pump().Frame(0.1);
        ASSERT_NE(h, nullptr);
        // The tutorial has closed before the popup opens over the page.
        EXPECT_EQ(play.Popups(), std::vector<std::string>{"TutorialPopup"});
        EXPECT_EQ(play.fixture.OpenPopups(), std::vector<std::string>{DailyRewardPopupHandler::Name});
        // On day 0 the collection time is the window's start itself, so both keys hold the same
        // string.
        EXPECT_EQ(engine::PlayerPrefs::GetString("REWARD_TIME", "NONE"),
                  engine::PlayerPrefs::GetString("REWARD_START", "NONE"));
        EXPECT_EQ(engine::PlayerPrefs::GetString("REWARD_0", "NONE"), "REWARD");
        EXPECT_EQ(play.Coins(), before + 50);

        // The gift opens on the first slot; the way out comes with the last step.
        std::set<std::string> heard;
        // The waits between the twelve steps add up to 4.2 s, and 200 frames of 1/30 s give about
        // 6.7 s, so the limit is reached only if the opening stalls.
        for (int i = 0; i < 200 && !Active(h->confirmButton); ++i) {
            EXPECT_EQ(h->AnimationStep() < 12, !Active(h->confirmButton));
            play.fixture.pump().Frame(1.0 / 30);
            for (const char* sound : {"giftbox_open", "giftbox_reward"})
                if (TivraModule::KVSoundHelper::IsPlaying(sound)) heard.insert(sound);
        }
        ASSERT_TRUE(Active(h->confirmButton));
        EXPECT_EQ(h->AnimationStep(), 12);
        EXPECT_EQ(heard, (std::set<std::string>{"giftbox_open", "giftbox_reward"}));
        ASSERT_FALSE(h->daily.empty());
        EXPECT_TRUE(Active(h->daily[0]->Check));
        EXPECT_FALSE(Active(h->daily[0]->Gift));
        // Nothing is reminded before the close.
        EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_DailyRewardAlarm"));

        engine::Vector2 point;
        ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(h->confirmButton.Get(), point));
        // Emptied just before the tap, so that the last count found below was started by the close
        // and not by entering the page.
        play.counts.clear();
        play.fixture.input().TapAt(point);
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        ASSERT_TRUE(play.Settle());
        EXPECT_EQ(OpenAttendance(), nullptr);
        // The alarm key must follow the switch: present in the first pass, absent in the second.
        EXPECT_EQ(engine::PlayerPrefs::HasKey("KV_ALARM_DailyRewardAlarm"), reminders);
        EXPECT_EQ(play.Coins(), before + 50);
        engine::Text* label = play.page()->currentCoinLabel.Get();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), std::to_string(before + 50));
        ASSERT_FALSE(play.counts.empty());
        EXPECT_EQ(play.counts.back().target, before + 50);
        EXPECT_EQ(play.counts.back().seconds, play_test::PlaySceneHandler::CoinCountSeconds);
    }
}

}  // namespace
