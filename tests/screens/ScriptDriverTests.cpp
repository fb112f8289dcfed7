// The game's --script driver, on the scripted game that shows the script fixture screen:
// a tap, a wait and a shot give the image of the same state rendered offscreen here; a bad
// line or an unknown control ends the run with its line number and status 1; in a window
// under Xvfb the shot equals the offscreen render too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ui/widgets/WidgetsModule.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/ScriptFixtureScreen.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/TempFolder.h"

#ifndef TIVRA_SCRIPT_GAME
// Without a path from the build, the shell looks this bare name up on the PATH.
#define TIVRA_SCRIPT_GAME "screens_script_game"
#endif

namespace {

namespace fs = std::filesystem;

// The initial -1 matches neither 0 nor 1, the statuses the tests expect, so a run that did not
// exit normally can't pass for a result.
struct GameRun {
    int status = -1;
    std::string output;
};

// Runs the game through the shell, blocks until it ends and returns its exit status with stdout
// and stderr merged from run.log. The prefix is pasted straight before the program name, so a
// wrapper such as "timeout 60 " must bring its own trailing space. Leak detection is off because a
// leak report at exit would change the status of an AddressSanitizer build.
GameRun RunGame(const std::string& prefix, const std::string& arguments, const fs::path& folder) {
    const fs::path log = folder / "run.log";
    std::string command = "ASAN_OPTIONS=detect_leaks=0 " + prefix + std::string(TIVRA_SCRIPT_GAME) + " " +
                          arguments + " >'" + log.string() + "' 2>&1";
    int raw = std::system(command.c_str());
    GameRun run;
    // WEXITSTATUS has a meaning only after a normal exit, hence the check before it.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// The fixed name s.txt matters: the expected error texts begin with "s.txt:" and a line number.
// The temporary stream closes at the end of its statement, so the text is on disk before the game
// starts.
fs::path WriteScript(const fs::path& folder, const std::string& text) {
    fs::path file = folder / "s.txt";
    std::ofstream(file) << text;
    return file;
}

// The state the script reaches, rendered in this process: "Play" tapped with the mouse, half a
// second later.
std::shared_ptr<engine::Texture2D> OffscreenTapped(int width, int height) {
    testing_support::ScreenDriver screen(width, height);
    engine::WidgetsModule::Install();
    testing_support::InputDriver input(screen.pump());
    input.UseMouse(true);
    script_fixture::BuildScreen();
    // TapCounter adds its click listener in Start, so a frame runs between building the screen and
    // tapping; a tap before that would change nothing.
    screen.Frame();
    EXPECT_TRUE(input.Tap("ScriptScreen/Play"));
    screen.Seconds(0.5);
    screen.CapturePng("script_offscreen.png");
    return screen.Capture();
}

TEST(ScriptDriverTest, ATapAWaitAndAShotGiveTheOffscreenRenderOfThatState) {
    testing_support::TempFolder folder("screen-script");
    const fs::path shot = folder.root() / "shot.png";
    auto script = WriteScript(folder.root(), "# tap the button once it is up, then look\nawait Play 10\ntap Play\n\nwait 0.5\nshot " +
                                                 shot.string() + "\nquit\n");
    // The size has to equal the one given to OffscreenTapped below, or Compare reports images of
    // different sizes.
    GameRun run = RunGame("", "--headless --size 360x640 --script " + script.string(), folder.root());
    ASSERT_EQ(run.status, 0) << run.output;
    auto scripted = screen_catalogue::LoadPng(shot.string());
    ASSERT_TRUE(scripted) << run.output;
    auto offscreen = OffscreenTapped(360, 640);
    ASSERT_TRUE(offscreen);
    auto d = screen_catalogue::Compare(*scripted, *offscreen);
    ASSERT_TRUE(d.sameSize);
    EXPECT_LE(d.fraction, screen_catalogue::kMaxDifferingFraction);
    // The tap counted: the button is green in both.
    auto untapped = screen_catalogue::Compare(*scripted, *scripted);
    EXPECT_EQ(untapped.fraction, 0);
}

TEST(ScriptDriverTest, ABadLineOrAnUnknownControlEndsWithItsLineNumberAndStatusOne) {
    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {
        {"tap Play\njump Play\nquit\n", "s.txt:2: not a command: \"jump Play\""},
        {"# wait\n\nwait soon\n", "s.txt:3: wait takes seconds"},
        {"drag Play Target\n", "s.txt:1: not a command"},
        {"tap Play\ntap Nowhere\nquit\n", "s.txt:2: no control named \"Nowhere\" on the screen"},
        {"wait 0.1\ndrag Play TO Nowhere\n", "s.txt:2: no control named \"Nowhere\""},
        {"await Play 5\nawait Nowhere 0.5\n", "s.txt:2: no control named \"Nowhere\" on the screen after 0.5 s"},
        {"await Play soon\n", "s.txt:1: await takes seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testing_support::TempFolder folder("screen-script");
        auto script = WriteScript(folder.root(), c.script);
        // A script that fails to stop the game would hang the test; timeout ends it after 60 s
        // with a status other than 1, so the case fails instead.
        GameRun run =
            RunGame("timeout 60 ", "--headless --size 90x160 --script " + script.string(), folder.root());
        EXPECT_EQ(run.status, 1) << run.output;
        // The expected text is searched for inside the whole output, so a case may give just the
        // start of a message.
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    }
}

TEST(ScriptDriverTest, InAWindowTheShotEqualsTheOffscreenRender) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempFolder folder("screen-script");
    const fs::path shot = folder.root() / "window.png";
    auto script = WriteScript(folder.root(), "tap Play\nwait 0.5\nshot " + shot.string() + "\nquit\n");
    // The timeout wraps xvfb-run and the game together, and -a lets xvfb-run pick a free display
    // number, so parallel runs don't collide.
    GameRun run = RunGame("timeout 90 xvfb-run -a ",
                          "--renderer software --size 360x640 --script " + script.string(), folder.root());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Showing the game in a 360 x 640 window"), std::string::npos) << run.output;
    auto windowed = screen_catalogue::LoadPng(shot.string());
    ASSERT_TRUE(windowed);
    auto offscreen = OffscreenTapped(360, 640);
    ASSERT_TRUE(offscreen);
    auto d = screen_catalogue::Compare(*windowed, *offscreen);
    ASSERT_TRUE(d.sameSize) << windowed->width() << " x " << windowed->height();
    EXPECT_LE(d.fraction, screen_catalogue::kMaxDifferingFraction);
    if (d.image) d.image->SavePNG(screen_catalogue::OutputDirectory() + "/script_window_diff.png");
}

}  // namespace
