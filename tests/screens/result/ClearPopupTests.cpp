// "ClearPopup" on the play page's fixture: what entering shows for each kind of result, the
// counts after half a second, the free booster offer, the crown's drop, the coin doubling
// for a video, the share over the permission states and its failures, and the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/profile/Profile.h"
#include "presentation/effects/AnimateScaleUpAndDown.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/popups/result/ResultSprites.h"
#include "store/Wallet.h"
#include "tests/screens/result/ResultWorld.h"

namespace result_test {

namespace {

using Puzzle::GAME_MODE;
using testing_support::TestPopup;
using Strings = std::vector<std::string>;

const char* kBody = "Content/Frame/Panel/Body/";

// Shortens paths to nodes in the popup's body. Nodes outside it, such as "ShareUI" and "Content",
// are named without this helper.
std::string B(const std::string& path) {
    return kBody + path;
}

std::string SpriteOf(ResultWorld& w, const std::string& path) {
    engine::GameObject* go = w.Node(path);
    auto* image = go != nullptr ? go->GetComponent<engine::Image>() : nullptr;
    return image != nullptr && image->sprite() ? image->sprite()->GetName() : std::string("<none>");
}

// True only if the retry button's "Bg" child carries an enabled pulse. A missing popup, button or
// component also gives false, so only an expected true proves that the pulse exists.
bool Pulsing(ResultWorld& w) {
    if (w.clear() == nullptr || !w.clear()->retry) return false;
    engine::Transform* bgAt = w.clear()->retry->transform()->Find("Bg");
    engine::GameObject* bg = bgAt != nullptr ? bgAt->gameObject() : nullptr;
    auto* pulse = bg != nullptr ? bg->GetComponent<Screens::AnimateScaleUpAndDown>() : nullptr;
    return pulse != nullptr && pulse->enabled();
}

// Selects the mode before writing the best through saveData, so the popup opens on the mode and
// stored best that a finished game would leave behind.
void SetBest(GAME_MODE mode, std::int32_t best) {
    Puzzle::GameData::SetGameMode(mode);
    Puzzle::GameData::saveData->bestScore = best;
}

TEST(ClearPopupTest, EnteringShowsTheMessageTheRecordMarksAndTheOfferForEachKindOfResult) {
    struct Case {
        const char* name;
        // best is the value passed to the popup, the best before this game. The stored best is set
        // separately in the loop.
        std::int32_t score, best, coins;
        GAME_MODE mode;
        bool video, coin2x;
        const char* sound;
        // Index into MessageNames: 4 for a record, 5 for bomb mode without a record, and the
        // scripted draw of 2 for the rest.
        int picture;
        bool record, offer;
    };
    // A record needs a score above the old best, so 400 against 400 is none, and in bomb mode a
    // record wins over the mode's own picture and sound. The offer needs coins, a ready video and
    // no coin2x: the last four rows each lack one of these.
    const Case cases[] = {
        {"a record", 500, 400, 108, GAME_MODE::NORMAL, true, false, "clear_high", 4, true, true},
        {"equal to the best", 400, 400, 93, GAME_MODE::NORMAL, true, false, "clear", 2, false, true},
        {"bomb mode, no record", 300, 900, 75, GAME_MODE::BOMB, true, false, "end_bomb", 5, false, true},
        {"bomb mode, a record", 950, 900, 178, GAME_MODE::BOMB, false, false, "clear_high", 4, true, false},
        {"no coins", 0, 10, 0, GAME_MODE::NORMAL, true, false, "clear", 2, false, false},
        {"a coin2x owner", 120, 400, 76, GAME_MODE::BLOCK3, true, true, "clear", 2, false, false},
        {"no video", 120, 400, 38, GAME_MODE::NORMAL, false, false, "clear", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultWorld w;
        // For a record the stored best already holds the new score when the popup opens. The first
        // row passes 400 as the old best but expects the label to read 500; the second keeps 400.
        SetBest(c.mode, c.record ? c.score : c.best);
        w.ads->videoReady = c.video;
        if (c.coin2x) Store::Wallet::Gain(Store::Wallet::Coin2x, 1, "test");
        // Fixes the random pick, which makes the ordinary rows predictable. The record and bomb
        // rows must show 4 and 5 in spite of it.
        engine::Random::ScriptInts({2});
        ASSERT_TRUE(w.OpenClear(c.score, c.best, c.coins));
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying(c.sound));
        EXPECT_EQ(SpriteOf(w, B("Message")), Screens::ResultSprites::MessageNames()[c.picture]);
        EXPECT_EQ(w.Active(B("Confetti")), c.record);
        EXPECT_EQ(w.Active(B("Crown")), c.record);
        EXPECT_EQ(w.Active(B("Coin2xButton")), c.offer);
        EXPECT_EQ(Pulsing(w), !c.offer) << "the retry pulse rests while the offer shows";
        // Exactly one of the two coin icons is on, chosen by whether the player owns coin2x.
        EXPECT_EQ(w.Active(B("CoinRow/Coin2xIcon")), c.coin2x);
        EXPECT_EQ(w.Active(B("CoinRow/CoinIcon")), !c.coin2x);
        EXPECT_FALSE(w.Active(B("ResumeButton")));
        EXPECT_FALSE(w.Active("ShareUI"));
        // The packaged table is a Linux build: the Android sign.
        EXPECT_EQ(SpriteOf(w, B("ShareButton/Icon")), "icon_share_And");
        EXPECT_EQ(w.Text(B("BestRow/BestScore")), std::to_string(c.record ? c.score : c.best));
    }
}

TEST(ClearPopupTest, TheOrdinaryMessageIsTheScriptedDrawAndTheShareSignFollowsTheStore) {
    // The draws 0 to 3 are the ordinary pictures; 4 and 5 belong to records and bomb mode and must
    // not come from the draw.
    for (int draw = 0; draw < 4; ++draw) {
        SCOPED_TRACE(draw);
        ResultWorld w;
        SetBest(GAME_MODE::NORMAL, 900);
        engine::Random::ScriptInts({draw});
        ASSERT_TRUE(w.OpenClear(100, 900, 33));
        EXPECT_EQ(SpriteOf(w, B("Message")), Screens::ResultSprites::MessageNames()[draw]);
    }
    using TivraPlatform::StoreType;
    // ShareIconName is static, so no popup is needed. Of the values 0 to 7 only AppleStore gives
    // the iOS sign and each of the others falls back to the Android one.
    for (int type = 0; type <= 7; ++type) {
        SCOPED_TRACE(type);
        EXPECT_STREQ(ClearPopupHandler::ShareIconName(static_cast<StoreType>(type)),
                     type == static_cast<int>(StoreType::AppleStore) ? "icon_share_iOS" : "icon_share_And");
    }
}

TEST(ClearPopupTest, AParameterThatIsNotThreeIntegersIsLoggedAndTheTemplateStays) {
    // Four ways to be wrong: no value at all, a value that is not a list, a list of two, and a
    // list of three whose middle entry is text.
    for (const std::any& param :
         {std::any(), std::any(std::string("500")), std::any(std::vector<std::int32_t>{1, 2}),
          std::any(std::vector<std::any>{std::any(1), std::any(std::string("2")), std::any(3)})}) {
        ResultWorld w;
        ASSERT_TRUE(w.OpenClear(param));
        // Two seconds outlast the half-second wait and the 1.3-second count, so the "0" below
        // means that no count ran, not that it had yet to start.
        w.fixture.pump().Seconds(2.0, 0.1);
        EXPECT_FALSE(w.Lines("ClearPopupHandler.OnWillEnter").empty());
        EXPECT_EQ(w.Text(B("Score")), "0") << "the template's own text";
        EXPECT_EQ(w.clear()->currentScore, 0);
    }
    // Both list forms of three integers are read.
    ResultWorld w;
    ASSERT_TRUE(w.OpenClear(std::any(std::vector<std::any>{
        std::any(std::int32_t{7}), std::any(std::int32_t{9}), std::any(std::int32_t{2})})));
    // Three different numbers pin the order of the list: score, then old best, then coins.
    EXPECT_EQ(w.clear()->currentScore, 7);
    EXPECT_EQ(w.clear()->bestScore, 9);
    EXPECT_EQ(w.clear()->coin, 2);
}

TEST(ClearPopupTest, NothingCountsBeforeHalfASecondThenScoreAndCoinsCountOverOnePointThreeSeconds) {
    ResultWorld w;
    // A best above the score keeps this an ordinary result whose best label should read 2,000.
    SetBest(GAME_MODE::NORMAL, 2000);
    ASSERT_TRUE(w.OpenClear(1300, 2000, 213));
    // A grouped count read back as a number.
    auto number = [](std::string text) {
        // std::stoi stops at the first character that is not a digit, so "1,300" would read as 1
        // if the separator were left in.
        std::erase(text, ',');
        return std::stoi(text);
    };
    w.fixture.pump().Seconds(0.45, 0.05);
    // Before the count the labels read "0", never an empty text.
    EXPECT_EQ(w.Text(B("Score")), "0");
    EXPECT_EQ(w.Text(B("CoinRow/Coins")), "0");
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("score"));
    // Total time goes from 0.45 to 0.55 seconds and crosses the half-second mark, where both
    // counting sounds must start.
    w.fixture.pump().Seconds(0.1, 0.05);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("score"));
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("coin"));
    // Half way through the count.
    w.fixture.pump().Seconds(0.6, 0.05);
    // At 1.15 seconds the count has run for 0.65 of its 1.3 seconds. The checks only ask for a
    // value strictly between the ends, so they do not depend on the easing.
    const int midScore = number(w.Text(B("Score")));
    const int midCoins = number(w.Text(B("CoinRow/Coins")));
    EXPECT_GT(midScore, 0);
    EXPECT_LT(midScore, 1300);
    EXPECT_GT(midCoins, 0);
    EXPECT_LT(midCoins, 213);
    // Brings the total to 1.65 seconds, still short of the end at 0.5 + 1.3 = 1.8.
    w.fixture.pump().Seconds(0.5, 0.05);
    EXPECT_LT(number(w.Text(B("Score"))), 1300) << "still counting at 1.2 s of 1.3 s";
    // Passes 1.8 seconds, so the labels must now show the exact totals, with the thousands
    // separated.
    w.fixture.pump().Seconds(0.2, 0.05);
    EXPECT_EQ(w.Text(B("Score")), "1,300");
    EXPECT_EQ(w.Text(B("CoinRow/Coins")), "213");
    EXPECT_EQ(w.Text(B("BestRow/BestScore")), "2,000");
}

TEST(ClearPopupTest, TheFreeBoosterShowsOnceForEarlyScoresOfRecentInstalls) {
    struct Case {
        const char* version;
        std::int32_t score;
        bool shown;
    };
    // Scores from 1 to 499 qualify; 0 and 500 do not. The install must be later than 1.4.47, and
    // 1.4.5 counts as later: comparing the last parts as whole numbers, 5 against 47, would break
    // the "1.4.5" row with score 250. A version that is not a number, like "beta", gets no gift.
    const Case cases[] = {
        {"1.4.47", 100, false}, {"1.4.49", 0, false}, {"1.4.49", 1, true},  {"1.4.49", 499, true},
        {"1.4.49", 500, false}, {"1.4.5", 250, true}, {"1.5.0", 499, true}, {"1.4.5", 500, false},
        {"1.4.47", 1, false},   {"beta", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.score));
        ResultWorld w;
        TivraPlatform::Profile::SetInstallVersion(c.version);
        // A best of 9999 keeps each row from being a record, so only version and score vary.
        SetBest(GAME_MODE::NORMAL, 9999);
        ASSERT_TRUE(w.OpenClear(c.score, 9999, 5));
        w.fixture.pump().Seconds(0.6, 0.05);
        w.fixture.Settle();
        const Strings popups = w.Popups();
        EXPECT_EQ(std::count(popups.begin(), popups.end(), "FreeItemPopup"), c.shown ? 1 : 0);
        // The key is written only when the gift is shown. A result that does not qualify must not
        // use up the one chance.
        EXPECT_EQ(engine::PlayerPrefs::GetInt(ClearPopupHandler::FreeBoosterKey, 0), c.shown ? 1 : 0);
    }
    // Once ever: the second result of the install shows none.
    ResultWorld w;
    TivraPlatform::Profile::SetInstallVersion("1.4.5");
    // Gives the gift a ready answer, so it does not stay open over the result and block the second
    // game.
    TestPopup::SetDefault("FreeItemPopup", std::any());
    for (int game = 0; game < 2; ++game) {
        ASSERT_TRUE(w.OpenClear(120, 9999, 5));
        w.fixture.pump().Seconds(0.8, 0.05);
        w.fixture.Settle();
        // Leaves the result as a player would, so the second round opens a new popup instead of
        // meeting the old one.
        if (w.clear() != nullptr) w.clear()->OnClickHome();
        w.fixture.Settle();
    }
    // Both games score 120 and would qualify by version and score, so only the stored key can hold
    // back the second gift.
    const Strings popups = w.Popups();
    EXPECT_EQ(std::count(popups.begin(), popups.end(), "FreeItemPopup"), 1);
}

// The gift over the result hides the result while it is up (two stacked ribbons read as a
// fault), and the result comes back when the gift closes.
TEST(ClearPopupTest, TheGiftOverTheResultHidesItUntilTheGiftCloses) {
    ResultWorld w;
    TivraPlatform::Profile::SetInstallVersion("1.4.49");
    SetBest(GAME_MODE::NORMAL, 9999);
    ASSERT_TRUE(w.OpenClear(120, 9999, 5));
    // The pointer is kept across the gift, so the checks follow the canvas of this same popup
    // rather than a newly opened one.
    auto* canvas = w.clear()->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->enabled());
    w.fixture.pump().Seconds(0.6, 0.05);
    w.fixture.Settle();
    ASSERT_EQ(w.Popups().back(), "FreeItemPopup");
    // The canvas is checked one frame after the gift has settled, and again one frame after it has
    // closed, which leaves the result popup a frame to react to each change.
    w.fixture.pump().Frame();
    EXPECT_FALSE(canvas->enabled());
    Navlor::PopupManager::CloseByName("FreeItemPopup", std::any(), true);
    w.fixture.Settle();
    w.fixture.pump().Frame();
    EXPECT_TRUE(canvas->enabled());
}

TEST(ClearPopupTest, TheCrownRisesThreeHundredAndBouncesBackFromPointThreeSecondsForHalfASecond) {
    ResultWorld w;
    SetBest(GAME_MODE::NORMAL, 600);
    engine::GameObject* crownObject = nullptr;
    // The score of 600 beats the old best of 500, so the crown is shown and can be measured.
    ASSERT_TRUE(w.OpenClear(600, 500, 90));
    crownObject = w.Node(B("Crown"));
    ASSERT_NE(crownObject, nullptr);
    // anchoredPosition belongs to RectTransform, so the plain transform has to be cast first.
    auto* crown = dynamic_cast<engine::RectTransform*>(crownObject->transform());
    ASSERT_NE(crown, nullptr);
    // Entering a record plays the crown's drop too. Two seconds let that run end, so the height
    // read next is the true resting place.
    w.fixture.pump().Seconds(2.0, 0.1);
    const float rest = crown->anchoredPosition().y;
    w.clear()->AnimateCrown();
    // Measured before any frame runs: the call itself must lift the crown, and only the way down
    // is animated.
    EXPECT_NEAR(crown->anchoredPosition().y, rest + ClearPopupHandler::CrownRise, 0.5f) << "moved up";
    EXPECT_TRUE(crownObject->activeInHierarchy());
    w.fixture.pump().Seconds(0.25, 0.05);
    EXPECT_NEAR(crown->anchoredPosition().y, rest + ClearPopupHandler::CrownRise, 0.5f)
        << "waits until 0.3 s";
    // At 0.55 seconds the crown is about half way through its drop, which runs from 0.3 to 0.8.
    // The check asks only that it has left the top by more than one unit, because a bounce does
    // not fall evenly.
    w.fixture.pump().Seconds(0.3, 0.05);
    const float moving = crown->anchoredPosition().y;
    EXPECT_LT(moving, rest + ClearPopupHandler::CrownRise - 1);
    w.fixture.pump().Seconds(0.3, 0.05);
    EXPECT_NEAR(crown->anchoredPosition().y, rest, 0.5f) << "back at 0.8 s";
    // A second run first completes the first, so the crown lands where it belongs.
    w.clear()->AnimateCrown();
    w.fixture.pump().Seconds(0.4, 0.05);
    // Interrupts the first run at 0.4 seconds, in mid-drop. If the crown were still, say, 200
    // above rest and the rise of 300 started from there, it would go to 500 and land 200 too high.
    // Completing the old run first brings it back to rest before the new rise.
    w.clear()->AnimateCrown();
    EXPECT_NEAR(crown->anchoredPosition().y, rest + ClearPopupHandler::CrownRise, 0.5f);
    w.fixture.pump().Seconds(1.0, 0.05);
    EXPECT_NEAR(crown->anchoredPosition().y, rest, 0.5f);
}

// A video manager that answers each show twice.
class TwiceAnsweringAds : public Ads::IAdManager {
  public:
    Ads::Video::Result result = Ads::Video::Result::COMPLETE_SHOW;
    // One entry per ShowVideo call, holding the lock's state at that moment, so its size also
    // counts the shows.
    std::vector<bool> lockedWhenShown;
    bool IsPossibleToShowVideo() override { return true; }
    void ShowVideo(const std::string&, Ads::VideoCloseCallback onClose, std::function<void()>) override {
        lockedWhenShown.push_back(Navlor::ScreenLock::IsLock());
        Ads::PlayStandInVideo(onClose, result);
        Ads::PlayStandInVideo(onClose, result, 0.2f);
    }
};

TEST(ClearPopupTest, ACompletedVideoPaysTheCoinsOnceMoreAndCountsToTwiceThem) {
    struct Case {
        Ads::Video::Result result;
        bool paid;
        bool loadFail;
    };
    using R = Ads::Video::Result;
    // Only COMPLETE_SHOW pays and only LOAD_TIMEOUT opens a popup. The other three end quietly and
    // leave the offer in place.
    for (const Case& c : {Case{R::COMPLETE_SHOW, true, false}, Case{R::LOAD_TIMEOUT, false, true},
                          Case{R::USER_CANCELED, false, false}, Case{R::SHOW_FAILED, false, false},
                          Case{R::NOT_POSSIBLE_TO_SHOW, false, false}}) {
        SCOPED_TRACE(Ads::ToString(c.result));
        ResultWorld w;
        auto ads = std::make_shared<TwiceAnsweringAds>();
        ads->result = c.result;
        Ads::AdManager::Install(ads);
        SetBest(GAME_MODE::NORMAL, 900);
        // The 45 coins of the game are already in the wallet before the popup opens, so a
        // completed video adds the second 45.
        Store::Wallet::Gain(Store::Wallet::Coin, 45, "clear");
        ASSERT_TRUE(w.OpenClear(150, 900, 45));
        // Lets the first count reach 45, so the "90" checked at the end can only come from a
        // second count.
        w.fixture.pump().Seconds(2.0, 0.1);
        ASSERT_TRUE(w.Active(B("Coin2xButton")));
        ASSERT_TRUE(w.Tap("Coin2xButton"));
        // Compares the whole list, which proves two things at once: the popup held the lock when
        // it asked for the video, and it asked only once.
        EXPECT_EQ(ads->lockedWhenShown, std::vector<bool>{true});
        // Long enough for both answers of the one show to arrive before the balance is checked.
        w.fixture.pump().Seconds(0.5, 0.05);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock()) << "released whatever the result";
        // 45 + 45 gives 90. Paying on both answers would give 135.
        EXPECT_EQ(w.Coins(), c.paid ? 90 : 45) << "paid at most once for the show";
        // The test's own Gain above leaves no entry, as the unpaid rows show, so the single entry
        // belongs to the doubling.
        EXPECT_EQ(w.Inventory().size(), c.paid ? 1u : 0u);
        if (c.paid) {
            EXPECT_NE(w.Inventory()[0].find("clear"), std::string::npos) << w.Inventory()[0];
        }
        EXPECT_EQ(w.clear()->coin2X->activeSelf(), !c.paid) << "the offer stays unless paid";
        // Payment removes the offer, and with it the reason for the retry button to rest, so the
        // pulse starts now.
        EXPECT_EQ(Pulsing(w), c.paid);
        const Strings popups = w.Popups();
        EXPECT_EQ(std::count(popups.begin(), popups.end(), "CommonPopup"), c.loadFail ? 1 : 0);
        // Covers the 1.3 seconds of the second count. In the unpaid rows it shows that the label
        // stays at 45.
        w.fixture.pump().Seconds(1.5, 0.1);
        EXPECT_EQ(w.clear()->coinText->text(), c.paid ? "90" : "45");
        EXPECT_EQ(ads->lockedWhenShown.size(), 1u);
    }
}

TEST(ClearPopupTest, APressWhileLockedOrWithoutAVideoOnlyPlaysTheSound) {
    ResultWorld w;
    SetBest(GAME_MODE::NORMAL, 900);
    w.ads->videoReady = true;
    ASSERT_TRUE(w.OpenClear(150, 900, 45));
    Navlor::ScreenLock::Lock();
    // Calls the handler directly, so its own lock check is tested and not one in front of the
    // button.
    w.clear()->OnClickCoin2x();
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
    EXPECT_TRUE(w.ads->shownZones.empty());
    Navlor::ScreenLock::Unlock();
    // The popup was opened with a video ready, so the offer is already up when the video becomes
    // unavailable. The press has to ask again instead of trusting the state from entering.
    w.ads->videoReady = false;
    w.clear()->OnClickCoin2x();
    EXPECT_TRUE(w.ads->shownZones.empty());
    w.ads->videoReady = true;
    // The same press with both conditions met does show the video, so the two silent presses above
    // were stopped by the guards.
    w.clear()->OnClickCoin2x();
    EXPECT_EQ(w.ads->shownZones, Strings{"rvzone"});
}

// The board the play page would send, in one colour.
std::shared_ptr<engine::Texture2D> Board(engine::Color color) {
    // One even colour means that reading any single pixel is enough to check the picture.
    auto board = std::make_shared<engine::Texture2D>(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) board->SetPixel(x, y, color);
    board->Apply();
    return board;
}

// Stands in for the play page: answers the capture with the board (or nothing).
class BoardSender {
  public:
    explicit BoardSender(std::shared_ptr<engine::Texture2D> board)
        : owner_(engine::GameObject::Create("BoardSender")), board_(std::move(board)) {
        // The subscription is registered under owner_ because BoardSender is not an engine object.
        // The handler captures this, so the two must end together; the destructor destroys the
        // owner.
        Flow::MessageManager::Subscribe(
            Flow::MessageKey::CaptureScene, engine::Ref<engine::Object>(owner_), [this](const std::any&) {
                ++captures;
                // Asked before the answer is sent, since the popup may show itself again as soon
                // as it has the picture. Without a check the value stays false.
                popupHidden = hiddenCheck ? hiddenCheck() : false;
                // Answers inside the capture message itself. A null board is sent as an empty
                // value, which is how the failure test produces a missing picture.
                Flow::MessageManager::Send(Flow::MessageKey::MakeShareImage,
                                           board_ ? std::any(board_) : std::any());
            });
    }
    ~BoardSender() { engine::DestroyImmediate(owner_); }
    int captures = 0;
    bool popupHidden = false;
    std::function<bool()> hiddenCheck;

  private:
    engine::GameObject* owner_;
    std::shared_ptr<engine::Texture2D> board_;
};

TEST(ClearPopupTest, ShareCapturesAtOnceForStatesZeroAndTwoAfterTheNoticeForOneAndOtherwiseNot) {
    struct Case {
        // grant is what the device answers when asked for the permission. It matters only in state
        // 1, the one state that leads to a request.
        std::int32_t state, grant;
        bool notice, shared;
    };
    // States 0 and 2 share at once. State 1 shows the notice and asks, and of the answers 2, 1 and
    // 0 only 2 goes on to share. State 3 and the out-of-range value do nothing, even though a
    // grant of 2 is waiting.
    for (const Case& c :
         {Case{0, 2, false, true}, Case{2, 2, false, true}, Case{1, 2, true, true}, Case{1, 0, true, false},
          Case{1, 1, true, false}, Case{3, 2, false, false}, Case{-999999999, 2, false, false}}) {
        SCOPED_TRACE(std::to_string(c.state) + " grant " + std::to_string(c.grant));
        ResultWorld w;
        w.device->permission = c.state;
        w.device->grantAnswer = c.grant;
        TestPopup::SetDefault("SharedNoticePopup", std::any());
        BoardSender sender(Board({0.9f, 0.3f, 0.2f, 1}));
        // Looks at the popup's content at the moment of capture, as the board's picture must not
        // have the popup on it.
        sender.hiddenCheck = [&w] { return !w.Active("Content"); };
        // The alpha of 0.5 is deliberate input for the opacity check below: the shared image can
        // only read 1.0 there if the popup changed it.
        ClearPopupHandler::SetScreenshotSource([] { return Board({0.2f, 0.4f, 0.9f, 0.5f}); });
        SetBest(GAME_MODE::NORMAL, 900);
        ASSERT_TRUE(w.OpenClear(321, 900, 45));
        w.clear()->OnClickShare();
        w.fixture.pump().Seconds(0.5, 0.05);
        const Strings popups = w.Popups();
        EXPECT_EQ(std::count(popups.begin(), popups.end(), "SharedNoticePopup"), c.notice ? 1 : 0);
        EXPECT_EQ(w.device->grants, c.notice ? 1 : 0);
        EXPECT_EQ(sender.captures, c.shared ? 1 : 0);
        // A fatal check, because shares[0] is read further down and would be out of range if
        // nothing had been shared.
        ASSERT_EQ(w.device->shares.size(), c.shared ? 1u : 0u);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_TRUE(w.Active("Content")) << "the popup is back";
        EXPECT_FALSE(w.Active("ShareUI"));
        // The remaining checks read the shared picture and its texts, which exist only in the rows
        // that share.
        if (!c.shared) continue;
        EXPECT_TRUE(sender.popupHidden) << "hidden for the board's capture";
        const auto& share = w.device->shares[0];
        EXPECT_EQ(share.title, "Beat me if you can. Can you...?");
        EXPECT_EQ(share.message,
                  "#zentra!\nhttps://play.google.com/store/apps/details?id=com.korvane.hexmerge");
        ASSERT_NE(share.image, nullptr);
        EXPECT_FLOAT_EQ(share.image->GetPixel(3, 3).a, 1.0f) << "made opaque";
        // The score was written into the share layout while it was up, and the text can still be
        // read after the layout is hidden again.
        EXPECT_EQ(w.Text("ShareUI/ShareScore"), "321");
    }
}

TEST(ClearPopupTest, AFailedCaptureBringsThePopupBackLogsAndFreesTheLockWithoutASheet) {
    // Pass 0 answers the capture with no board. Pass 1 sends a good board but the screenshot
    // source returns null, so the failure comes one step later. Both must end in the same
    // clean-up.
    for (int failure = 0; failure < 2; ++failure) {
        SCOPED_TRACE(failure == 0 ? "no board picture" : "no share capture");
        ResultWorld w;
        BoardSender sender(failure == 0 ? nullptr : Board({0.9f, 0.3f, 0.2f, 1}));
        ClearPopupHandler::SetScreenshotSource([] { return std::shared_ptr<engine::Texture2D>(); });
        ASSERT_TRUE(w.OpenClear(321, 900, 45));
        w.clear()->OnClickShare();
        w.fixture.pump().Seconds(0.3, 0.05);
        // The board was asked for exactly once in both passes, so the failure lies after the
        // request and is not retried.
        EXPECT_EQ(sender.captures, 1);
        EXPECT_TRUE(w.Active("Content"));
        EXPECT_FALSE(w.Active("ShareUI"));
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_TRUE(w.device->shares.empty());
        EXPECT_EQ(w.Lines("building the share picture failed").size(), 1u);
    }
}

TEST(ClearPopupTest, RetryHomeAndTheBackKeyAnswerWithTheirSounds) {
    struct Case {
        const char* way;
        const char* answer;
        const char* sound;
    };
    // Home and the back key must be indistinguishable to the caller: the same answer and the same
    // sound. Retry differs in both.
    for (const Case& c : {Case{"RetryButton", "RETRY", "button_start"}, Case{"HomeButton", "MAIN", "button"},
                          Case{"back", "MAIN", "button"}}) {
        SCOPED_TRACE(c.way);
        ResultWorld w;
        std::any answer;
        // Kept apart from the answer, because an empty answer alone could not tell a popup closed
        // without a value from one that never closed.
        bool closed = false;
        // Opened through PopupManager rather than OpenClear, since the test needs the closing
        // callback. The parameter is a fixed array of three integers, in the order score, old
        // best, coins.
        Navlor::PopupManager::Show(ClearPopupHandler::Name, std::any(std::array<std::int32_t, 3>{10, 20, 3}),
                                   [&](const std::any& result) {
                                       closed = true;
                                       answer = result;
                                   });
        w.fixture.pump().Until([&w] { return w.clear() != nullptr; }, 100);
        w.fixture.Settle();
        ASSERT_NE(w.clear(), nullptr) << ::testing::PrintToString(w.Open());
        if (std::string(c.way) == "back")
            w.fixture.Back();
        else
            ASSERT_TRUE(w.Tap(c.way));
        // Checked before Settle, so the sound has to start with the press and not after the popup
        // has gone.
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying(c.sound));
        w.fixture.Settle();
        ASSERT_TRUE(closed);
        // The pointer form is checked first, since the value form on the next line throws if the
        // answer is not a string.
        ASSERT_NE(std::any_cast<std::string>(&answer), nullptr);
        EXPECT_EQ(std::any_cast<std::string>(answer), c.answer);
        EXPECT_EQ(w.clear(), nullptr);
    }
}

TEST(ClearPopupTest, LeavingCancelsTheCountsAndTheBusSubscription) {
    ResultWorld w;
    ASSERT_TRUE(w.OpenClear(50, 900, 17));
    ClearPopupHandler* popup = w.clear();
    EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::MakeShareImage), 1u);
    // Called before the half second is over, while the counts are still waiting to start. The full
    // second that follows would start them if leaving had not cancelled them, and the score would
    // no longer read "0".
    popup->OnWillLeave();
    w.fixture.pump().Seconds(1.0, 0.05);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("score"));
    EXPECT_EQ(w.Text(B("Score")), "0");
    // Exactly one listener while the popup is entered and none afterwards. A leftover one would
    // let a later board picture reach a popup that has left.
    EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::MakeShareImage), 0u);
}

TEST(ClearPopupTest, TheMemberCheckNamesTheSixteenMissingMembersInOrder) {
    ResultWorld w;
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    // None of the handler's members is set on this bare object, so adding the component must
    // report all of them.
    bare->AddComponent<ClearPopupHandler>();
    // The order is part of the check. The five message pictures are reported one by one with their
    // index, not as a single missing list.
    const Strings expected = {"currentScoreText",
                              "bestScoreText",
                              "coinText",
                              "coin2X",
                              "coloredPaper",
                              "retry",
                              "crown",
                              "messageSprites[0]",
                              "messageSprites[1]",
                              "messageSprites[2]",
                              "messageSprites[3]",
                              "messageSprites[4]",
                              "messageSpriteRenderer",
                              "shareIcon",
                              "shareBoardImage",
                              "home"};
    Strings seen;
    // Turns the log lines back into member names. The second condition rejects a name followed by
    // "[", so a line about an indexed element is not counted for a plain member of the same name.
    for (const auto& line : w.Lines("ClearPopupHandler."))
        for (const auto& member : expected)
            if (line.find("ClearPopupHandler." + member) != std::string::npos &&
                line.find("ClearPopupHandler." + member + "[") == std::string::npos)
                seen.push_back(member);
    // Comparing the full lists catches a missing member, a wrong order and a member reported
    // twice.
    EXPECT_EQ(seen, expected);
    // Removed before the real popup opens, so only the packaged one remains for the second half.
    engine::DestroyImmediate(bare);
    // The packaged template sets every one.
    w.fixture.console().Clear();
    ASSERT_TRUE(w.OpenClear(5, 9, 1));
    for (const auto& member : expected) EXPECT_TRUE(w.Lines("ClearPopupHandler." + member).empty()) << member;
}

}  // namespace

}  // namespace result_test
