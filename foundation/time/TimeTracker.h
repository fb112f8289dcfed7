#pragma once
// Millisecond check-point timers for measuring the steps of an operation and reporting
// them as debug text: the plain tracker, a registry of trackers by key, a scope tracker
// that logs when its scope ends, and a tracker that records only in debug mode.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/time/Stopwatch.h"

namespace TivraModule::Utility {

class TimeTracker {
  public:
    struct TimeTrace {
        std::int64_t totalTime = 0;    // stopwatch milliseconds when taken
        std::int64_t elapsedTime = 0;  // since the previous check point
        std::string message;
    };

    // The list starts with the entry "Start" {0, 0}; the stopwatch starts now.
    explicit TimeTracker(std::string name, int capacity = 15);
    virtual ~TimeTracker() = default;
    TimeTracker(const TimeTracker&) = delete;
    TimeTracker& operator=(const TimeTracker&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Entries, "Start" included.
    int Count() const { return static_cast<int>(timeTraces_.size()); }
    std::int64_t TotalElapsedTime() const { return stopwatch_.ElapsedMilliseconds(); }
    std::int64_t LastElapsedTime() const { return timeTraces_.empty() ? 0 : timeTraces_.back().elapsedTime; }
    Stopwatch& GetStopwatch() { return stopwatch_; }
    std::vector<TimeTrace>& TimeTraces() { return timeTraces_; }
    const std::vector<TimeTrace>& GetTimeTraces() const { return timeTraces_; }

    virtual std::int32_t CheckPoint(std::string_view msg);
    // "TimeTracker_{Name}", the elapsed times ten to a line, an empty line, "[Detailed]" and
    // one "[i] message: nms" line per check point; every line ends with "\n".
    virtual std::string ExportDebugLog();
    // The elapsed times of the check points after "Start", 15 to an array, read at the
    // moment of the call; the last array holds the rest (one empty array when there are no
    // check points).
    std::vector<std::vector<std::int64_t>> ExportTundelLog() const;
    std::int32_t Stop();
    // Stopwatch from zero, running; the check points stay.
    std::int32_t Restart();
    // Removes every check point; the stopwatch is not touched.
    virtual void Dispose();

  protected:
    std::string BaseExportDebugLog() const;
    void AppendCheckPoint(std::string_view msg);

  private:
    std::string name_;
    Stopwatch stopwatch_;
    std::vector<TimeTrace> timeTraces_;
};

// Trackers by key, for measurements that start in one place and end in another.
class TimeTrackerHolder {
  public:
    TimeTrackerHolder() = default;

    // A new tracker named `name` (or the key), replacing any tracker under the key.
    std::shared_ptr<TimeTracker> StartTimeCheck(const std::string& key,
                                                const std::optional<std::string>& name = std::nullopt);
    // These answer none, and log nothing, for a key without a tracker.
    std::shared_ptr<TimeTracker> CheckTime(const std::string& key, std::string_view endTaskName);
    std::shared_ptr<TimeTracker> GetTimeTracker(const std::string& key);
    std::shared_ptr<TimeTracker> Stop(const std::string& key);
    std::shared_ptr<TimeTracker> Restart(const std::string& key);
    // Stops and removes the tracker and writes its debug text with Debugger.Verbose.
    std::shared_ptr<TimeTracker> EndTimeTracking(const std::string& key);
    // Disposes every tracker, then forgets them.
    std::int32_t Clear();

    const std::map<std::string, std::shared_ptr<TimeTracker>>& TimeTrackers() const { return timeTrackers_; }

  private:
    std::map<std::string, std::shared_ptr<TimeTracker>> timeTrackers_;
};

// A tracker for one scope: its end (Dispose, or destruction if nobody disposed it) adds
// the check point "{Name} :: End Process" and writes the debug text (coloured console
// with developer cheats on, else Debugger.Verbose).
class AutoTimeTracker : public TimeTracker {
  public:
    explicit AutoTimeTracker(std::string name);
    ~AutoTimeTracker() override;
    void Dispose() override;

  private:
    bool disposed_ = false;
};

// Records only in debug mode (by default when developer cheats are on); otherwise it stays
// silent and exports nothing. Its end writes the debug text to the coloured console.
class DebugTimeTracker : public TimeTracker {
  public:
    explicit DebugTimeTracker(std::string name);
    DebugTimeTracker(std::string name, bool isDebug);
    ~DebugTimeTracker() override;

    bool IsDebugMode() const { return isDebugMode_; }
    std::int32_t CheckPoint(std::string_view msg) override;
    std::string ExportDebugLog() override;
    void Dispose() override;

  private:
    bool isDebugMode_;
    bool disposed_ = false;
};

}  // namespace TivraModule::Utility
