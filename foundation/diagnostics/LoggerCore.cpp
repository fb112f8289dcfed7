/*
 * Implements the checks a logger makes around a line: level, thread, gate and category. Shared
 * objects are loaded into a local pointer before use, so another thread may replace them during
 * the call. Until a main thread is recorded and a gate installed, lines carry the T prefix and the
 * gate counts as closed.
 */
#include "foundation/diagnostics/LoggerCore.h"

#include <fmt/format.h>

#include "engine/core/Time.h"
#include "foundation/diagnostics/EngineDebuggerWriter.h"
#include "foundation/diagnostics/ManagedThread.h"

namespace TivraModule {

LoggerCore::LoggerCore() {
    writer.store(std::make_shared<EngineDebuggerWriter>());
}

void LoggerCore::Write(LogLevel line, const std::string& text) const {
    // Only the level is tested here; enableLocalLog is left to the caller.
    if (!Admits(line)) return;
    auto out = writer.load();
    if (out) out->Log(line, text);
}

bool LoggerCore::IsMainThread() const {
    int id = mainThreadId.load();
    // One loaded id serves both tests. With -1, no thread has been recorded and none matches.
    return id != -1 && ManagedThread::CurrentId() == id;
}

std::string LoggerCore::Prefix() const {
    // The frame number is read on the main thread only.
    if (IsMainThread()) return fmt::format("M|{}|", engine::Time::frameCount());
    return fmt::format("T{}|", ManagedThread::CurrentId());
}

bool LoggerCore::GateOpen() const {
    auto g = gate.load();
    return g && !g->IsDebuggerBlocked();
}

void LoggerCore::RecordMainThread() {
    mainThreadId.store(ManagedThread::CurrentId());
}

bool LoggerCore::IsAllowedCategory(std::string_view category) const {
    auto set = categories.load();
    // The transparent comparator lets a string_view be looked up without building a string.
    return set && set->find(category) != set->end();
}

void LoggerCore::LoadCategories() {
    categories.store(std::make_shared<const std::set<std::string, std::less<>>>());
}

// The fields are stored one after another, so a thread logging meanwhile can see a mix of old and
// new. Afterwards the main thread, gate and categories must be set again.
void LoggerCore::Reset() {
    enableLocalLog.store(false);
    level.store(LogLevel::Verbose);
    mainThreadId.store(-1);
    gate.store(nullptr);
    writer.store(std::make_shared<EngineDebuggerWriter>());
    categories.store(nullptr);
}

std::string CutStackTraceLines(std::string trace, int skipLine) {
    // With skipLine 2, "a\nb\nc" becomes "c"; with 5, "a\nb" stops at "b".
    for (int i = 0; i < skipLine; ++i) {
        auto pos = trace.find('\n');
        if (pos == std::string::npos) break;
        trace.erase(0, pos + 1);
    }
    return trace;
}

std::string UnderscoreBlanks(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c == ' ') c = '_';
    return out;
}

}  // namespace TivraModule
