// The store and the random gift box where the play page opens them, on the play page's
// fixture with the real popups: a coin pack bought from the store button, the free-coins
// video across the fake clock's hours, and the gift box from the timer's 150 s through the
// prize to a restarted timer and the fifth box's bonus.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/randombox/RandomBoxTimer.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "screens/kit/ScreenKit.h"
#include "screens/store/RandomBoxPopups.h"
#include "screens/store/StoreModule.h"
#include "store/Coffero.h"
#include "store/CofferoScriptable.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace {

using play_test::PlayPage;
using Puzzle::GAME_MODE;

// The packaged template in place of the fixture's test popup of the same name.
void UseRealPopup(const std::string& name) {
    // A file that cannot be opened leaves the text empty without a complaint here, so it is left
    // to the registration check below to report it under the popup's name.
    std::ifstream in(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_NE(engine::TemplateRegistry::RegisterTemplate(name, text.str()), nullptr) << name;
}

// Runs the real store and gift box popups on top of the play page. `play` is built first with its
// test popups; the constructor body then registers the packaged templates over them, and that
// order must stay or the test popups would win.
class StorePlayPage : public ::testing::Test {
  protected:
    StorePlayPage() : play(360, 640) {
        Screens::StorePopups::StoreModule::Install();
        for (const char* name : {"StorePopup", "RandomBoxSelectionPopup", "RandomBoxPopup"})
            UseRealPopup(name);
        play.MarkAllSeen();
        play.fixture.UseMouse(true);
        // Each purchase is answered at once with success, so a tap on a pack reaches the reward
        // within a few frames and without a real shop.
        Store::Coffero::SetPurchasePort([](const std::string&) {
            Store::PurchaseOutput output;
            output.ok = true;
            return engine::Task<Store::PurchaseOutput>::FromResult(output);
        });
    }
    bool Open(const std::string& popup) const {
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (handler != nullptr && handler->GetName() == popup) return true;
        return false;
    }
    Screens::RandomBoxPopupHandler* BoxPopup() const {
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (auto* box = dynamic_cast<Screens::RandomBoxPopupHandler*>(handler)) return box;
        return nullptr;
    }
    // The last count the page's coin label ran to, or -1.
    std::int32_t LastCoinCount() const {
        // Searched from the newest entry back, because `counts` also holds earlier runs and other
        // labels. The result is the value the label was heading for, not the number it shows at
        // this moment.
        for (auto it = play.counts.rbegin(); it != play.counts.rend(); ++it)
            if (it->label == "Count") return it->target;
        return -1;
    }
    // Looks inside the fixture's current scope and uses activeInHierarchy, so a row under a hidden
    // parent counts as hidden, and so does a row that is not found.
    bool StoreRowShown(const char* row) {
        auto* go = play.fixture.Scope();
        auto* found = go != nullptr ? Screens::Kit::ScreenKit::FindDescendant(go, row) : nullptr;
        return found != nullptr && found->activeInHierarchy();
    }

    PlayPage play;
};

TEST_F(StorePlayPage, ACoinPackBoughtFromTheStoreButtonCountsThePagesCoinsAndStopsAds) {
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.SetCoins(120);
    // The ads are started first, so that finding them stopped later can only be the effect of the
    // purchase.
    ASSERT_EQ(play.ads->Manager().Run(257), TivraModule::TivraConstants::Success);
    ASSERT_TRUE(play.fixture.Tap("StoreButton"));
    play.Settle();
    ASSERT_TRUE(Open("StorePopup"));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock()) << "the store takes taps";
    ASSERT_TRUE(play.fixture.Tap("coin1000"));
    play.fixture.pump().Frames(10);
    // The 120 coins set above plus the pack's 1000.
    EXPECT_EQ(play.Coins(), 1120);
    EXPECT_EQ(LastCoinCount(), 1120) << "the page's label counts up through the bus";
    EXPECT_FALSE(play.ads->Manager().Running()) << "a payer's ads stop";
    play.fixture.Back();
    play.Settle();
    EXPECT_FALSE(Open("StorePopup"));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // The page takes taps again.
    ASSERT_TRUE(play.fixture.Tap("StoreButton"));
    play.Settle();
    EXPECT_TRUE(Open("StorePopup"));
}

TEST_F(StorePlayPage, TheFreeCoinsVideoHidesItsRowUntilFourHoursLater) {
    play.ads->videoReady = true;
    play.ads->videoResult = Ads::Video::Result::COMPLETE_SHOW;
    auto& clock = play.fixture.pump().clock();
    // With no offset local time equals UTC, so the result does not depend on the time zone of the
    // machine running the test.
    clock.SetLocalOffset(std::chrono::seconds(0));
    const engine::UtcTime start(std::chrono::seconds(1773136800));  // 2026-03-10 10:00:00
    clock.SetUtcNow(start);
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    ASSERT_TRUE(play.fixture.Tap("StoreButton"));
    play.Settle();
    ASSERT_TRUE(StoreRowShown("FreeCoins"));
    ASSERT_TRUE(play.fixture.Tap("FreeCoinsButton"));
    play.fixture.pump().Frames(10);
    // The hours count from the reward's stamp (whole seconds, taken after the store slid in).
    const engine::UtcTime rewarded = std::chrono::floor<std::chrono::seconds>(clock.UtcNow());
    EXPECT_EQ(play.Coins(), 50);
    // The row goes away while the store is still open, without leaving and entering again.
    EXPECT_FALSE(StoreRowShown("FreeCoins"));
    EXPECT_EQ(LastCoinCount(), 50);
    for (int hours : {3, 4}) {
        SCOPED_TRACE(hours);
        // The clock is moved while the store is closed, because the row's visibility is decided on
        // entering. Both times are counted from the reward and not from each other, so the passes
        // look at exactly 3 and 4 hours.
        play.fixture.Back();
        play.Settle();
        clock.SetUtcNow(rewarded + std::chrono::hours(hours));
        ASSERT_TRUE(play.fixture.Tap("StoreButton"));
        play.Settle();
        ASSERT_TRUE(Open("StorePopup"));
        // Three hours is still too early; at four the row is back.
        EXPECT_EQ(StoreRowShown("FreeCoins"), hours == 4);
    }
}

TEST_F(StorePlayPage, TheGiftBoxFromTheTimerPaysItsPrizeRestartsTheTimerAndTheFifthIsTheBonus) {
    auto timer = Flow::RandomBoxTimer::Install();
    play.ads->videoReady = true;
    play.ads->videoResult = Ads::Video::Result::COMPLETE_SHOW;
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    ASSERT_FALSE(play.Shown("RandomBox"));
    // 150 s of play with no popup open.
    ASSERT_TRUE(play.fixture.pump().Until([&] { return timer->IsShowing(); }, 1000, 0.3));
    // IsShowing() turns true when the timer decides to offer the box; the button then needs this
    // time to slide in before it can be checked and tapped.
    play.fixture.pump().Seconds(0.6, 0.1);
    ASSERT_TRUE(play.Shown("RandomBox")) << "slid in";
    // A draw of 7 is worth 100 coins. It has to be scripted before the box popup opens, since the
    // prize is drawn on entering.
    engine::Random::ScriptInts({7});
    ASSERT_TRUE(play.fixture.Tap("RandomBox"));
    play.Settle();
    ASSERT_TRUE(Open("RandomBoxSelectionPopup"));
    ASSERT_TRUE(play.fixture.Tap("Box1"));
    play.Settle();
    ASSERT_TRUE(Open("RandomBoxPopup"));
    // The OK button appears only when the coin comes out, so an earlier tap would find nothing to
    // press.
    play.fixture.pump().Seconds(1.8, 0.1);
    ASSERT_TRUE(play.fixture.Tap("OKButton"));
    play.fixture.pump().Frames(10);
    EXPECT_EQ(BoxPopup()->okButtonText->text(), "OK!");
    EXPECT_EQ(play.Coins(), 100);
    // The first press showed the video; this second one closes the popup and reports the prize as
    // paid, which is what makes the page refresh its coins.
    ASSERT_TRUE(play.fixture.Tap("OKButton"));
    play.Settle();
    EXPECT_FALSE(Open("RandomBoxPopup"));
    EXPECT_EQ(LastCoinCount(), 100) << "the page's coins refresh on a paid prize";
    EXPECT_FALSE(timer->IsShowing());
    // The box came after 150 s of play, so a value under 10 s is possible only if the count began
    // again.
    EXPECT_LT(timer->ElapsedTime(), 10.0f) << "the timer restarted";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Screens::RandomBoxPopupHandler::OpenedKey, -1), 1);

    // Four more: the fifth pays the bonus and a new series starts.
    for (int prize = 2; prize <= 5; ++prize) {
        SCOPED_TRACE(prize);
        engine::Random::ScriptInts({10});
        // The page's handler is called directly, which spares each round another 150 s of waiting
        // for the timer.
        play.page()->OnClickRandomBox();
        play.Settle();
        ASSERT_TRUE(play.fixture.Tap("Box0"));
        play.Settle();
        play.fixture.pump().Seconds(1.8, 0.1);
        ASSERT_TRUE(play.fixture.Tap("OKButton"));
        play.fixture.pump().Frames(10);
        ASSERT_TRUE(play.fixture.Tap("OKButton"));
        play.Settle();
    }
    // The first prize was 100, the next three were 200 each, and the fifth was 200 plus the bonus
    // of 500, making 1400 in all.
    EXPECT_EQ(play.Coins(), 100 + 200 * 3 + 700);
    // The fifth paid box sets the counter back to 0 instead of leaving it at 5.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Screens::RandomBoxPopupHandler::OpenedKey, -1), 0);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

}  // namespace
