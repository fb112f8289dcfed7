/*
 * Runs countdowns whose start and end dates live in the data source under the timer type's integer
 * key. Setting a new end tells the TimerAdded listeners at once and then saves the dates; running
 * and end events come from Tick, which the loop started by Initialize repeats. Listener changes
 * wait in two queues that Tick drains, removals before the callbacks and additions after them.
 * Initialize must come before timers are read or written, while listeners can be queued without
 * it.
 */
#include "platform/time/TimerManager.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/time/ServerTime.h"

namespace TivraModule::TimeUtility {

// The constructor is private and std::make_shared cannot reach it, so this friend calls new
// itself.
struct TimerManagerAccess {
    static std::shared_ptr<TimerManager> Make() { return std::shared_ptr<TimerManager>(new TimerManager()); }
};

namespace {

std::shared_ptr<TimerManager>& Held() {
    // A function-local static registers the reset once, on the first use of the holder.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TimeUtility::TimerManager", &TimerManager::ResetForTests);
    static std::shared_ptr<TimerManager> held;
    return held;
}

DateTime Now() {
    return ServerTime::Instance().GetServerTime(false);
}

std::string TimeText(const DateTime& time) {
    return time.ToString("MM/dd/yyyy HH:mm:ss");
}

// An exception_ptr cannot be inspected directly, so it is rethrown here to reach what().
std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

TimerManager& TimerManager::Instance() {
    auto& held = Held();
    if (!held) {
        held = TimerManagerAccess::Make();
    }
    return *held;
}

void TimerManager::ResetForTests() {
    // The holder is emptied before the cancel, so an Instance() call from then on builds a new
    // manager instead of returning the one being stopped.
    std::shared_ptr<TimerManager> old = std::move(Held());
    Held().reset();
    // The loop holds its manager; cancelling its wait lets it end on its own.
    if (old) old->loop_.Cancel();
}

void TimerManager::Initialize(std::shared_ptr<ITimerDataSource> dataSource) {
    // A second loop would raise every running and end event twice.
    if (dataSource_) return;
    // Tested after the repeat check, so a null source throws only while no source is set.
    if (!dataSource) throw ArgumentNullException("dataSource");
    dataSource_ = std::move(dataSource);
    // dataSource_ must be set by now, because the first tick already reads through Source().
    engine::Forget(TickLoop(shared_from_this(), loop_.Token()));
}

ITimerDataSource& TimerManager::Source() const {
    if (!dataSource_) throw InvalidOperationException("TimerManager.Initialize must come first");
    return *dataSource_;
}

// Keys are counted across all timer types, starting at 1, so 0 is never handed out.
std::int32_t TimerManager::AddListener(const TimerType& type, TimerEventType eventType,
                                       TimerListener::Callback callback) {
    // Keys only grow; wrapping would hand out a key still in use.
    if (listenerKey_ == INT32_MAX) throw OverflowException();
    ++listenerKey_;
    TimerListener listener;
    listener.key = listenerKey_;
    listener.eventType = eventType;
    listener.callback = std::move(callback);
    willAddListeners_.emplace_back(type.Key(), std::move(listener));
    return listenerKey_;
}

// Type and key must both match; a pair that fits no listener is dropped by the next tick without
// an error.
void TimerManager::RemoveListener(const TimerType& type, std::int32_t key) {
    willRemoveListeners_.emplace_back(type.Key(), key);
}

bool TimerManager::IsRunning(const TimerType& type) {
    DateTime start;
    DateTime end;
    if (!Source().GetTimer(type.Key(), start, end)) return false;
    DateTime now = Now();
    // Both bounds count, as in Tick: at the exact end instant the timer still runs, and TimerEnd
    // waits for a later time.
    if (start <= now && now <= end) return true;
    Source().ClearTimer(type.Key());
    return false;
}

void TimerManager::AddTimer(const TimerType& type, std::int32_t min) {
    // Widened before multiplying, so even INT32_MAX minutes fit.
    AddTimerSecond(type, static_cast<std::int64_t>(min) * 60);
}

void TimerManager::AddTimerSecond(const TimerType& type, std::int64_t seconds) {
    DateTime now = Now();
    DateTime start;
    DateTime end;
    if (Source().GetTimer(type.Key(), start, end)) {
        if (end < now || now < start) {
            start = now;
            end = now;
        }
    } else {
        start = now;
        end = now;
    }
    // A timer from 10:00 to 10:10 given 300 seconds at 10:04 becomes 10:00 to 10:15; given them at
    // 10:20, it becomes 10:20 to 10:25.
    DateTime newEnd = end.AddSeconds(static_cast<double>(seconds));
    // A listener's failure is held until the save is done, so it cannot cost the timer its new
    // end.
    std::exception_ptr failure;
    try {
        NotifyAdded(type.Key(), start, newEnd);
    } catch (...) {
        failure = std::current_exception();
    }
    Source().SaveTimer(type.Key(), start, newEnd);
    if (failure) std::rethrow_exception(failure);
}

void TimerManager::AddTimer(const TimerType& type, const DateTime& endTime) {
    DateTime now = Now();
    DateTime start;
    DateTime end;
    // The stored start is kept even when that timer is over, unlike in AddTimerSecond: 10:00 to
    // 10:10, set at 11:00 to end at 11:30, becomes 10:00 to 11:30.
    if (Source().GetTimer(type.Key(), start, end)) {
        // Leaves before NotifyAdded, so TimerEnd listeners that have already reported this end
        // stay silent.
        if (end == endTime) return;
        if (endTime < end) {
            engine::Console::LogWarning(fmt::format("AddTimer {} savedTime({}) is longer than passedTime({})",
                                                    type.ToString(), TimeText(end), TimeText(endTime)));
        }
    } else {
        start = now;
    }
    std::exception_ptr failure;
    try {
        NotifyAdded(type.Key(), start, endTime);
    } catch (...) {
        failure = std::current_exception();
    }
    Source().SaveTimer(type.Key(), start, endTime);
    if (failure) std::rethrow_exception(failure);
}

void TimerManager::RemoveTimer(const TimerType& type) {
    Source().ClearTimer(type.Key());
}

DateTime TimerManager::GetEndTime(const TimerType& type) {
    DateTime start;
    DateTime end;
    Source().GetTimer(type.Key(), start, end);
    return end;
}

// Reaches active listeners only; one still waiting in willAddListeners_ is not told.
void TimerManager::NotifyAdded(std::int32_t key, const DateTime& start, const DateTime& end) {
    auto found = listenersDict_.find(key);
    if (found == listenersDict_.end()) return;
    std::exception_ptr first;
    for (auto& listener : found->second) {
        if (listener.eventType == TimerEventType::TimerAdded) {
            try {
                if (listener.callback) listener.callback(start, end);
            } catch (...) {
                // Going on after a failure lets the remaining listeners be called or re-armed;
                // only the first failure is kept.
                if (!first) first = std::current_exception();
            }
        } else if (listener.eventType == TimerEventType::TimerEnd) {
            // The new end has not been reported yet, so the listener may fire once more.
            listener.isEventInvoked = false;
        }
    }
    if (first) std::rethrow_exception(first);
}

void TimerManager::InvokeLogged(const TimerListener& listener, const DateTime& start, const DateTime& end) {
    // Calling an empty std::function would throw, and the log would then fill up on every tick.
    if (!listener.callback) return;
    try {
        listener.callback(start, end);
    } catch (...) {
        TivraLogger::LogError("TimerManager callback failed >> " + FailureText(std::current_exception()));
    }
}

void TimerManager::Tick() {
    for (const auto& [typeKey, key] : willRemoveListeners_) {
        auto found = listenersDict_.find(typeKey);
        if (found != listenersDict_.end())
            std::erase_if(found->second, [key = key](const TimerListener& l) { return l.key == key; });
        // A listener added and removed between two ticks is still only queued; without this pass
        // the end of this tick would activate it after its removal was forgotten.
        std::erase_if(willAddListeners_, [typeKey = typeKey, key = key](const auto& queued) {
            return queued.first == typeKey && queued.second.key == key;
        });
    }
    // Emptied before the callbacks run, so removals they ask for are kept for the next tick.
    willRemoveListeners_.clear();

    // Read once, so one tick judges all its timers against the same time.
    DateTime now = Now();
    // Callbacks only queue changes to these lists, so iterating them here is safe.
    for (auto& [key, listeners] : listenersDict_) {
        DateTime start;
        DateTime end;
        if (!Source().GetTimer(key, start, end)) continue;
        for (auto& listener : listeners) {
            if (listener.eventType == TimerEventType::TimerRunning) {
                if (start <= now && now <= end) InvokeLogged(listener, start, end);
            } else if (listener.eventType == TimerEventType::TimerEnd) {
                if (!listener.isEventInvoked && end < now) {
                    // Set before the call: a callback that sets a new end clears the flag through
                    // NotifyAdded, and setting it afterwards would suppress that next end.
                    listener.isEventInvoked = true;
                    InvokeLogged(listener, start, end);
                }
            }
        }
    }

    // Activated last, so a listener queued by a callback above joins now and is first called in
    // the next tick.
    std::vector<std::pair<std::int32_t, TimerListener>> adding = std::move(willAddListeners_);
    willAddListeners_.clear();
    for (auto& [typeKey, listener] : adding) listenersDict_[typeKey].push_back(std::move(listener));
}

// Static, with the owner passed by value: the coroutine frame keeps its own shared_ptr across each
// wait, where a member coroutine would hold only a raw this.
engine::Task<void> TimerManager::TickLoop(std::shared_ptr<TimerManager> self,
                                          engine::CancellationToken token) {
    for (;;) {
        if (token.IsCancellationRequested()) co_return;
        try {
            self->Tick();
        } catch (...) {
            // A failing data source costs one tick, not the loop.
            TivraLogger::LogError("TimerManager tick failed >> " + FailureText(std::current_exception()));
        }
        bool canceled = false;
        try {
            engine::Task<void> wait = engine::Delay(TickSeconds, token);
            // Cancellation arrives here as OperationCanceled and ends the loop without a log line.
            co_await wait;
        } catch (const engine::OperationCanceled&) {
            canceled = true;
        }
        if (canceled) co_return;
    }
}

}  // namespace TivraModule::TimeUtility
