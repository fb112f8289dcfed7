#pragma once
// State and rules both loggers share: level gate, local switch, start-up gate, writer,
// recorded main thread, thread prefix and stack-trace cutting. Every field is atomic: the
// loggers are called from any thread and take no lock.
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "foundation/diagnostics/DebuggerPorts.h"
#include "foundation/diagnostics/LogLevel.h"

namespace TivraModule {

class LoggerCore {
  public:
    LoggerCore();

    bool Admits(LogLevel line) const { return LogLevelMethods::Admits(level.load(), line); }
    // Hands the line to the writer when its level reaches the current level.
    void Write(LogLevel line, const std::string& text) const;
    // "M|{frame}|" on the recorded main thread, "T{id}|" elsewhere.
    std::string Prefix() const;
    bool IsMainThread() const;
    // Gate installed and answering not blocked (asked anew every time).
    bool GateOpen() const;
    void RecordMainThread();
    bool IsAllowedCategory(std::string_view category) const;
    void LoadCategories();
    void Reset();

    std::atomic<bool> enableLocalLog{false};
    std::atomic<LogLevel> level{LogLevel::Verbose};
    std::atomic<int> mainThreadId{-1};
    std::atomic<std::shared_ptr<IDebuggerInitializer>> gate;
    std::atomic<std::shared_ptr<IDebuggerWriter>> writer;
    // Null until initialised, then the (always empty) set of allowed categories.
    std::atomic<std::shared_ptr<const std::set<std::string, std::less<>>>> categories;
};

// The engine's stack trace of the current call with `skipLine` leading lines cut off
// (each cut ends at the first line break; with none left the text stays as it is).
std::string CutStackTraceLines(std::string trace, int skipLine);

// Blanks of an assertion text become "_".
std::string UnderscoreBlanks(std::string_view text);

}  // namespace TivraModule
