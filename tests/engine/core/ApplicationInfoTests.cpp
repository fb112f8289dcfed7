#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Screen.h"
#include "tests/support/CapturingConsole.h"

namespace {

namespace fs = std::filesystem;
using engine::ApplicationInfo;
using engine::LogType;

// Restores an environment variable when the test ends.
class ScopedEnv {
  public:
    // An empty optional removes the variable, which is not the same as setting it to an empty
    // string. The name is kept as a bare pointer, so it must outlive the guard; the tests pass
    // literals.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copied at once, because setenv may overwrite or move the text that getenv points to.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // A variable that did not exist before is removed again, not left behind empty.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string and raises no error. The process scan and
// the machine id check below rely on this.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream closes on return, so the text is on disk before the code under test reads it.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class ApplicationInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tivra-appinfo-XXXXXX";
        char* dir = mkdtemp(pattern);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
        // empty root_.
        ASSERT_NE(dir, nullptr);
        root_ = dir;
    }
    void TearDown() override {
        // The error code overload does not throw on a file system error, so a failed cleanup does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // An assets folder holding the given EngineSettings.json text.
    fs::path Assets(const std::string& settings) {
        fs::path assets = root_ / "assets";
        fs::create_directories(assets);
        WriteAll(assets / "EngineSettings.json", settings);
        return assets;
    }

    fs::path root_;
};

TEST_F(ApplicationInfoTest, OpenUrlPassesAllowedUrlsUnchangedAndRefusesEverythingElse) {
    std::vector<std::string> launched;
    // Replaces the opener with a recorder, so the checks see the exact string handed over and
    // nothing is really opened.
    ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    // Registered with a capital letter while the case below uses lower case: schemes are compared
    // without regard to case.
    ApplicationInfo::AddAllowedUrlScheme("Market");

    struct Case {
        std::string url;
        bool allowed;
    };
    // The allowed URLs carry shell characters, quotes and spaces, which must come through
    // untouched. The refused ones cover text that looks like an option, a leading space, unlisted
    // or missing schemes, a scheme with nothing after it, names that merely contain an allowed
    // scheme, and control characters. The last case gives its length, 22, because a plain literal
    // would end at the NUL after 20 characters.
    const std::vector<Case> cases = {
        {"https://example.com/a?b=1&c=$(id);d|e 'f\"", true},
        {"http://example.com", true},
        {"HTTP://x", true},
        {"mailto:help@example.com?subject=Hi there", true},
        {"hexmerge-deeplink://open?level=3", true},
        {"HexMerge-DeepLink://open", true},
        {"market://details?id=com.korvane.hexmerge", true},
        {"", false},
        {"-x", false},
        {"--help", false},
        {" -x", false},
        {" https://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/file", false},
        {"/etc/passwd", false},
        {"example.com/path", false},
        {"https:", false},
        {"xhttps://example.com", false},
        {"hexmerge-deeplinkx://open", false},
        {"https://example.com/\nrm -rf /", false},
        {"https://example.com/\r", false},
        {"https://example.com/\x7f", false},
        {std::string("https://example.com/\0x", 22), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("url: " + c.url);
        launched.clear();
        // A new capture for each case, so a warning from one URL is not counted for the next.
        testing_support::CapturingConsole console;
        EXPECT_EQ(ApplicationInfo::OpenURL(c.url), c.allowed);
        // Must give the same verdict as OpenURL. The size check below also shows that asking
        // launches nothing, as the list still holds one entry.
        EXPECT_EQ(ApplicationInfo::IsUrlAllowed(c.url), c.allowed);
        if (c.allowed) {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0], c.url);
            EXPECT_EQ(console.Count(LogType::Warning), 0u);
        } else {
            EXPECT_TRUE(launched.empty());
            EXPECT_TRUE(console.Contains(LogType::Warning, "OpenURL refused"));
            // A refused URL must not split the log line.
            for (const std::string& message : console.Messages()) {
                EXPECT_EQ(message.find('\n'), std::string::npos);
            }
        }
    }

    // The launcher's own failure is the caller's answer.
    ApplicationInfo::SetUrlLauncher([](const std::string&) { return false; });
    EXPECT_FALSE(ApplicationInfo::OpenURL("https://example.com"));
}

// The real opener: a stand-in xdg-open on PATH records what it was given.
TEST_F(ApplicationInfoTest, RealOpenerGetsTheUrlAsOneArgumentWithoutAShellAndIsReaped) {
    fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    fs::path out = root_ / "out";
    fs::path marker = root_ / "shell-ran";
    // The script writes the number of arguments and then the first one to a temporary name, and
    // renames it at the end. The waiting loop therefore never sees a half-written result.
    WriteAll(bin / "xdg-open",
             "#!/bin/sh\n"
             "printf '%s\\n' \"$#\" > '" +
                 out.string() +
                 ".tmp'\n"
                 "printf '%s' \"$1\" >> '" +
                 out.string() +
                 ".tmp'\n"
                 "mv '" +
                 out.string() + ".tmp' '" + out.string() + "'\n");
    // Without the execute bit the search along PATH would pass over the script.
    ASSERT_EQ(chmod((bin / "xdg-open").c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    ScopedEnv path("PATH", bin.string() + ":" + (oldPath != nullptr ? oldPath : "/usr/bin:/bin"));

    // If a shell ever expanded this URL, either touch command would create the marker file. The
    // quotes and spaces would also break it into several arguments.
    const std::string url = "https://example.com/a?b=1&c=$(touch " + marker.string() + ");d `touch " +
                            marker.string() + "` 'e\" f";
    ASSERT_TRUE(ApplicationInfo::OpenURL(url));

    // OpenURL can return before the script has finished, so the result is polled for. Both waits
    // in this test share this one limit of 20 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(out));
    // One argument, equal to the URL byte for byte.
    EXPECT_EQ(ReadAll(out), "1\n" + url);
    EXPECT_FALSE(fs::exists(marker));

    // No child of ours is left behind, running or as a zombie.
    auto childCount = [] {
        int count = 0;
        const std::string self = std::to_string(getpid());
        std::error_code ec;
        // Entries that are not processes mostly have no stat file. They read as empty, hold no
        // closing bracket and are skipped.
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            std::string stat = ReadAll(entry.path() / "stat");
            // The process name stands in brackets and may itself hold spaces or brackets, so
            // fields are counted from the last one. In "12 (a) b) S 34" the rest is " S 34", which
            // gives state S and parent 34.
            auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 1));
            std::string state, ppid;
            fields >> state >> ppid;
            if (ppid == self) ++count;
        }
        return count;
    };
    // The child may still be exiting after it renamed the file, so it gets until the deadline to
    // disappear.
    while (childCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(childCount(), 0);
}

TEST_F(ApplicationInfoTest, SettingsAreReadFromTheAssetsFolder) {
    // The unknown key "extra" is there on purpose: it must not cause an error.
    fs::path assets = Assets(R"({"identifier": "com.example.tiles", "version": "2.3.4",
                                 "productName": "Tiles", "companyName": "Example", "extra": 1})");
    testing_support::CapturingConsole console;
    ApplicationInfo::Initialize(assets, {"game"});
    EXPECT_EQ(console.Count(LogType::Error), 0u);
    EXPECT_EQ(ApplicationInfo::identifier(), "com.example.tiles");
    EXPECT_EQ(ApplicationInfo::version(), "2.3.4");
    EXPECT_EQ(ApplicationInfo::productName(), "Tiles");
    EXPECT_EQ(ApplicationInfo::companyName(), "Example");
    // The game's own scheme follows the identifier.
    ApplicationInfo::SetUrlLauncher([](const std::string&) { return true; });
    // The identifier ends in "tiles", which gives the scheme tiles-deeplink. The scheme of the
    // default identifier is then refused.
    EXPECT_TRUE(ApplicationInfo::OpenURL("tiles-deeplink://x"));
    EXPECT_FALSE(ApplicationInfo::OpenURL("hexmerge-deeplink://x"));

    // The packaged file itself (by the build's absolute path: a relative __FILE__ depends on
    // where the compiler ran).
    const fs::path packaged = TIVRA_ASSETS_DIR;
    // A second Initialize replaces the values read by the first one.
    ApplicationInfo::Initialize(packaged, {"game"});
    EXPECT_EQ(console.Count(LogType::Error), 0u);
    EXPECT_EQ(ApplicationInfo::identifier(), "com.korvane.hexmerge");
    EXPECT_EQ(ApplicationInfo::version(), "1.5.0");
    EXPECT_EQ(ApplicationInfo::productName(), "Hex Merge");
    EXPECT_EQ(ApplicationInfo::companyName(), "Korvane");
}

TEST_F(ApplicationInfoTest, BrokenSettingsLeaveDefaultsAndLogAnError) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;  // nothing: no file at all
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"not JSON", "{\"identifier\": \"com.example.tiles\","},
        {"not an object", R"(["com.example.tiles"])"},
        {"identifier not a string", R"({"identifier": 7, "version": "2.0.0"})"},
        {"identifier escapes the data folder", R"({"identifier": "../../evil", "version": "2.0.0"})"},
        {"identifier with a separator", R"({"identifier": "com/evil", "version": "2.0.0"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the defaults, so values from the case before cannot pass for this one's.
        ApplicationInfo::ResetForTests();
        // This folder is never created, which makes it the missing file case. Otherwise Assets
        // overwrites the same settings file on each round.
        fs::path assets = root_ / "missing";
        if (c.settings) assets = Assets(*c.settings);
        testing_support::CapturingConsole console;
        ApplicationInfo::Initialize(assets, {"game"});
        EXPECT_GE(console.Count(LogType::Error), 1u);
        EXPECT_EQ(ApplicationInfo::identifier(), ApplicationInfo::kDefaultIdentifier);
        // The identifier names the data folder, so a refused one must not show up in the path
        // either.
        EXPECT_EQ(ApplicationInfo::persistentDataPath().filename(), ApplicationInfo::kDefaultIdentifier);
        // The cases that hold "2.0.0" are readable JSON with a bad identifier. In the others
        // nothing usable was read, so every field keeps its default.
        if (!c.settings || c.settings->find("2.0.0") == std::string::npos) {
            EXPECT_EQ(ApplicationInfo::version(), ApplicationInfo::kDefaultVersion);
            EXPECT_EQ(ApplicationInfo::productName(), ApplicationInfo::kDefaultProductName);
            EXPECT_EQ(ApplicationInfo::companyName(), ApplicationInfo::kDefaultCompanyName);
        } else {
            EXPECT_EQ(ApplicationInfo::version(), "2.0.0");  // the good fields still count
        }
    }
}

TEST_F(ApplicationInfoTest, PersistentDataPathIsUnderTheDataHomeAndCreated) {
    ApplicationInfo::Initialize(Assets(R"({"identifier": "com.example.tiles", "version": "1",
                                           "productName": "T", "companyName": "E"})"),
                                {"game"});
    {
        // The block ends the override, so the loop below starts from the process's own
        // environment.
        ScopedEnv xdg("XDG_DATA_HOME", (root_ / "data").string());
        const fs::path path = ApplicationInfo::persistentDataPath();
        EXPECT_EQ(path, root_ / "data" / "com.example.tiles");
        EXPECT_TRUE(fs::is_directory(path));
    }
    // A relative or empty XDG_DATA_HOME is ignored, as the base-directory rules say.
    for (const char* bad : {"relative/data", ""}) {
        SCOPED_TRACE(bad);
        // The loop expects the default identifier in the path, so the one set above must go first.
        ApplicationInfo::ResetForTests();
        ApplicationInfo::Initialize(root_ / "missing", {"game"});
        ScopedEnv xdg("XDG_DATA_HOME", std::string(bad));
        // The fallback lies under HOME, which is moved into the test folder so that the user's
        // real data folder is not touched.
        ScopedEnv home("HOME", (root_ / "home").string());
        const fs::path path = ApplicationInfo::persistentDataPath();
        EXPECT_EQ(path, root_ / "home" / ".local" / "share" / ApplicationInfo::kDefaultIdentifier);
        EXPECT_TRUE(fs::is_directory(path));
    }
}

TEST_F(ApplicationInfoTest, UrlArgumentIsReadInBothForms) {
    struct Case {
        std::vector<std::string> commandLine;
        std::string url;
    };
    // When the option is repeated the last one wins, and only the first equals sign splits it, so
    // "x=y" stays whole. A trailing --url has no value and gives an empty URL. Near misses such as
    // --urls are ignored, and so is the first element, which is the program name.
    const std::vector<Case> cases = {
        {{"game", "--url", "hexmerge-deeplink://open?a=1"}, "hexmerge-deeplink://open?a=1"},
        {{"game", "--headless", "--url=hexmerge-deeplink://x=y"}, "hexmerge-deeplink://x=y"},
        {{"game", "--url", "first", "--url=second"}, "second"},
        {{"game", "--url"}, ""},
        {{"game", "--urls=x", "url=y"}, ""},
        {{"--url=not-an-argument"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.commandLine));
        // Each call starts afresh: the fourth case expects an empty URL although the third one
        // left "second".
        ApplicationInfo::Initialize(root_ / "missing", c.commandLine);
        EXPECT_EQ(ApplicationInfo::absoluteURL(), c.url);
        EXPECT_EQ(ApplicationInfo::commandLineArgs(), c.commandLine);
        // Everything after the program name. The empty case is handled apart because begin() + 1
        // would pass the end.
        const std::vector<std::string> launch =
            c.commandLine.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>(c.commandLine.begin() + 1, c.commandLine.end());
        EXPECT_EQ(ApplicationInfo::launchArguments(), launch);
    }
    // A URL that arrives while the game runs replaces the one from the command line.
    ApplicationInfo::SetAbsoluteURL("hexmerge-deeplink://later");
    EXPECT_EQ(ApplicationInfo::absoluteURL(), "hexmerge-deeplink://later");
}

TEST_F(ApplicationInfoTest, DeviceUniqueIdentifierIsStableAndNotTheRawMachineId) {
    const std::string id = ApplicationInfo::deviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    // Finds no character outside lower-case hex digits.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The raw id must not be recognisable. Where the file does not exist the text is empty and the
    // check holds.
    EXPECT_EQ(ReadAll("/etc/machine-id").find(id), std::string::npos);
    // Forgets the state in memory, so the second call has to arrive at the same id again.
    ApplicationInfo::ResetForTests();
    EXPECT_EQ(ApplicationInfo::deviceUniqueIdentifier(), id);
}

TEST(ScreenTest, DefaultsToThePortraitCanvasAndSafeAreaFollowsTheScreen) {
    using engine::Screen;
    using engine::ScreenRect;
    // Screen state outlives a test, so it is reset at both ends.
    Screen::ResetForTests();
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_FLOAT_EQ(Screen::dpi(), 96.0f);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 720, 1280}));

    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1080, 1920}));
    {
        testing_support::CapturingConsole console;
        // Zero and negative values are refused with one warning each, three in total. A bad height
        // also stops the good width beside it from being taken.
        Screen::SetSize(0, 1920);
        Screen::SetSize(1080, -1);
        Screen::SetDpi(0.0f);
        EXPECT_EQ(console.Count(LogType::Warning), 3u);
    }
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_FLOAT_EQ(Screen::dpi(), 96.0f);

    // An area set by hand stays as it is when the size changes, even if it no longer fits the
    // screen. ClearSafeArea makes it follow the screen again.
    Screen::SetSafeArea(ScreenRect{0, 80, 1080, 1780});
    Screen::SetSize(720, 1280);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 80, 1080, 1780}));
    Screen::ClearSafeArea();
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 720, 1280}));
    Screen::ResetForTests();
}

}  // namespace
