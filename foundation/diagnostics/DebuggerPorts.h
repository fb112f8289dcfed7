#pragma once
// The two seams of the loggers: where their lines are written, and the start-up gate that
// holds forwarding to the listeners back until the platform allows it.
#include <cstdint>

#include "engine/core/Console.h"
#include "foundation/diagnostics/LogLevel.h"

namespace TivraModule {

// The local output of a logger.
class IDebuggerWriter {
  public:
    virtual ~IDebuggerWriter() = default;
    // Returns a status code (TivraConstants).
    virtual std::int32_t Log(LogLevel level, const std::string& text) = 0;
    virtual void SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode) = 0;
};

// The start-up gate; the platform supplies it and the loggers ask it for every forwarded line.
class IDebuggerInitializer {
  public:
    virtual ~IDebuggerInitializer() = default;
    // True while forwarding must be held back (the line is dropped, not kept for later).
    virtual bool IsDebuggerBlocked() = 0;
};

}  // namespace TivraModule
