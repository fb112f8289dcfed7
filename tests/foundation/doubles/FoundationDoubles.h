#pragma once
// Scriptable and recording stand-ins for what the loggers call out to: the platform's
// start-up gate, the analytics crash reporter and critical-log sender.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/diagnostics/AnalyticsPorts.h"
#include "foundation/diagnostics/DebuggerPorts.h"

namespace foundation_doubles {

class ScriptedGate : public TivraModule::IDebuggerInitializer {
  public:
    explicit ScriptedGate(bool blocked = false) : blocked_(blocked) {}
    bool IsDebuggerBlocked() override {
        ++asked_;
        return blocked_.load();
    }
    void SetBlocked(bool blocked) { blocked_ = blocked; }
    int Asked() const { return asked_.load(); }

  private:
    std::atomic<bool> blocked_;
    std::atomic<int> asked_{0};
};

struct ForwardedLine {
    TivraModule::LogLevel level;
    std::string text;
    std::optional<std::string> failure;  // the failure's what(), when one came along
};

class RecordingCrashReporter : public TivraModule::ICrashReporter {
  public:
    void OnAllowedLog(TivraModule::LogLevel level, const std::string& text) override;
    void OnAllowedLogWithException(TivraModule::LogLevel level, const std::string& text,
                                   const std::exception& failure) override;
    std::vector<ForwardedLine> Lines() const;
    std::vector<std::string> Texts() const;
    // The texts of the lines at one level, in order.
    std::vector<std::string> Texts(TivraModule::LogLevel level) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<ForwardedLine> lines_;
};

class RecordingCriticalLogSender : public TivraModule::ICriticalLogSender {
  public:
    std::int32_t SendCriticalLog(const std::vector<TivraModule::LogValue>& values) override;
    // The values' texts of each call (absent for null values).
    std::vector<std::vector<std::optional<std::string>>> Calls() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::optional<std::string>>> calls_;
};

// Puts both loggers, the console, the pausable clock and the analytics ports back to their
// start state, and again when it goes out of scope.
class LoggerSandbox {
  public:
    LoggerSandbox();
    ~LoggerSandbox();
    LoggerSandbox(const LoggerSandbox&) = delete;
    LoggerSandbox& operator=(const LoggerSandbox&) = delete;

    // Installs a gate in both loggers, a recording crash reporter and a recording sender.
    void InstallDoubles(bool blocked = false);
    // Records the calling thread as the main thread of both loggers.
    void RecordMainThread();

    std::shared_ptr<ScriptedGate> gate;
    std::shared_ptr<RecordingCrashReporter> reporter;
    std::shared_ptr<RecordingCriticalLogSender> sender;

  private:
    static void ResetAll();
};

}  // namespace foundation_doubles
