// No interstitial during a turn of play: with the play page's busy check (the controller's
// IsBusy) installed, a zone's popup asked for while a merge chain runs keeps its own
// animation, and the turn's screen lock holds until the turn ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdNavigation.h"
#include "ads/StandInNetwork.h"
#include "navigation/core/ScreenLock.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

// Always loaded; never shown here.
class LoadedInterstitial final : public Ads::Interstitial {
  public:
    bool IsLoadedImpl(const std::string&) override { return true; }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override { return Zentra::Success; }
    std::int32_t Load(std::function<void(bool)>) override { return Zentra::Success; }
    // Reports failure and calls neither callback, so a caller that did get this far would receive
    // no closed event.
    std::int32_t Show(const std::string&, std::function<void()>, ClosedCallback) override { return Zentra::Fail; }
    std::int32_t Destroy() override { return Zentra::Success; }
    std::string GetNetworkAdapterName() override { return "Loaded"; }
};

class TurnAdTest : public GameTable {};

TEST_F(TurnAdTest, AZonesPopupAskedForDuringATurnKeepsItsOwnAnimationAndTheTurnsLockHolds) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    auto d = Cells({{2, 1}, {3, 1}});
    // The offered 2 lands on (2, 2) beside two 2s and makes a 3, which then joins the two 3s in d.
    // Two merges in a row keep the turn running over more than one frame.
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}, {d[0], T::NO3}, {d[1], T::NO3}}, {{T::NO2}}});

    Ads::StandInNetwork::Install();
    auto handle = Ads::Interstitial::CreateInstance().Add(
        [](const std::string&, const std::string&, const std::vector<std::string>&) {
            return std::static_pointer_cast<Ads::Interstitial>(std::make_shared<LoadedInterstitial>());
        });
    Ads::AdManager manager;
    ASSERT_EQ(manager.Initialize(), Zentra::Success);
    ASSERT_EQ(manager.Run(273), Zentra::Success);
    Puzzle::View::Zentra* game = zentra;
    // The check is static and holds a plain pointer to this test's controller, so it is taken out
    // again before the test ends.
    Ads::AdManager::SetPlayBusyCheck([game] { return game->IsBusy(); });
    Ads::AdAnimation animation;
    // A control, asked before the drop: with the ad loaded and the check installed the answer is
    // yes, so the refusals below come from the running turn.
    ASSERT_TRUE(animation.CanAnimateOut("ClearPopup")) << "between turns the zone allows an ad";

    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {Cell(2, 2)}), Zentra::Success);
    int frames = 0;
    // The cap keeps a turn that never ends from hanging the test: 2000 frames of 1/30 s are about
    // 67 seconds of game time. Both questions come before Frame, so the first pair is asked right
    // after the drop.
    while (zentra->IsBusy() && frames < 2000) {
        ASSERT_FALSE(animation.CanAnimateOut("ClearPopup")) << "frame " << frames;
        ASSERT_TRUE(Navlor::ScreenLock::IsLock()) << "the turn's lock, frame " << frames;
        Frame(1.0 / 30.0);
        ++frames;
    }
    // A turn that ended at once would skip the loop and leave nothing checked.
    EXPECT_GT(frames, 1) << "a merge chain takes frames";
    EXPECT_TRUE(console.Contains("AdManager.IsPossibleToShowInterstitial turn in progress"));
    Settle();
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(animation.CanAnimateOut("ClearPopup")) << "allowed after the turn";

    Ads::AdManager::SetPlayBusyCheck(nullptr);
    Ads::Interstitial::CreateInstance().Remove(handle);
    Ads::StandInNetwork::ResetForTests();
}

}  // namespace
}  // namespace game_test
