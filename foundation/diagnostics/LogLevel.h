#pragma once
// The shared level scale of both loggers and its mapping onto the engine console's kinds.
#include <cstdint>
#include <string>

#include "engine/core/Console.h"

namespace TivraModule {

// Note that Info ranks above Error and Critical above Assert: a line is written when its
// level is at least the logger's current level.
enum class LogLevel : std::int32_t {
    Verbose = 0,
    Log = 1,
    Debug = 2,
    Warning = 3,
    Error = 4,
    Info = 5,
    Assert = 6,
    Critical = 7,
    Silent = 8,
};

class LogLevelMethods {
  public:
    static engine::LogType ToLogType(LogLevel level);
    static LogLevel FromLogType(engine::LogType type);
    // The first letter of the level's name (V, L, D, W, E, I, A, C, S); '?' outside the scale.
    static char ToPrefix(LogLevel level);
    // "Verbose", "Log", ...; the number for values outside the scale.
    static std::string Name(LogLevel level);
    // True when a line of `line` passes a logger whose current level is `current`.
    static bool Admits(LogLevel current, LogLevel line) {
        return static_cast<std::int32_t>(line) >= static_cast<std::int32_t>(current);
    }
};

}  // namespace TivraModule
