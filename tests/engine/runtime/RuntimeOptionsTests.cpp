// The game's command line: options with their values, launch arguments kept as they are, and
// one line naming the first word that cannot be used.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/RuntimeOptions.h"
#include "engine/runtime/ScriptRunner.h"
#include "tests/support/TempFolder.h"

namespace {

// Feeds words to the command-line parser and checks the options, or the one error line, that come
// back. Parse builds the argument array that main would receive, and an empty error means the line
// was accepted. Refused lines stand in a table of words and exact messages, run through one
// parameterised test. The script test follows the path from the option on to loading the file and
// reading its commands, with temporary folders standing in wherever a real path is needed.
engine::RuntimeOptions Parse(std::vector<std::string> words) {
    // The program's name takes the first place, as in a real argv, and shows up again in the kept
    // arguments.
    words.insert(words.begin(), "tivra-game");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change or go away before the
    // parser returns. No closing null is added; the count alone marks the end.
    for (auto& word : words) argv.push_back(word.data());
    return engine::ParseRuntimeOptions(static_cast<int>(argv.size()), argv.data(), "assets");
}

TEST(RuntimeOptionsTest, ReadsEveryOptionAndKeepsEveryWordAsAnArgument) {
    testing_support::TempFolder folder("options");
    // The folder has to exist, since a capture path in a missing folder is refused; the file
    // itself need not.
    std::string png = (folder.root() / "f.png").string();
    // Values come both ways, as the next word and after an equals sign. The last two words are no
    // options and still pass without an error.
    auto options = Parse({"--headless", "--frames", "5", "--size=1080x1920", "--capture", png, "--paced",
                          "--log-level", "WARNING", "--renderer", "software", "--dev-tools", "level=3", "plain"});
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.devTools);
    EXPECT_TRUE(options.paced);
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.width, 1080);
    EXPECT_EQ(options.height, 1920);
    EXPECT_EQ(options.capture.string(), png);
    // The level is matched without regard to case and stored in one spelling, while the arguments
    // below keep WARNING as typed.
    EXPECT_EQ(options.logLevel, "Warning");
    EXPECT_EQ(options.renderer, "software");
    EXPECT_EQ(options.assetsRoot, "assets");
    std::vector<std::string> expected{
        "tivra-game", "--headless",  "--frames", "5",          "--size=1080x1920", "--capture", png,
        "--paced",    "--log-level", "WARNING",  "--renderer", "software",         "--dev-tools", "level=3",
        "plain"};
    EXPECT_EQ(options.args, expected);
}

TEST(RuntimeOptionsTest, DefaultsRunUntilQuitInAFittedWindow) {
    auto options = Parse({});
    EXPECT_TRUE(options.error.empty());
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.devTools);
    // -1 means no limit. It cannot be asked for on the command line, where --frames refuses
    // anything below 1.
    EXPECT_EQ(options.frames, -1);
    EXPECT_EQ(options.width, 0);
    EXPECT_EQ(options.height, 0);
    EXPECT_TRUE(options.logLevel.empty());
    EXPECT_EQ(options.renderer, "auto");
    EXPECT_TRUE(options.capture.empty());
}

struct BadLine {
    std::vector<std::string> words;
    std::string error;
};

class RuntimeOptionsErrorTest : public ::testing::TestWithParam<BadLine> {};

// The whole message is compared, so a change of wording in the parser has to be made in the table
// too.
TEST_P(RuntimeOptionsErrorTest, NamesTheWordThatCannotBeUsed) {
    auto options = Parse(GetParam().words);
    EXPECT_EQ(options.error, GetParam().error);
}

// Where two words are bad, as in "-x --bogus", the first is named. 99999999999 does not fit a
// 32-bit int and must be refused, not wrapped. "0x100" is a width of 0 and a height of 100, not a
// hexadecimal number. An empty value and a missing one are told apart: "--capture" with "" gets
// the message about its path, while "--frames" with no word after it needs a value.
INSTANTIATE_TEST_SUITE_P(
    Lines, RuntimeOptionsErrorTest,
    ::testing::Values(
        BadLine{{"--bogus"}, "unknown option --bogus (see --help)"},
        BadLine{{"-x", "--bogus"}, "unknown option -x (see --help)"},
        BadLine{{"--frames", "abc"}, "--frames takes a whole number of frames from 1 up, not \"abc\""},
        BadLine{{"--frames", "-1"}, "--frames takes a whole number of frames from 1 up, not \"-1\""},
        BadLine{{"--frames", "0"}, "--frames takes a whole number of frames from 1 up, not \"0\""},
        BadLine{{"--frames", "99999999999"},
                "--frames takes a whole number of frames from 1 up, not \"99999999999\""},
        BadLine{{"--frames"}, "--frames needs a value (see --help)"},
        BadLine{{"--size", "10x"},
                "--size takes WIDTHxHEIGHT in pixels, each from 1 to 8192 (e.g. 1080x1920), not \"10x\""},
        BadLine{{"--size", "0x100"},
                "--size takes WIDTHxHEIGHT in pixels, each from 1 to 8192 (e.g. 1080x1920), not \"0x100\""},
        BadLine{{"--size", "9000x16000"},
                "--size takes WIDTHxHEIGHT in pixels, each from 1 to 8192 (e.g. "
                "1080x1920), not \"9000x16000\""},
        BadLine{{"--capture", "/no/such/folder/f.png"},
                "--capture: the folder /no/such/folder does not exist"},
        BadLine{{"--capture", ""}, "--capture takes the path of a PNG file, not \"\""},
        BadLine{{"--log-level", "loud"},
                "--log-level takes one of verbose, log, debug, warning, error, info, "
                "assert, critical, silent; not \"loud\""},
        BadLine{{"--renderer", "gl"}, "--renderer takes software, opengl or auto, not \"gl\""},
        BadLine{{"--headless=yes"}, "--headless takes no value"},
        BadLine{{"--script", "/no/such/script.txt"},
                "--script takes the path of a script file, not \"/no/such/script.txt\""},
        BadLine{{"--script"}, "--script needs a value (see --help)"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return "Line" + std::to_string(info.index); });

TEST(RuntimeOptionsTest, ScriptNamesAFileWhoseCommandsAreReadLineByLine) {
    testing_support::TempFolder folder("options");
    const auto file = folder.root() / "s.txt";
    // The temporary stream closes the file at the end of this statement, before anything reads it.
    // The text mixes in a comment, an empty line, an upper-case TO and a line ending in \r\n.
    std::ofstream(file)
        << "# a comment\n\ntap Play\ndrag Play TO Target\r\nback\nwait 0.25\nshot out.png\ntype Input DELETE  7!\nquit\n"
        << "await Confirm 2.5\n";
    auto options = Parse({"--headless", "--script", file.string()});
    ASSERT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.script, file);
    engine::Script script = engine::LoadScript(file.string());
    ASSERT_TRUE(script.error.empty()) << script.error;
    using Kind = engine::ScriptCommand::Kind;
    // Ten lines less the comment and the empty one. Reading does not stop at quit: the await after
    // it is kept.
    ASSERT_EQ(script.commands.size(), 8u);
    std::vector<Kind> kinds;
    for (const auto& c : script.commands) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Tap, Kind::Drag, Kind::Back, Kind::Wait, Kind::Shot, Kind::Type,
                                        Kind::Quit, Kind::Await}));
    EXPECT_EQ(script.commands[7].first, "Confirm");
    EXPECT_DOUBLE_EQ(script.commands[7].seconds, 2.5);
    // The typed text is the rest of the line after one blank, blanks and all.
    EXPECT_EQ(script.commands[5].first, "Input");
    EXPECT_EQ(script.commands[5].second, "DELETE  7!");
    EXPECT_EQ(script.commands[1].first, "Play");
    // The \r before the line's end must not stick to the target's name.
    EXPECT_EQ(script.commands[1].second, "Target");
    EXPECT_EQ(script.commands[1].line, 4);
    EXPECT_DOUBLE_EQ(script.commands[3].seconds, 0.25);

    // The first bad line is named with its number.
    std::istringstream bad("tap Play\nwait -1\nfly\n");
    EXPECT_EQ(engine::ParseScript(bad, "b.txt").error,
              "b.txt:2: wait takes seconds from 0 to 3600, not \"-1\"");
    // With no file to read there is no line to name, so the message carries only the path.
    EXPECT_EQ(engine::LoadScript((folder.root() / "none.txt").string()).error,
              (folder.root() / "none.txt").string() + ": the script cannot be read");
}

TEST(RuntimeOptionsTest, HelpListsEveryOptionOnALineOfItsOwn) {
    auto options = Parse({"--help"});
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.error.empty());
    std::string usage = engine::RuntimeUsage("tivra-game");
    for (const char* option :
         {"--help", "--headless", "--frames N", "--paced", "--capture FILE.png", "--size WxH",
          "--log-level LEVEL", "--renderer", "--script FILE", "--dev-tools", "NAME=VALUE"})
        EXPECT_NE(usage.find("\n  " + std::string(option)), std::string::npos) << option;
}

}  // namespace
