#pragma once
// A pooled scope tracker that warns the registered listeners when its scope ran longer than
// one of its thresholds (by default 2500 and 1250 ms): for catching main-thread stalls long
// enough to risk an application-not-responding report. Take one with Get, end it with
// Dispose (or hold it in an ANRScope); each ended scope warns at most once, with the largest
// threshold it exceeded, and writes its debug text at Verbose level.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/collections/SimplePool.h"
#include "foundation/time/TimeTracker.h"

namespace TivraModule::Utility {

class IWarnEvent {
  public:
    virtual ~IWarnEvent() = default;
    virtual void OnWarn(const std::string& name, std::int32_t milliSecond) = 0;
};

class ANRLoggingTimeTracker : public TimeTracker,
                              public IPoolable,
                              public std::enable_shared_from_this<ANRLoggingTimeTracker> {
  public:
    static constexpr std::int32_t FirstWarnMilliSeconds = 2500;
    static constexpr std::int32_t SecondWarnMilliSeconds = 1250;

    // For the pool: named "Temp", no thresholds.
    ANRLoggingTimeTracker();

    // A prepared tracker from the pool ("Start" entry, stopwatch from 0) with the given
    // thresholds, or the two defaults when none are given; none after a caught failure.
    static std::shared_ptr<ANRLoggingTimeTracker> Get(
        std::string name, const std::vector<std::int32_t>& checkMilliseconds = {});
    // (A template only so the pool type is named once this class is complete.)
    template <typename Self = ANRLoggingTimeTracker>
    static SimplePool<Self>& Pool();
    // Shared by every ANR tracker; callers add and remove themselves.
    static std::vector<std::shared_ptr<IWarnEvent>>& listeners();
    static void AddListener(std::shared_ptr<IWarnEvent> listener);
    static void RemoveListener(const std::shared_ptr<IWarnEvent>& listener);

    void AddCheckMillisecond(std::int32_t milliseconds) { CheckMilliseconds.push_back(milliseconds); }

    // Back to the pool (which warns, logs and empties it), then the base Dispose.
    void Dispose() override;
    void OnPrepared() override;
    void OnAbandoned() override;
    // The base text with three or more entries, else "TimeTracker_{Name} : Total {ms}ms".
    std::string ExportDebugLog() override;

    std::vector<std::int32_t> CheckMilliseconds;

  private:
    void TrySendLog();
};

template <typename Self>
SimplePool<Self>& ANRLoggingTimeTracker::Pool() {
    static SimplePool<Self> pool;
    return pool;
}

// Disposes its tracker when the scope ends.
class ANRScope {
  public:
    explicit ANRScope(std::string name, const std::vector<std::int32_t>& checkMilliseconds = {})
        : tracker_(ANRLoggingTimeTracker::Get(std::move(name), checkMilliseconds)) {}
    ~ANRScope() {
        if (tracker_) tracker_->Dispose();
    }
    ANRScope(const ANRScope&) = delete;
    ANRScope& operator=(const ANRScope&) = delete;
    ANRLoggingTimeTracker* operator->() const { return tracker_.get(); }
    const std::shared_ptr<ANRLoggingTimeTracker>& Tracker() const { return tracker_; }

  private:
    std::shared_ptr<ANRLoggingTimeTracker> tracker_;
};

}  // namespace TivraModule::Utility
