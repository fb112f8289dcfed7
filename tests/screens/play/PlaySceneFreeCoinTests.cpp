// The play page's free coins: the guards before a video, each video result, one payment
// per show, the button after the day's last video.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/rewardvideo/RewardVideoAd.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/ScreenLock.h"
#include "screens/CommonPopupTexts.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace play_test {

namespace {

using Ads::Video;
using Flow::RewardVideoAd;
using testing_support::TestPopup;

// Walks the recorded openings in order and returns the title of each CommonPopup. The pointer form
// of any_cast yields null on a type mismatch, so an opening with another parameter shows up as
// "<no texts>" in a failed comparison instead of throwing.
std::vector<std::string> CommonTitles() {
    std::vector<std::string> out;
    for (const auto& opening : TestPopup::Openings()) {
        if (opening.name != "CommonPopup") continue;
        const auto* texts = std::any_cast<Screens::CommonPopupTexts>(&opening.param);
        out.push_back(texts != nullptr ? texts->titleText : "<no texts>");
    }
    return out;
}

// Presets the preference to 1, the value the guard test uses for a notice already seen, so a press
// goes on to the video without the "Watch a video" popup in between.
void NoticeSeen() {
    engine::PlayerPrefs::SetInt(RewardVideoAd::AlertPopupKey, 1);
}

TEST(PlaySceneFreeCoinTest, TheGuardsBeforeAVideo) {
    struct Case {
        const char* name;
        bool reachable, noticeSeen, memory, locked;
        std::string title;  // the common popup shown, empty for none
        bool video;
    };
    PlayPage play;
    play.MarkAllSeen();
    play.ads->videoReady = true;
    // Any answer but true ends the press at the notice, which is why the "first press" row expects
    // a title and no video.
    TestPopup::SetDefault("CommonPopup", false);
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // The first four rows each break exactly one guard and leave the others satisfied, so the
    // expected title can come from that guard alone. The last row breaks none and must reach the
    // video.
    for (const Case& c : {Case{"unreachable", false, true, true, false, "Try Again", false},
                          Case{"first press", true, false, true, false, "Watch a video", false},
                          Case{"low memory", true, true, false, false, "Low Memory", false},
                          Case{"lock held", true, true, true, true, "Try Again", false},
                          Case{"all clear", true, true, true, false, "", true}}) {
        SCOPED_TRACE(c.name);
        // One page serves all rows, so titles and zones left by the previous row would be counted
        // again without these two clears.
        TestPopup::Openings().clear();
        play.ads->shownZones.clear();
        engine::PlayerPrefs::SetInt(RewardVideoAd::AlertPopupKey, c.noticeSeen ? 1 : 0);
        engine::ApplicationInfo::SetReachabilityOverride(
            c.reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                        : engine::NetworkReachability::NotReachable);
        // 2048 and 50 lie on the two sides of the memory guard; the exact limit between them is
        // not pinned by this test.
        play.memory->freeMemory = c.memory ? 2048.0f : 50.0f;
        if (c.locked) Navlor::ScreenLock::Lock();
        play.page()->OnClickFreeCoin();
        play.Settle();
        // The row's own lock has to be given back here, otherwise the IsLock check below would
        // report the test's lock as one leaked by the page.
        if (c.locked) Navlor::ScreenLock::Unlock();
        EXPECT_EQ(CommonTitles(),
                  c.title.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.title});
        EXPECT_EQ(play.ads->shownZones.size(), c.video ? 1u : 0u);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }
    // The notice closed with anything but true is still marked shown and plays nothing.
    EXPECT_FALSE(RewardVideoAd::IsShowRewardAdAlertPopup());
}

TEST(PlaySceneFreeCoinTest, TheNoticeClosedWithTrueShowsTheVideo) {
    PlayPage play;
    play.MarkAllSeen();
    play.ads->videoReady = true;
    // With true as the answer, the same single press carries on from the notice to the video, so
    // both the title and the zone are expected after one click.
    TestPopup::SetDefault("CommonPopup", true);
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.page()->OnClickFreeCoin();
    play.Settle();
    EXPECT_EQ(CommonTitles(), std::vector<std::string>{"Watch a video"});
    EXPECT_EQ(play.ads->shownZones, std::vector<std::string>{"rewardad"});
    EXPECT_FALSE(RewardVideoAd::IsShowRewardAdAlertPopup());
}

// Runs four results through one page. Only COMPLETE_SHOW pays, and only LOAD_TIMEOUT adds a popup
// after the press.
TEST(PlaySceneFreeCoinTest, EachVideoResult) {
    struct Case {
        Video::Result result;
        std::int64_t gained;
        std::vector<std::string> popups;
    };
    PlayPage play;
    play.MarkAllSeen();
    NoticeSeen();
    play.ads->videoReady = true;
    TestPopup::SetDefault("CommonPopup", true);
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.SetCoins(100);
    // Completed shows so far, over the whole loop. The stored day count is not reset between rows,
    // so it must stay at 1 after the first row while the other three results leave it alone.
    int paid = 0;
    for (const Case& c :
         {Case{Video::Result::COMPLETE_SHOW, 40, {}}, Case{Video::Result::USER_CANCELED, 0, {}},
          Case{Video::Result::LOAD_TIMEOUT, 0, {"Load Fail"}},
          Case{Video::Result::NOT_POSSIBLE_TO_SHOW, 0, {}}}) {
        SCOPED_TRACE(Ads::ToString(c.result));
        TestPopup::Openings().clear();
        // Cleared so that counts.back() below can only be a count started by this row's payment.
        play.counts.clear();
        play.ads->videoResult = c.result;
        // Coins carry over from row to row: 100 becomes 140 in the first row, and the later rows
        // start and end at 140.
        const std::int64_t before = play.Coins();
        play.page()->OnClickFreeCoin();
        // Checked before Settle, so the press itself must take the lock and set the flag rather
        // than a later frame.
        EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "held while the video runs";
        EXPECT_TRUE(play.page()->isShownVideoAd);
        play.Settle();
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_FALSE(play.page()->isShownVideoAd);
        EXPECT_EQ(play.Coins(), before + c.gained);
        EXPECT_EQ(CommonTitles(), c.popups);
        if (c.gained > 0) {
            ++paid;
            EXPECT_EQ(play.Inventory().back(), "InventoryLog(Earn_ad, playscene, coin, 40)");
            EXPECT_EQ(play.TextOf("TopBar/CoinCounter/Count"), std::to_string(play.Coins()));
            ASSERT_FALSE(play.counts.empty());
            EXPECT_EQ(play.counts.back().seconds, 1.3f);
        }
        // The default of 0 makes a key that was never written compare equal to no payments.
        EXPECT_EQ(engine::PlayerPrefs::GetInt(RewardVideoAd::CountKey(RewardVideoAd::TYPE::PLAY), 0), paid);
        EXPECT_TRUE(play.Shown("FreeCoin"));
    }
}

TEST(PlaySceneFreeCoinTest, TheDaysLastVideoHidesTheButton) {
    PlayPage play;
    play.MarkAllSeen();
    NoticeSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    ASSERT_TRUE(play.Shown("FreeCoin"));
    // Starts one short of the day's limit: the completed show raises 4 to 5, and at 5 the button
    // goes away.
    engine::PlayerPrefs::SetInt(RewardVideoAd::CountKey(RewardVideoAd::TYPE::PLAY), 4);
    play.ads->videoReady = true;
    play.ads->videoResult = Video::Result::COMPLETE_SHOW;
    play.page()->OnClickFreeCoin();
    play.Settle();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(RewardVideoAd::CountKey(RewardVideoAd::TYPE::PLAY), 0), 5);
    EXPECT_FALSE(play.Shown("FreeCoin"));
}

// A video whose close is reported twice, as a late safe-resolver answer would.
class TwiceClosingAds : public Ads::IAdManager {
  public:
    // Ignores the zone and the last callback. Both closes run inside one deferred task, so the
    // press has returned before the first arrives and no frame passes between the two.
    void ShowVideo(const std::string&, Ads::VideoCloseCallback onClose, std::function<void()>) override {
        TivraModule::TaskManager::DoNextFrame(
            [onClose] {
                onClose(Video::Result::COMPLETE_SHOW);
                onClose(Video::Result::COMPLETE_SHOW);
            },
            1);
    }
};

TEST(PlaySceneFreeCoinTest, ARepeatedCloseOfOneShowPaysNothingMore) {
    PlayPage play;
    play.MarkAllSeen();
    NoticeSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // Installed after Enter and before the press, so the page has to look up the manager when it
    // is pressed.
    Ads::AdManager::Install(std::make_shared<TwiceClosingAds>());
    play.SetCoins(0);
    play.page()->OnClickFreeCoin();
    play.Settle();
    EXPECT_EQ(play.Coins(), 40);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // The second close must be recognised and logged once. If it were handled like the first, the
    // balance would be 80 instead of 40.
    EXPECT_EQ(play.Lines("a repeated video close").size(), 1u);
    // The next show pays again.
    play.page()->OnClickFreeCoin();
    play.Settle();
    EXPECT_EQ(play.Coins(), 80);
}

TEST(PlaySceneFreeCoinTest, TheDelayedButtonShowsOnceAVideoIsPossible) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // No video is ready yet, so the call leaves the button hidden and the page has to keep asking
    // by itself.
    play.page()->ShowFreeCoinBtn();
    EXPECT_FALSE(play.Shown("FreeCoin"));
    play.fixture.pump().Seconds(2.5, 0.1);
    EXPECT_FALSE(play.Shown("FreeCoin"));
    play.ads->videoReady = true;
    // Nothing calls the page again after videoReady changes. The button must appear from the
    // page's own repeated check within these 1.5 seconds.
    play.fixture.pump().Seconds(1.5, 0.1);
    EXPECT_TRUE(play.Shown("FreeCoin"));
}

}  // namespace

}  // namespace play_test
