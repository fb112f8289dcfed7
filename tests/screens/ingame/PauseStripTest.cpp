// The pause popup opening over a game, frame by frame, as one strip for review (saved
// beside the catalogue's renders).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/Texture2D.h"
#include "navigation/core/PopupManager.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/ingame/InGameFixture.h"

namespace {

// Eight frames make the strip: the game before the click, six while the popup opens, and one after
// everything has settled.
TEST(PausedUXPopupStrip, ThePausePopupOpensOverTheGame) {
    ingame_test::InGamePage play(540, 960);
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(Puzzle::GAME_MODE::NORMAL));
    play.Run(1.5, 0.1);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    // Taken before the click, so the strip starts with the bare game.
    frames.push_back(play.fixture.screen().Capture());
    play.page()->OnClickPause();
    // Six steps of 0.05 s cover the first 0.3 s after the click; Settle then runs whatever is
    // left.
    for (int i = 0; i < 6; ++i) {
        play.fixture.pump().Frame(0.05);
        frames.push_back(play.fixture.screen().Capture());
    }
    play.Settle();
    frames.push_back(play.fixture.screen().Capture());
    EXPECT_EQ(play.Open(), std::vector<std::string>{"PausedUXPopup"});
    const std::string out = screen_catalogue::OutputDirectory() + "/catalogue";
    // Creates missing parent folders too and accepts an existing one, so reruns work.
    std::filesystem::create_directories(out);
    EXPECT_TRUE(screen_catalogue::SaveStrip(frames, out + "/PausedUXPopup_opening_strip.png", 480, 4));
}

}  // namespace
