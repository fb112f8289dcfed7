/*
 * Turns the program's command line into a RuntimeOptions and holds the text printed for --help.
 * ParseRuntimeOptions walks the words once, copies them into args and matches those starting with
 * '-' against the known options, checking each value before it is stored. Problems are not thrown:
 * the first one is kept as a line in error and the walk goes on, so a caller has to look at error
 * before using the rest. ParseCount, Lower and Quoted serve that walk, and LogLevelNames is the
 * one table that --log-level is checked against.
 */
#include "engine/runtime/RuntimeOptions.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <system_error>

namespace engine {
namespace {

// The largest nine-digit number, so that the length limit in ParseCount and this bound refuse the
// same values.
constexpr int kMaxFrames = 999999999;
// An offscreen surface of 8192 x 8192 is already 256 MB.
constexpr int kMaxSide = 8192;

// A whole number from 1 to `max`, digits only (no sign, no spaces).
std::optional<int> ParseCount(std::string_view text, int max) {
    // Nine characters at most keep the sum below far from overflow. Leading zeros count too:
    // "0000000005" is refused although its value is 5.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // "0" passes the digit check and is refused here, so a caller never has to treat zero as a
    // count.
    if (value < 1 || value > max) return std::nullopt;
    return static_cast<int>(value);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is only defined for unsigned char values and EOF; without the inner cast a byte
    // above 127 could arrive as a negative number.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

const std::vector<std::string>& LogLevelNames() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> names{"Verbose", "Log",    "Debug",    "Warning", "Error",
                                                "Info",    "Assert", "Critical", "Silent"};
    return names;
}

RuntimeOptions ParseRuntimeOptions(int argc, char** argv, std::filesystem::path defaultAssets) {
    RuntimeOptions options;
    options.assetsRoot = std::move(defaultAssets);
    // Keeps the first message only, because later errors often follow from the first bad word.
    auto fail = [&options](std::string line) {
        if (options.error.empty()) options.error = std::move(line);
    };
    for (int i = 0; i < argc; ++i) {
        // A null entry becomes an empty word and is still stored, which keeps args[i] in step with
        // argv[i].
        std::string word = argv[i] != nullptr ? argv[i] : "";
        options.args.push_back(word);
        if (i == 0 || word.empty() || word[0] != '-') continue;  // the program, launch arguments

        // "--name value" or "--name=value".
        std::string name = word;
        std::optional<std::string> inlineValue;
        // Only words with two dashes are split, and at the first '=': "--capture=a=b.png" gives
        // the value "a=b.png", while "-h=1" stays whole and ends up as an unknown option.
        if (auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            inlineValue = word.substr(eq + 1);
        }
        // Fetches the option's value, from the same word or else from the next one. Taking the
        // next word moves i on, so the loop does not read it as an option of its own, even if it
        // starts with '-': "--frames --headless" fails because "--headless" is not a number. On
        // nullopt the error is already recorded and the caller just moves on.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                fail(name + " needs a value (see --help)");
                return std::nullopt;
            }
            options.args.push_back(argv[++i]);
            return options.args.back();
        };
        // For switches without a value: "--headless=1" is an error and leaves the target
        // unchanged.
        auto flag = [&](bool& target) {
            if (inlineValue)
                fail(name + " takes no value");
            else
                target = true;
        };

        if (name == "--help" || name == "-h") {
            flag(options.help);
        } else if (name == "--headless") {
            flag(options.headless);
        } else if (name == "--paced") {
            flag(options.paced);
        } else if (name == "--dev-tools") {
            flag(options.devTools);
        } else if (name == "--frames") {
            auto text = value();
            if (!text) continue;
            if (auto frames = ParseCount(*text, kMaxFrames))
                options.frames = *frames;
            else
                fail("--frames takes a whole number of frames from 1 up, not " + Quoted(*text));
        } else if (name == "--size") {
            auto text = value();
            if (!text) continue;
            // Splits at the first x: "1080x1920" gives 1080 and 1920, while "10x20x30" leaves
            // "20x30" for the height, which ParseCount refuses.
            auto x = text->find_first_of("xX");
            std::optional<int> width, height;
            if (x != std::string::npos) {
                width = ParseCount(std::string_view(*text).substr(0, x), kMaxSide);
                height = ParseCount(std::string_view(*text).substr(x + 1), kMaxSide);
            }
            // Both sides are stored or neither, so a bad size never leaves one of them set beside
            // a 0.
            if (width && height) {
                options.width = *width;
                options.height = *height;
            } else {
                fail("--size takes WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxSide) +
                     " (e.g. 1080x1920), not " + Quoted(*text));
            }
        } else if (name == "--capture") {
            auto text = value();
            if (!text) continue;
            std::filesystem::path file(*text);
            std::error_code ec;
            // A path ending in a separator, such as "shots/", has no file name. The folder is
            // checked at start-up so that a long run does not end with a picture that cannot be
            // written; a bare "last.png" has no parent path and skips that check. With ec,
            // is_directory returns false on an error and does not throw.
            if (text->empty() || !file.has_filename()) {
                fail("--capture takes the path of a PNG file, not " + Quoted(*text));
            } else if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path(), ec)) {
                fail("--capture: the folder " + file.parent_path().string() + " does not exist");
            } else {
                options.capture = file;
            }
        } else if (name == "--script") {
            auto text = value();
            if (!text) continue;
            std::error_code ec;
            if (text->empty() || !std::filesystem::is_regular_file(*text, ec))
                fail("--script takes the path of a script file, not " + Quoted(*text));
            else
                options.script = *text;
        } else if (name == "--log-level") {
            auto text = value();
            if (!text) continue;
            std::string wanted = Lower(*text);
            std::string found;
            // Compares without regard to case but stores the table's spelling: "WARNING" becomes
            // "Warning".
            for (const auto& level : LogLevelNames())
                if (Lower(level) == wanted) found = level;
            if (!found.empty()) {
                options.logLevel = found;
            } else {
                std::string list;
                for (const auto& level : LogLevelNames()) list += (list.empty() ? "" : ", ") + Lower(level);
                fail("--log-level takes one of " + list + "; not " + Quoted(*text));
            }
        } else if (name == "--renderer") {
            auto text = value();
            if (!text) continue;
            // Unlike the log level, these names must match in lower case exactly.
            if (*text == "software" || *text == "opengl" || *text == "auto")
                options.renderer = *text;
            else
                fail("--renderer takes software, opengl or auto, not " + Quoted(*text));
        } else {
            fail("unknown option " + name + " (see --help)");
        }
    }
    return options;
}

std::string RuntimeUsage(const std::string& program) {
    // The level and renderer names are written out by hand here; a change to LogLevelNames() or to
    // the options parsed above has to be repeated in this text.
    return "Usage: " + program +
           " [OPTION]... [NAME=VALUE]...\n"
           "  --help               print these options and exit\n"
           "  --headless           run without a window (also the fallback when no display is found)\n"
           "  --frames N           stop after N frames; headless, they run as fast as they go\n"
           "  --paced              pace headless frames to real time (60 a second) even with --frames\n"
           "  --capture FILE.png   save the last frame as a PNG on exit (headless runs draw offscreen)\n"
           "  --script FILE        run the commands in FILE (tap, drag, type, back, wait, await, shot, quit), "
           "then leave\n"
           "  --size WxH           window or capture size in pixels (default: 9:16 fitted to the display)\n"
           "  --log-level LEVEL    verbose, log, debug, warning, error, info, assert, critical or silent\n"
           "  --renderer KIND      software, opengl or auto (the default)\n"
           "  --dev-tools          the developer tools: hot keys and the cheat pad (hold three fingers or "
           "the right button)\n"
           "  NAME=VALUE           a launch argument, kept for the parts of the game that read it\n"
           "  RunGroup=NAME Levels=LIST [PlayCount=N] [MoveMultiplier=X] [ExtraParameter=TEXT]  run the "
           "level solver unattended, then quit\n";
}

}  // namespace engine
