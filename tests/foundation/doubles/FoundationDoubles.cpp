/*
 * Keeps what the loggers send out so a test can check it, and wires the doubles into the loggers'
 * static ports. Each recorder appends under its own mutex and hands out copies, so reading is
 * possible while another thread logs. InstallDoubles makes fresh doubles and gives the same
 * objects to the ports and to the sandbox's public fields. ResetAll detaches the ports at both
 * ends of a sandbox's life.
 */
#include "tests/foundation/doubles/FoundationDoubles.h"

#include "engine/core/Console.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"

namespace foundation_doubles {

void RecordingCrashReporter::OnAllowedLog(TivraModule::LogLevel level, const std::string& text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, text, std::nullopt});
}

void RecordingCrashReporter::OnAllowedLogWithException(TivraModule::LogLevel level, const std::string& text,
                                                       const std::exception& failure) {
    std::lock_guard lock(mutex_);
    // The message is copied because the exception is only borrowed for this call. A line logged
    // without one holds nullopt, which stays distinct from an empty what().
    lines_.push_back({level, text, std::string(failure.what())});
}

std::vector<ForwardedLine> RecordingCrashReporter::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> RecordingCrashReporter::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.text);
    return out;
}

std::vector<std::string> RecordingCrashReporter::Texts(TivraModule::LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

void RecordingCrashReporter::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

std::int32_t RecordingCriticalLogSender::SendCriticalLog(const std::vector<TivraModule::LogValue>& values) {
    std::vector<std::optional<std::string>> texts;
    for (auto& v : values) texts.push_back(v.Text());
    // The texts are gathered before locking, so the mutex covers only the append.
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(texts));
    // The result is the same for each call, whatever the values were.
    return 999999999;
}

std::vector<std::vector<std::optional<std::string>>> RecordingCriticalLogSender::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

LoggerSandbox::LoggerSandbox() {
    ResetAll();
}

LoggerSandbox::~LoggerSandbox() {
    ResetAll();
}

void LoggerSandbox::ResetAll() {
    TivraModule::CrashReporterHook::Unsubscribe();
    TivraModule::CriticalLogSender::Install(nullptr);
    TivraModule::PlatformServices::Install(nullptr);
    TivraModule::TivraLogger::ResetForTests();
    TivraModule::Debugger::ResetForTests();
    TivraModule::TivraTime::ResetForTests();
    engine::Console::Reset();
}

void LoggerSandbox::InstallDoubles(bool blocked) {
    // Both loggers share one gate, so Asked() adds up the questions of both and SetBlocked
    // switches both at once.
    gate = std::make_shared<ScriptedGate>(blocked);
    reporter = std::make_shared<RecordingCrashReporter>();
    sender = std::make_shared<RecordingCriticalLogSender>();
    TivraModule::TivraLogger::SetDebuggerInitializer(gate);
    TivraModule::Debugger::SetDebuggerInitializer(gate);
    TivraModule::CrashReporterHook::InitCrashlytics(reporter);
    TivraModule::CriticalLogSender::Install(sender);
}

void LoggerSandbox::RecordMainThread() {
    TivraModule::TivraLogger::OnRuntimeMethodLoad();
    TivraModule::Debugger::OnRuntimeMethodLoad();
}

}  // namespace foundation_doubles
