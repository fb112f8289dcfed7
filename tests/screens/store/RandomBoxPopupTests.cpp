// The random gift box popups on the screen fixture: the pick, the set-up by the series
// counter, the prizes by draw, the timed opening, the button, the video's outcomes, the
// series of five and the ways out.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/store/RandomBoxPopups.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/store/StoreWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Ads::Video;
using Screens::RandomBoxPopupHandler;
using store_test::StoreWorld;
using testing_support::ScreenFixture;

constexpr const char* kSelection = "RandomBoxSelectionPopup";
constexpr const char* kBox = "RandomBoxPopup";
constexpr const char* kSuffix = " more ads 'til the bonus!";

// Each test opens a popup through `world`, finds its handler with Popup() and reads the handler's
// public fields, while f.pump() moves time forward. The series counter lives in PlayerPrefs and
// the prize draw in engine::Random, so both must be prepared before the popup opens.
class RandomBoxTest : public ::testing::Test {
  protected:
    RandomBoxTest() : f(360, 640), world(f) {}
    // The scripted draws belong to engine::Random and not to this object, so they are dropped here
    // to keep a leftover value from deciding a prize in the next test.
    ~RandomBoxTest() override { engine::Random::ClearScript(); }

    // The open box popup (closed ones may linger until the end of their frame).
    RandomBoxPopupHandler* Popup() const {
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (auto* box = dynamic_cast<RandomBoxPopupHandler*>(handler)) return box;
        return nullptr;
    }
    // Gives null when no box popup is open, when the index is out of range or when the box has no
    // child of that name. Active() turns that null into false, so a false from it means "hidden or
    // absent"; a misspelt part name would also satisfy an EXPECT_FALSE.
    engine::GameObject* Part(int box, const std::string& name) const {
        auto* popup = Popup();
        // The sign is tested before the cast to size_t below, where -1 would become a huge index.
        if (popup == nullptr || box < 0 || box >= static_cast<int>(popup->boxes.size())) return nullptr;
        auto* t = popup->boxes[static_cast<std::size_t>(box)]->transform()->Find(name);
        return t != nullptr ? t->gameObject() : nullptr;
    }
    bool Active(int box, const std::string& name) const {
        auto* go = Part(box, name);
        return go != nullptr && go->activeSelf();
    }
    // Opens the box popup on box `index` with the series at `opened`, the draw scripted, and
    // runs the opening to its end.
    bool OpenBox(int index, int opened, int draw = 1, bool waitForTheCoin = true) {
        // The counter and the draw come before Open because the popup settles its prize while
        // entering: PrizesByDrawAndTheFifthPrizesBonus reads rewardCoins without waiting for the
        // animation.
        engine::PlayerPrefs::SetInt(RandomBoxPopupHandler::OpenedKey, opened);
        engine::Random::ScriptInts({draw});
        // The index is wrapped as exactly std::int32_t because std::any is read back by exact
        // type, and this is the type the selection popup answers with.
        if (!world.Open(kBox, std::any(std::int32_t{index}))) return false;
        // 1.8 s lies just past the 1.7 s at which TheBoxOpensAtItsTimes finds both the coin and
        // the OK button active.
        if (waitForTheCoin) f.pump().Seconds(1.8);
        return Popup() != nullptr;
    }
    // The button pressed and the video answered.
    void Watch() {
        // Needs an open box popup, so call it only after OpenBox has returned true. The handler is
        // called directly, and the frames that follow let the video's answer reach the popup
        // before the caller looks at the result.
        Popup()->OnClickOK();
        f.pump().Frames(3);
    }

    // Declared before `world`, which is constructed from it; members are destroyed in reverse
    // order, so the screen also outlives the world.
    ScreenFixture f;
    StoreWorld world;
};

TEST_F(RandomBoxTest, TheSelectionClosesWithThePickedIndex) {
    for (std::int32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // The count of answers runs on across the loop, so it is cleared for the check below to
        // mean one answer for this pick.
        world.answers = 0;
        ASSERT_TRUE(world.Open(kSelection));
        // The click sounds with the tap; then the popup slides away.
        ASSERT_TRUE(f.input().Tap(fmt::format("Box{}", index)));
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        ASSERT_TRUE(f.Settle());
        EXPECT_FALSE(world.IsOpen(kSelection));
        ASSERT_EQ(world.answers, 1);
        // The pointer form of any_cast gives null for a wrong type instead of throwing, so a popup
        // answering with another integer type fails at the next assertion.
        const auto* picked = std::any_cast<std::int32_t>(&world.answer);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(*picked, index);
    }
}

TEST_F(RandomBoxTest, TheSetUpFollowsTheSeriesCounter) {
    struct Case {
        int opened;
        float bar;
        const char* progress;
    };
    const std::vector<Case> cases = {
        {0, 0.058f, "5"}, {1, 0.2f, "4"}, {2, 0.4f, "3"}, {3, 0.6f, "2"}, {4, 0.8f, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        engine::PlayerPrefs::SetInt(RandomBoxPopupHandler::OpenedKey, c.opened);
        ASSERT_TRUE(world.Open(kBox, std::any(std::int32_t{1})));
        auto* popup = Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->currentRewardsClaimed, c.opened + 1);
        EXPECT_EQ(popup->progressLeft, 4 - c.opened);
        EXPECT_NEAR(popup->progressBar->value(), c.bar, 1e-5f);
        EXPECT_EQ(popup->okButtonText->text(), "Watch");
        EXPECT_EQ(popup->popupDescription->text(), "Watch an ad for extra coins");
        EXPECT_EQ(popup->progressDescription->text(), std::string(c.progress) + kSuffix);
        // Box 1 is the picked one and goes through its opening, so only its two neighbours have to
        // keep the closed look.
        for (int box : {0, 2}) {
            EXPECT_TRUE(Active(box, "Gift_Closed"));
            EXPECT_FALSE(Active(box, "Gift_Opened"));
            EXPECT_FALSE(Active(box, "Coin"));
            EXPECT_FALSE(Active(box, "Effects"));
        }
        EXPECT_FALSE(popup->haveSeenAd);
        // Popup() returns the first box popup it meets, so the old one has to go before the next
        // case opens its own.
        world.CloseEverything();
    }
}

// The cases sit on the edges of the draw's bands: 1 and 6 pay 50, 7 and 9 pay 100, and 10 pays
// 200. A counter of 4 makes this the fifth box, which adds 500 to the drawn prize, so a draw of 7
// gives 100 + 500 = 600.
TEST_F(RandomBoxTest, PrizesByDrawAndTheFifthPrizesBonus) {
    struct Case {
        int draw;
        std::int32_t prize;
        std::int32_t bonus;
    };
    const std::vector<Case> cases = {
        {1, 50, 550}, {6, 50, 550}, {7, 100, 600}, {9, 100, 600}, {10, 200, 700}};
    for (const Case& c : cases) {
        for (int opened : {0, 4}) {
            SCOPED_TRACE(fmt::format("draw {}, opened {}", c.draw, opened));
            ASSERT_TRUE(OpenBox(2, opened, c.draw, false));
            const std::int32_t expected = opened == 4 ? c.bonus : c.prize;
            EXPECT_EQ(Popup()->rewardCoins, expected);
            // The amount is found by position: the second child of "Coin" must carry the Text, so
            // reordering those children in the template breaks this lookup. The coin may still be
            // inactive at this point.
            auto* amount =
                Part(2, "Coin")->transform()->GetChild(1)->gameObject()->GetComponent<engine::Text>();
            EXPECT_EQ(amount->text(), std::to_string(expected));
            world.CloseEverything();
        }
    }
}

TEST_F(RandomBoxTest, TheBoxOpensAtItsTimes) {
    engine::Random::ScriptInts({1});
    // Shown directly and given a single frame, so that the waits below add up from the popup's
    // entry: 0.65, 1.1, 1.3 and 1.7 s. The counter is not set here, and the text "5" relies on it
    // reading 0.
    Navlor::PopupManager::Show(kBox, std::any(std::int32_t{0}), Navlor::CloseCallback());
    f.pump().Frame();
    auto* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->okButton->activeSelf());
    EXPECT_EQ(popup->progressDescription->text(), std::string("5") + kSuffix);
    EXPECT_FALSE(Active(0, "Dust"));
    f.pump().Seconds(0.65);
    EXPECT_LT(Part(0, "Gift_Closed")->transform()->localScale().x, 0.95f) << "squeezed";
    f.pump().Seconds(0.45);  // 1.1 s
    // At 1.1 s the box is still closed and silent, and at 1.3 s it is open with its sound and
    // dust. The burst must therefore fall between these two checks, with sound and picture
    // changing together.
    EXPECT_TRUE(Active(0, "Gift_Closed"));
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("giftbox_open"));
    f.pump().Seconds(0.2);  // 1.3 s
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("giftbox_open"));
    EXPECT_FALSE(Active(0, "Gift_Closed"));
    EXPECT_TRUE(Active(0, "Gift_Opened"));
    EXPECT_TRUE(Active(0, "Dust"));
    EXPECT_FALSE(Active(0, "Coin"));
    EXPECT_FALSE(popup->okButton->activeSelf());
    f.pump().Seconds(0.4);  // 1.7 s
    // The coin and the button were both absent at 1.3 s. Holding the button back until the prize
    // is visible keeps the player from starting the video before the opening has played.
    EXPECT_TRUE(Active(0, "Coin"));
    EXPECT_TRUE(popup->okButton->activeSelf());
    EXPECT_FALSE(Active(1, "Coin")) << "only the picked box opens";
}

TEST_F(RandomBoxTest, TheButtonShowsAVideoOnlyWhenOneIsReadyAndNoLockIsHeld) {
    struct Case {
        const char* name;
        bool ready;
        bool locked;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"ready, free", true, false, true}, {"no video", false, false, false}, {"locked", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenBox(0, 0));
        world.ads->videoReady = c.ready;
        // A cancelled video pays nothing, which keeps this test to the lock and the requested
        // zone; the prizes are covered by AVideoOutcomePaysOnlyWhenComplete.
        world.ads->result = Video::Result::USER_CANCELED;
        world.ads->zones.clear();
        // Taken only after the box has opened, so the lock affects the button press and not the
        // opening.
        if (c.locked) Navlor::ScreenLock::Lock();
        Popup()->OnClickOK();
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        // Read straight after the press, before any frame runs. In the first case the popup itself
        // holds the lock, in the last one the test does, and with no video ready nobody does.
        EXPECT_EQ(Navlor::ScreenLock::IsLock(), c.shown || c.locked) << "locked while the video shows";
        f.pump().Frames(3);
        EXPECT_EQ(world.ads->zones,
                  c.shown ? std::vector<std::string>{"rvzone"} : std::vector<std::string>{});
        if (c.shown) {
            EXPECT_EQ(world.context.recoverPoint(), std::optional<std::string>("freegiftrewardvideo"));
            EXPECT_FALSE(Navlor::ScreenLock::IsLock()) << "released by the close";
        }
        // In the locked case the test's own lock is still held here, and as static state it would
        // block whatever runs next.
        Navlor::ScreenLock::ResetForTests();
        world.CloseEverything();
    }
}

TEST_F(RandomBoxTest, AVideoOutcomePaysOnlyWhenComplete) {
    struct Case {
        const char* name;
        Video::Result result;
        bool paid;
        bool loadFail;
    };
    const std::vector<Case> cases = {
        {"complete", Video::Result::COMPLETE_SHOW, true, false},
        {"load timeout", Video::Result::LOAD_TIMEOUT, false, true},
        {"cancelled", Video::Result::USER_CANCELED, false, false},
        {"not possible", Video::Result::NOT_POSSIBLE_TO_SHOW, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store::Wallet::ResetForTests();
        // A fresh world for each case starts with an empty wallet, reset just before. OpenBox
        // still goes through the fixture's `world`, but the fakes scripted and checked below are
        // those of `w`, the world built last.
        StoreWorld w(f);
        ASSERT_TRUE(OpenBox(1, 0, 7));
        w.ads->result = c.result;
        // The record of opened popups and the journal are emptied after the set-up, so the checks
        // below see only what the video's answer caused.
        testing_support::TestPopup::Reset();
        w.journal.clear();
        Watch();
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        auto* popup = Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->haveSeenAd, c.paid);
        EXPECT_EQ(Active(1, "Effects"), c.paid);
        EXPECT_EQ(popup->okButtonText->text(), c.paid ? "OK!" : "Watch");
        EXPECT_EQ(popup->popupDescription->text(),
                  c.paid ? "100 coins received!" : "Watch an ad for extra coins");
        EXPECT_EQ(w.Coins(), c.paid ? 100 : 0);
        // The counter moves only with a paid prize, from 0 to 1. The default of -1 tells a missing
        // key apart from a stored 0.
        EXPECT_EQ(engine::PlayerPrefs::GetInt(RandomBoxPopupHandler::OpenedKey, -1), c.paid ? 1 : 0);
        if (c.paid) {
            std::vector<std::string> order;
            // Other journal lines may fall between these three, so only their relative order is
            // compared: the coins are gained, the gain is logged, and then the counter moves on.
            for (const auto& line : w.journal)
                if (line == "gain coin 100 videoreward" ||
                    line == "log InventoryLog(Earn_ad, event_randombox, coin, 100)" ||
                    line == "set RANDOM_BOXES_OPENED=1")
                    order.push_back(line);
            EXPECT_EQ(order,
                      (std::vector<std::string>{"gain coin 100 videoreward",
                                                "log InventoryLog(Earn_ad, event_randombox, coin, 100)",
                                                "set RANDOM_BOXES_OPENED=1"}));
        }
        f.Settle();
        const auto opened = testing_support::TestPopup::OpenedNames();
        ASSERT_EQ(std::count(opened.begin(), opened.end(), "CommonPopup"), c.loadFail ? 1 : 0);
        if (c.loadFail) {
            // back() needs at least one recorded opening, which the count asserted just above
            // guarantees for this case.
            const auto* texts = std::any_cast<Screens::CommonPopupTexts>(
                &testing_support::TestPopup::Openings().back().param);
            ASSERT_NE(texts, nullptr);
            EXPECT_EQ(texts->titleText, "Load Fail");
            EXPECT_EQ(texts->descText,
                      "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.");
        }
        w.CloseEverything();
    }
}

// With 2 boxes opened the bar goes from 0.4 to 0.6, starting half a second after the video. One
// second after the video it has run 0.5 s and stands near 0.4 + 0.174 * 0.5 = 0.487. At two
// seconds the rate alone would give 0.661, so the final check shows that the fill stops at its
// target.
TEST_F(RandomBoxTest, APaidPrizeFillsTheBarToItsTargetAndOpensItsMilestone) {
    ASSERT_TRUE(OpenBox(0, 2));
    auto* popup = Popup();
    const float start = popup->progressBar->value();
    ASSERT_NEAR(start, 0.4f, 1e-5f);
    Watch();
    EXPECT_EQ(popup->progressDescription->text(), std::string("3") + kSuffix) << "not before 0.5 s";
    f.pump().Seconds(0.5);
    EXPECT_EQ(popup->progressDescription->text(), std::string("2") + kSuffix);
    f.pump().Seconds(0.5);
    EXPECT_NEAR(popup->progressBar->value(), start + 0.174f * 0.5f, 0.02f) << "0.174 a second";
    // The milestone's index equals the counter before the prize, here 2 for the third box. Child 0
    // is the look before the milestone is reached and child 1 the look after; they swap once the
    // bar arrives, not when the prize is paid.
    auto* milestone = popup->progressBoxes[2].Get();
    EXPECT_TRUE(milestone->transform()->GetChild(0)->gameObject()->activeSelf());
    f.pump().Seconds(1.0);
    EXPECT_NEAR(popup->progressBar->value(), 0.6f, 1e-5f) << "ends at the target";
    EXPECT_FALSE(milestone->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(milestone->transform()->GetChild(1)->gameObject()->activeSelf());
    EXPECT_TRUE(popup->progressBoxes[1]->transform()->GetChild(0)->gameObject()->activeSelf())
        << "the others keep their look";
}

TEST_F(RandomBoxTest, FivePaidPrizesMakeASeriesAndTheFifthIsTheBonus) {
    std::vector<int> counters;
    // Six rounds and not five, so that the counter is seen to wrap to 0 and then start again at 1.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // OpenBox writes this same value back, so the series advances only through what the popup
        // stored in the round before.
        const int opened = engine::PlayerPrefs::GetInt(RandomBoxPopupHandler::OpenedKey, 0);
        ASSERT_TRUE(OpenBox(0, opened, 10));
        Watch();
        EXPECT_EQ(Popup()->rewardCoins, i == 4 ? 700 : 200);
        counters.push_back(engine::PlayerPrefs::GetInt(RandomBoxPopupHandler::OpenedKey, -1));
        if (i == 4) {
            // The text changes 0.5 s after the video, so 0.6 s is enough. It reads "0" here
            // because all five boxes of the series are paid.
            f.pump().Seconds(0.6);
            EXPECT_EQ(Popup()->progressDescription->text(), std::string("0") + kSuffix);
        }
        // After a paid video the same button closes the popup, which then answers true.
        Popup()->OnClickOK();
        f.Settle();
        EXPECT_FALSE(world.IsOpen(kBox));
        EXPECT_EQ(std::any_cast<bool>(world.answer), true);
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(world.Coins(), 200 * 5 + 700);
}

// With repeats at 2, the first close pays the 50 and the second is only logged. Coins, inventory
// log and counter must each move once.
TEST_F(RandomBoxTest, ARepeatedVideoClosePaysOnce) {
    world.ads->repeats = 2;
    ASSERT_TRUE(OpenBox(0, 0, 1));
    Watch();
    EXPECT_EQ(world.Coins(), 50);
    EXPECT_EQ(world.Logged("InventoryLog").size(), 1u);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(RandomBoxPopupHandler::OpenedKey, -1), 1);
    EXPECT_EQ(world.Lines("a repeated video close").size(), 1u);
}

TEST_F(RandomBoxTest, ClosingAnswersWhetherThePrizeWasPaidTheBackKeyWithoutASound) {
    struct Case {
        const char* name;
        bool paid;
        bool back;
    };
    const std::vector<Case> cases = {{"unpaid, button", false, false},
                                     {"paid, button", true, false},
                                     {"unpaid, back", false, true},
                                     {"paid, back", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWorld& w = world;
        w.answers = 0;
        ASSERT_TRUE(OpenBox(0, 0));
        if (c.paid) Watch();
        // Watch() has just played the same "button" sound, which would otherwise hide whether the
        // closing press makes one.
        TivraModule::KVSoundHelper::StopAll();
        // The click (or its absence) comes with the press; then the popup slides away.
        if (c.back) {
            f.input().PressBack();
        } else {
            ASSERT_TRUE(f.input().Tap("CloseButton"));
        }
        // The back key closes this popup silently, unlike the store popup, where both ways out
        // play the click.
        EXPECT_EQ(TivraModule::KVSoundHelper::IsPlaying("button"), !c.back);
        f.Settle();
        EXPECT_FALSE(w.IsOpen(kBox));
        ASSERT_EQ(w.answers, 1);
        EXPECT_EQ(std::any_cast<bool>(w.answer), c.paid);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(RandomBoxPopupHandler::OpenedKey, -1), c.paid ? 1 : 0);
    }
}

// The boxes are numbered 0 to 2, so 3 and -1 lie just outside, next to a missing value and a value
// of the wrong type. The popup must still open, log from OnWillEnter and close with false, or the
// player would be stuck in it.
TEST_F(RandomBoxTest, AParameterThatIsNotAnIndexInRangeIsLoggedAndThePopupStillCloses) {
    const std::vector<std::pair<const char*, std::any>> cases = {{"none", std::any()},
                                                                 {"text", std::any(std::string("1"))},
                                                                 {"3", std::any(std::int32_t{3})},
                                                                 {"-1", std::any(std::int32_t{-1})}};
    for (const auto& [name, param] : cases) {
        SCOPED_TRACE(name);
        f.console().Clear();
        world.answers = 0;
        ASSERT_TRUE(world.Open(kBox, param));
        EXPECT_FALSE(world.Lines("RandomBoxPopupHandler.OnWillEnter").empty());
        ASSERT_TRUE(f.Tap("CloseButton"));
        f.Settle();
        EXPECT_FALSE(world.IsOpen(kBox));
        ASSERT_EQ(world.answers, 1);
        EXPECT_EQ(std::any_cast<bool>(world.answer), false);
    }
}

}  // namespace

namespace {

// A strip of the picked box opening: closed, squeezed, burst open, the coin out.
TEST_F(RandomBoxTest, TheOpeningStripMatchesItsReference) {
    // A fixed draw keeps the amount on the coin at 200, so the captured frames can match the
    // stored reference.
    engine::Random::ScriptInts({10});
    Navlor::PopupManager::Show(kBox, std::any(std::int32_t{1}), Navlor::CloseCallback());
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    double at = 0;
    for (double moment : {0.3, 0.75, 1.3, 1.7}) {
        // The moments are measured from the start, so only the difference from the previous one is
        // run: 0.3, 0.45, 0.55 and 0.4 s.
        f.pump().Seconds(moment - at, 0.05);
        at = moment;
        auto shot = f.screen().Capture();
        ASSERT_NE(shot, nullptr);
        frames.push_back(shot);
    }
    const std::string name = "RandomBoxPopup_opening_strip";
    const std::string path = screen_catalogue::OutputDirectory() + "/" + name + ".png";
    ASSERT_TRUE(screen_catalogue::SaveStrip(frames, path, 480, static_cast<int>(frames.size())));
    // The strip is read back from disk, so the comparison uses the same image a maintainer finds
    // in the output directory.
    auto sheet = screen_catalogue::LoadPng(path);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(screen_catalogue::CompareWithReference(*sheet, name), "");
}

}  // namespace
