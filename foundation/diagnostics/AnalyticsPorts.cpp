/*
 * Holds the process-wide critical-log sender and the crash reporter's subscriptions to both
 * loggers. The sender sits in an atomic shared pointer, so it can be replaced while other threads
 * send through it. The subscriptions are three listener tokens behind one mutex, and the old ones
 * are removed before new ones are added.
 */
#include "foundation/diagnostics/AnalyticsPorts.h"

#include <atomic>
#include <mutex>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {
namespace {

std::atomic<std::shared_ptr<ICriticalLogSender>>& Sender() {
    static auto* sender = new std::atomic<std::shared_ptr<ICriticalLogSender>>();
    return *sender;
}

struct Subscription {
    std::mutex mutex;  // subscribing is rare; the raise path never takes it
    ListenerToken debuggerToken = 0;
    ListenerToken loggerToken = 0;
    ListenerToken exceptionToken = 0;
};

Subscription& Hook() {
    static auto* hook = new Subscription();
    return *hook;
}

void UnsubscribeLocked(Subscription& s) {
    if (s.debuggerToken != 0) Debugger::OnSendAllowedLog().Remove(s.debuggerToken);
    if (s.loggerToken != 0) TivraLogger::OnSendAllowedLog().Remove(s.loggerToken);
    if (s.exceptionToken != 0) TivraLogger::OnSendAllowedLogWithException().Remove(s.exceptionToken);
    // Zero stands for "not subscribed", which AtomicEvent never hands out for a real handler, so a
    // repeated call removes nothing.
    s.debuggerToken = s.loggerToken = s.exceptionToken = 0;
}

}  // namespace

void CriticalLogSender::Install(std::shared_ptr<ICriticalLogSender> sender) {
    Sender().store(std::move(sender));
}

std::int32_t CriticalLogSender::SendCriticalLog(const std::vector<LogValue>& values) {
    // The local copy keeps the sender alive until the call returns, even if Install replaces it
    // meanwhile.
    auto sender = Sender().load();
    if (!sender) return TivraConstants::Success;
    return sender->SendCriticalLog(values);
}

void CrashReporterHook::InitCrashlytics(std::shared_ptr<ICrashReporter> reporter) {
    auto& s = Hook();
    std::lock_guard lock(s.mutex);
    UnsubscribeLocked(s);
    if (!reporter) return;
    // Each handler shares ownership of the reporter. A Debugger raise already walking its snapshot
    // may still call a reporter that has just been unsubscribed.
    s.debuggerToken = Debugger::OnSendAllowedLog().Add(
        [reporter](LogLevel level, const std::string& text) { reporter->OnAllowedLog(level, text); });
    s.loggerToken = TivraLogger::OnSendAllowedLog().Add(
        [reporter](LogLevel level, const std::string& text) { reporter->OnAllowedLog(level, text); });
    s.exceptionToken = TivraLogger::OnSendAllowedLogWithException().Add(
        [reporter](LogLevel level, const std::string& text, const std::exception& failure) {
            reporter->OnAllowedLogWithException(level, text, failure);
        });
}

void CrashReporterHook::Unsubscribe() {
    auto& s = Hook();
    std::lock_guard lock(s.mutex);
    UnsubscribeLocked(s);
}

}  // namespace TivraModule
