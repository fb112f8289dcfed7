/*
 * Translates levels to console kinds, back again, and to text. The console has fewer kinds than
 * there are levels, so the two mappings are not inverses: Debug becomes LogType::Log and comes
 * back as Log. The one-letter prefix is derived from the name, so a renamed level changes both.
 */
#include "foundation/diagnostics/LogLevel.h"

namespace TivraModule {

engine::LogType LogLevelMethods::ToLogType(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return engine::LogType::Error;
        case LogLevel::Warning:
            return engine::LogType::Warning;
        default:
            return engine::LogType::Log;
    }
}

LogLevel LogLevelMethods::FromLogType(engine::LogType type) {
    switch (type) {
        case engine::LogType::Error:
            return LogLevel::Error;
        case engine::LogType::Warning:
            return LogLevel::Warning;
        default:
            return LogLevel::Log;
    }
}

char LogLevelMethods::ToPrefix(LogLevel level) {
    // Outside the scale the name is a number, such as "12" or "-1", whose first character fails
    // the A to Z test. The letters identify a level while the names' initials stay distinct.
    std::string name = Name(level);
    return (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') ? name[0] : '?';
}

std::string LogLevelMethods::Name(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return "Verbose";
        case LogLevel::Log:
            return "Log";
        case LogLevel::Debug:
            return "Debug";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Info:
            return "Info";
        case LogLevel::Assert:
            return "Assert";
        case LogLevel::Critical:
            return "Critical";
        case LogLevel::Silent:
            return "Silent";
    }
    // Reached just for values cast from outside the scale; the switch has no default, so compilers
    // can warn about an unhandled new level.
    return std::to_string(static_cast<std::int32_t>(level));
}

}  // namespace TivraModule
