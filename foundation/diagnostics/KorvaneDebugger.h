#pragma once
// The older log vocabulary, kept for the platform core and the modules written against it.
// Every call ends in the module logger TivraModule::Debugger: Warning and Error write locally
// only, LogWarning and LogError also reach the listeners.
#include <cstdint>
#include <string_view>

#include "engine/core/Object.h"
#include "foundation/diagnostics/LogLevel.h"

namespace Korvane::Diagnostics {

class Debugger {
  public:
    static std::int32_t Log(std::string_view text);  // Verbose
    static std::int32_t Verbose(std::string_view text);
    static std::int32_t Debug(std::string_view text);
    static std::int32_t Info(std::string_view text);
    static std::int32_t Warning(std::string_view text);
    static std::int32_t Error(std::string_view text);
    static std::int32_t LogWarning(std::string_view text);
    static std::int32_t LogError(std::string_view text);
    static std::int32_t Assert(bool condition, std::string_view text);
    static std::int32_t AssertInspector(const engine::Object* component);
    static std::int32_t SetCurrentLogLevel(TivraModule::LogLevel level);
    static bool EnableLocalLog();
    static void SetEnableLocalLog(bool enable);
};

}  // namespace Korvane::Diagnostics
