#include "engine/core/Console.h"

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/TestResets.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {

struct ConsoleState {
    std::mutex mutex;
    std::array<StackTraceMode, 5> modes{StackTraceMode::ScriptOnly, StackTraceMode::ScriptOnly,
                                        StackTraceMode::ScriptOnly, StackTraceMode::ScriptOnly,
                                        StackTraceMode::ScriptOnly};
    std::vector<std::pair<EventToken, Console::Listener>> listeners;
    EventToken lastToken = 0;
    Console::StackTraceProvider provider;
    std::atomic<bool> enabled{true};
    std::atomic<bool> echo{true};
    std::unordered_set<std::string> dataFailures;  // lines already written
};

ConsoleState& State() {
    static ConsoleState* state = new ConsoleState();  // never destroyed: logging may happen during exit
    // A case that turned local logging off (and the console with it) must not silence the next.
    [[maybe_unused]] static const bool reset =
        TestResets::Add("engine::Console", [] { Console::SetEnabled(true); });
    return *state;
}

// backtrace_symbols scans the whole dynamic symbol table for every frame, and every log line
// asks for its trace: each return address is named once per process.
struct FrameNames {
    std::mutex mutex;
    std::unordered_map<void*, std::pair<std::string, std::string>> byAddress;  // line, name
};

FrameNames& Names() {
    static auto* names = new FrameNames();  // never destroyed: logging may happen during exit
    return *names;
}

std::pair<std::string, std::string> NameFrame(const char* symbol) {
    std::string line = symbol;
    std::string name;
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        name = Demangle(line.substr(open + 1, plus - open - 1).c_str());
    }
    return {std::move(line), std::move(name)};
}

// One line per frame from backtrace(), skipping this function and `skipFrames` callers;
// script-only keeps named frames of our own code.
// Kept out of line so the frames it skips are the same in every build type.
__attribute__((noipa)) std::string DefaultStackTrace(bool scriptOnly, int skipFrames) {
    void* frames[64];
    int count = backtrace(frames, 64);
    std::vector<std::pair<std::string, std::string>> named(static_cast<std::size_t>(std::max(count, 0)));
    {
        auto& names = Names();
        std::lock_guard lock(names.mutex);
        std::vector<void*> missing;
        for (int i = 1 + skipFrames; i < count; ++i) {
            if (!names.byAddress.count(frames[i])) missing.push_back(frames[i]);
        }
        if (!missing.empty()) {
            char** symbols = backtrace_symbols(missing.data(), static_cast<int>(missing.size()));
            if (symbols == nullptr) return {};
            for (std::size_t i = 0; i < missing.size(); ++i)
                names.byAddress[missing[i]] = NameFrame(symbols[i]);
            std::free(symbols);
        }
        for (int i = 1 + skipFrames; i < count; ++i)
            named[static_cast<std::size_t>(i)] = names.byAddress[frames[i]];
    }
    std::string out;
    for (int i = 1 + skipFrames; i < count; ++i) {
        const auto& [line, name] = named[static_cast<std::size_t>(i)];
        if (scriptOnly) {
            if (name.empty()) continue;
            if (name.rfind("engine::Console::", 0) == 0) continue;
            if (name.rfind("std::", 0) == 0 || name.rfind("__libc", 0) == 0 || name == "_start") continue;
        }
        out += name.empty() ? line : name;
        out += '\n';
    }
    return out;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Console::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Console::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Console::LogError(std::string_view message) {
    Write(LogType::Error, message);
}
void Console::LogAssertion(std::string_view message) {
    Write(LogType::Assert, message);
}
void Console::LogException(std::string_view message) {
    Write(LogType::Exception, message);
}

namespace {

void Emit(LogType type, std::string_view message, bool withTrace);

}  // namespace

__attribute__((noipa)) void Console::Write(LogType type, std::string_view message) {
    Emit(type, message, true);
    asm volatile("" ::: "memory");  // not a tail call: the trace skips this frame
}

void Console::LogDataFailure(std::string_view message) {
    auto& s = State();
    {
        // A damaged file read again says nothing new; the bound keeps a flood of distinct lines cheap.
        constexpr std::size_t kRemembered = 4096;
        std::lock_guard lock(s.mutex);
        if (s.dataFailures.count(std::string(message)) != 0) return;
        if (s.dataFailures.size() >= kRemembered) s.dataFailures.clear();
        s.dataFailures.emplace(message);
    }
    if (s.enabled.load()) {
        Emit(LogType::Error, message, false);
        return;
    }
    if (s.echo.load())
        std::fprintf(stderr, "%s: %.*s\n", LogTypeName(LogType::Error), static_cast<int>(message.size()),
                     message.data());
}

namespace {

// Kept out of line so the frames a trace skips (this one and Write) are the same in every build type.
__attribute__((noipa)) void Emit(LogType type, std::string_view message, bool withTrace) {
    auto& s = State();
    if (!s.enabled.load()) return;
    StackTraceMode mode;
    Console::StackTraceProvider provider;
    std::vector<std::pair<EventToken, Console::Listener>> listeners;
    {
        std::lock_guard lock(s.mutex);
        mode = withTrace ? s.modes[static_cast<int>(type)] : StackTraceMode::None;
        provider = s.provider;
        listeners = s.listeners;
    }
    std::string trace;
    if (mode != StackTraceMode::None) {
        bool scriptOnly = mode == StackTraceMode::ScriptOnly;
        try {
            trace = provider ? provider(scriptOnly, 2) : DefaultStackTrace(scriptOnly, 2);
        } catch (...) {
            trace.clear();
        }
    }
    std::string text(message);
    if (s.echo.load()) {
        std::string line = text;
        if (type != LogType::Log) line = std::string(LogTypeName(type)) + ": " + line;
        if (!trace.empty() && type != LogType::Log && type != LogType::Warning) line += "\n" + trace;
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    for (auto& entry : listeners) {
        // A listener's failure must not take the logging thread down.
        try {
            entry.second(text, trace, type);
        } catch (...) {
        }
    }
}

}  // namespace

void Console::ForgetDataFailures() {
    std::lock_guard lock(State().mutex);
    State().dataFailures.clear();
}

void Console::SetStackTraceMode(LogType type, StackTraceMode mode) {
    std::lock_guard lock(State().mutex);
    State().modes[static_cast<int>(type)] = mode;
}

StackTraceMode Console::GetStackTraceMode(LogType type) {
    std::lock_guard lock(State().mutex);
    return State().modes[static_cast<int>(type)];
}

void Console::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
bool Console::IsEnabled() {
    return State().enabled.load();
}
void Console::SetEchoToStderr(bool echo) {
    State().echo = echo;
}

EventToken Console::AddListener(Listener listener) {
    std::lock_guard lock(State().mutex);
    EventToken token = ++State().lastToken;
    State().listeners.push_back({token, std::move(listener)});
    return token;
}

void Console::RemoveListener(EventToken token) {
    std::lock_guard lock(State().mutex);
    auto& list = State().listeners;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == token) {
            list.erase(it);
            return;
        }
    }
}

__attribute__((noipa)) std::string Console::StackTrace(bool scriptOnly, int skipFrames) {
    StackTraceProvider provider;
    {
        std::lock_guard lock(State().mutex);
        provider = State().provider;
    }
    std::string trace =
        provider ? provider(scriptOnly, skipFrames + 1) : DefaultStackTrace(scriptOnly, skipFrames + 1);
    asm volatile("" ::: "memory");  // not a tail call: this frame is one of those skipped
    return trace;
}

void Console::SetStackTraceProvider(StackTraceProvider provider) {
    std::lock_guard lock(State().mutex);
    State().provider = std::move(provider);
}

void Console::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.modes.fill(StackTraceMode::ScriptOnly);
    s.provider = nullptr;
    s.enabled = true;
    s.dataFailures.clear();
}

}  // namespace engine
