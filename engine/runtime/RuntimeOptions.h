#pragma once
// The game's own command line. Every word stays in args (the launch arguments the game reads,
// NAME=VALUE among them); words starting with '-' must be known options.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct RuntimeOptions {
    bool help = false;      // "--help": print the options and exit 0
    bool headless = false;  // "--headless": no window
    bool paced = false;     // "--paced": headless frames at real time even with --frames
    bool devTools = false;  // "--dev-tools": the developer hot keys and cheat pad for this run
    int frames = -1;        // "--frames N": stop after N frames; -1 runs until quit
    int width = 0;          // "--size WxH"; 0 fits the window to the display
    int height = 0;
    std::string logLevel;           // "--log-level LEVEL", one of LogLevelNames(); empty keeps the default
    std::string renderer = "auto";  // "--renderer software|opengl|auto"
    std::filesystem::path capture;  // "--capture PNG": the last frame is saved there on exit
    std::filesystem::path script;   // "--script FILE": commands run frame by frame, then the game leaves
    std::filesystem::path assetsRoot;
    std::filesystem::path builtAssetsRoot;  // assets made at build time (may be empty)
    std::vector<std::string> args;
    // One line naming the bad word when the command line cannot be used (exit status 2).
    std::string error;
};

// The loggers' levels in their order, as --log-level takes them (any case).
const std::vector<std::string>& LogLevelNames();

// argv[0] is the program. Never fails: a bad command line sets `error`.
RuntimeOptions ParseRuntimeOptions(int argc, char** argv, std::filesystem::path defaultAssets);

// The --help text: a usage line, then one line per option.
std::string RuntimeUsage(const std::string& program);

}  // namespace engine
