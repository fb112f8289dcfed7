/*
 * Times a named piece of work and, when the use ends, warns listeners about the highest limit it
 * exceeded and writes a verbose log. Trackers come from a pool: Get names one and sets its limits,
 * OnPrepared restarts its stopwatch, Dispose gives it back, and OnAbandoned reports and then
 * empties it for the next use. The listener list is shared by all trackers.
 */
#include "foundation/time/ANRLoggingTimeTracker.h"

#include <fmt/core.h>

#include <algorithm>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Utility {

ANRLoggingTimeTracker::ANRLoggingTimeTracker() : TimeTracker("Temp", 15) {}

std::vector<std::shared_ptr<IWarnEvent>>& ANRLoggingTimeTracker::listeners() {
    static std::vector<std::shared_ptr<IWarnEvent>> list;
    return list;
}

void ANRLoggingTimeTracker::AddListener(std::shared_ptr<IWarnEvent> listener) {
    // Null is ignored; a listener added twice is told twice, and RemoveListener drops both
    // entries.
    if (listener) listeners().push_back(std::move(listener));
}

void ANRLoggingTimeTracker::RemoveListener(const std::shared_ptr<IWarnEvent>& listener) {
    auto& list = listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

std::shared_ptr<ANRLoggingTimeTracker> ANRLoggingTimeTracker::Get(
    std::string name, const std::vector<std::int32_t>& checkMilliseconds) {
    return TIVRA_GUARD_ZERO(Utility)->std::shared_ptr<ANRLoggingTimeTracker> {
        auto tracker = Pool().Get();
        if (!tracker) return tracker;
        tracker->SetName(std::move(name));
        // Limits passed by the caller replace the two defaults rather than adding to them.
        if (!checkMilliseconds.empty()) {
            for (std::int32_t threshold : checkMilliseconds) tracker->AddCheckMillisecond(threshold);
        } else {
            tracker->AddCheckMillisecond(FirstWarnMilliSeconds);
            tracker->AddCheckMillisecond(SecondWarnMilliSeconds);
        }
        return tracker;
    };
}

void ANRLoggingTimeTracker::OnPrepared() {
    TIVRA_GUARD_ZERO(Utility) {
        const auto& traces = GetTimeTraces();
        // An existing Start entry is kept, so preparing twice does not add another.
        const bool hasStart = std::any_of(traces.begin(), traces.end(),
                                          [](const TimeTrace& trace) { return trace.message == "Start"; });
        if (!hasStart) TimeTraces().push_back(TimeTrace{0, 0, "Start"});
        GetStopwatch().Restart();
    };
}

void ANRLoggingTimeTracker::Dispose() {
    TIVRA_GUARD_ZERO(Utility) {
        Pool().Abandon(shared_from_this());
        TimeTracker::Dispose();
    };
}

void ANRLoggingTimeTracker::OnAbandoned() {
    TIVRA_GUARD_ZERO(Utility) {
        // Must come first, since the report reads the limits that are cleared below.
        TrySendLog();
        TimeTraces().clear();
        CheckMilliseconds.clear();
    };
}

void ANRLoggingTimeTracker::TrySendLog() {
    TIVRA_GUARD_ZERO(Utility) {
        CheckPoint(Name() + " :: End Process");
        std::vector<std::int32_t> thresholds = CheckMilliseconds;
        // Highest first, so only the largest limit passed is reported: with limits 100 and 500 and
        // 300 ms elapsed, 500 is skipped and 100 goes to the listeners. A time equal to a limit
        // does not exceed it.
        std::sort(thresholds.begin(), thresholds.end(), std::greater<>());
        const std::int64_t elapsed = TotalElapsedTime();
        for (std::int32_t threshold : thresholds) {
            if (elapsed <= threshold) continue;
            // A copy: a listener may remove itself while being told.
            const std::vector<std::shared_ptr<IWarnEvent>> receivers = listeners();
            for (const auto& listener : receivers)
                if (listener) listener->OnWarn(Name(), threshold);
            break;
        }
        Debugger::Verbose(ExportDebugLog());
    };
}

std::string ANRLoggingTimeTracker::ExportDebugLog() {
    return TIVRA_GUARD_ZERO(Utility) {
        // From a Count of 3 up the base class writes the log; below that, one line with the name
        // and total is enough.
        if (Count() >= 3) return BaseExportDebugLog();
        return fmt::format("TimeTracker_{} : Total {}ms", Name(), TotalElapsedTime());
    };
}

}  // namespace TivraModule::Utility
