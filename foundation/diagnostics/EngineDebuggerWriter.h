#pragma once
// Writes a logger's lines to the engine console by level; it reports its own failures and
// slow calls straight to the console, never through the loggers.
#include "foundation/diagnostics/DebuggerPorts.h"

namespace TivraModule {

class EngineDebuggerWriter final : public IDebuggerWriter {
  public:
    // Verbose, Log, Debug: log output; Warning: warning output; Error, Assert: error
    // output; Info, Critical, Silent and anything else: nothing.
    std::int32_t Log(LogLevel level, const std::string& text) override;
    void SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode) override;
};

}  // namespace TivraModule
