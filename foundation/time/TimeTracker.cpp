/*
 * Measures the steps of an operation as a list of check points read from one stopwatch, then turns
 * that list into debug text or arrays of numbers. Entry 0 is the "Start" entry made by the
 * constructor, and the exports begin at index 1 to leave it out. The holder shares trackers by
 * key, so one place can start a measurement and another can add to it or end it. The two scope
 * trackers report when disposed or destroyed, and they must export before the base Dispose empties
 * the list.
 */
#include "foundation/time/TimeTracker.h"

#include <fmt/core.h>

#include "foundation/diagnostics/ColoredDebug.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::Utility {

namespace {
constexpr std::size_t kTundelChunk = 15;
}  // namespace

TimeTracker::TimeTracker(std::string name, int capacity) : name_(std::move(name)) {
    // A negative capacity turned into an unsigned size would be enormous and make reserve throw,
    // so it counts as 0.
    timeTraces_.reserve(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
    timeTraces_.push_back(TimeTrace{0, 0, "Start"});
    stopwatch_.Start();
}

// Stores the total and its difference from the previous total: check points at 120 ms and 200 ms
// give elapsed times of 120 and 80. When Dispose has emptied the list, the previous total counts
// as 0.
void TimeTracker::AppendCheckPoint(std::string_view msg) {
    const std::int64_t t = stopwatch_.ElapsedMilliseconds();
    const std::int64_t last = timeTraces_.empty() ? 0 : timeTraces_.back().totalTime;
    timeTraces_.push_back(TimeTrace{t, t - last, std::string(msg)});
}

std::int32_t TimeTracker::CheckPoint(std::string_view msg) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        AppendCheckPoint(msg);
        return TivraConstants::Success;
    };
}

std::string TimeTracker::BaseExportDebugLog() const {
    std::string text = "TimeTracker_" + name_ + "\n";
    // On an emptied list this wraps round to the largest size, but neither loop then makes a pass,
    // so the value goes unused.
    const std::size_t last = timeTraces_.size() - 1;
    for (std::size_t i = 1; i < timeTraces_.size(); ++i) {
        text += fmt::format(" {} ", timeTraces_[i].elapsedTime);
        // With 12 check points the line breaks follow the 10th and the 12th. Testing for the last
        // entry ends a partly filled line too.
        text += (i == last || i % 10 == 0) ? "\n" : "|";
    }
    text += "\n[Detailed]\n";
    for (std::size_t i = 1; i < timeTraces_.size(); ++i)
        text += fmt::format("[{}] {}: {}ms\n", i, timeTraces_[i].message, timeTraces_[i].elapsedTime);
    return text;
}

std::string TimeTracker::ExportDebugLog() {
    return TIVRA_GUARD_ZERO(Utility) {
        return BaseExportDebugLog();
    };
}

// Twenty check points give arrays of 15 and 5. Exactly 15 give a single array, because nothing is
// left over and the result is not empty.
std::vector<std::vector<std::int64_t>> TimeTracker::ExportTundelLog() const {
    std::vector<std::vector<std::int64_t>> arrays;
    std::vector<std::int64_t> current;
    for (std::size_t i = 1; i < timeTraces_.size(); ++i) {
        current.push_back(timeTraces_[i].elapsedTime);
        if (current.size() == kTundelChunk) {
            arrays.push_back(std::move(current));
            // A moved-from vector has unspecified contents, so it is cleared before being filled
            // again.
            current.clear();
        }
    }
    // The rest, or one empty array when there was nothing at all.
    if (!current.empty() || arrays.empty()) arrays.push_back(std::move(current));
    return arrays;
}

std::int32_t TimeTracker::Stop() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        stopwatch_.Stop();
        return TivraConstants::Success;
    };
}

std::int32_t TimeTracker::Restart() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        stopwatch_.Restart();
        return TivraConstants::Success;
    };
}

// Takes the "Start" entry away as well, so Count() becomes 0 and exports have no check points to
// show.
void TimeTracker::Dispose() {
    TIVRA_GUARD_ZERO(Utility) {
        timeTraces_.clear();
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::StartTimeCheck(const std::string& key,
                                                               const std::optional<std::string>& name) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto tracker = std::make_shared<TimeTracker>(name.value_or(key), 15);
        // A replaced tracker lives on for callers that still hold its shared_ptr, but the key no
        // longer leads to it.
        timeTrackers_.insert_or_assign(key, tracker);
        return tracker;
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::CheckTime(const std::string& key,
                                                          std::string_view endTaskName) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto tracker = GetTimeTracker(key);
        if (tracker) tracker->CheckPoint(endTaskName);
        return tracker;
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::GetTimeTracker(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto found = timeTrackers_.find(key);
        return found == timeTrackers_.end() ? std::shared_ptr<TimeTracker>() : found->second;
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::Stop(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto tracker = GetTimeTracker(key);
        if (tracker) tracker->Stop();
        return tracker;
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::Restart(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto tracker = GetTimeTracker(key);
        if (tracker) tracker->Restart();
        return tracker;
    };
}

std::shared_ptr<TimeTracker> TimeTrackerHolder::EndTimeTracking(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto tracker = GetTimeTracker(key);
        if (!tracker) return tracker;
        tracker->Stop();
        // The local shared_ptr keeps the tracker alive after the erase, so it can still be
        // exported and returned.
        timeTrackers_.erase(key);
        Debugger::Verbose(tracker->ExportDebugLog());
        return tracker;
    };
}

std::int32_t TimeTrackerHolder::Clear() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Callers may still hold these trackers, so emptying the map alone would leave their check
        // points in place.
        for (auto& [key, tracker] : timeTrackers_)
            if (tracker) tracker->Dispose();
        timeTrackers_.clear();
        return TivraConstants::Success;
    };
}

AutoTimeTracker::AutoTimeTracker(std::string name) : TimeTracker(std::move(name), 15) {}

AutoTimeTracker::~AutoTimeTracker() {
    // The base destructor reports nothing, so a scope that ends without Dispose gets its report
    // here.
    if (!disposed_) AutoTimeTracker::Dispose();
}

void AutoTimeTracker::Dispose() {
    TIVRA_GUARD_ZERO(Utility) {
        // Set before the work, so that a failure in a later step does not make the destructor
        // start the report again.
        disposed_ = true;
        // Added before the export so that the text includes the time up to the end of the scope.
        CheckPoint(Name() + " :: End Process");
        if (PlatformServices::IsEnableCheat()) {
            ColoredDebug::Log(ExportDebugLog(), DebugColor::Cyan);
        } else {
            Debugger::Verbose(ExportDebugLog());
        }
        TimeTracker::Dispose();
    };
}

DebugTimeTracker::DebugTimeTracker(std::string name)
    : DebugTimeTracker(std::move(name), PlatformServices::IsEnableCheat()) {}

// Outside debug mode the list holds just the "Start" entry, so room for one is enough.
DebugTimeTracker::DebugTimeTracker(std::string name, bool isDebug)
    : TimeTracker(std::move(name), isDebug ? 15 : 1), isDebugMode_(isDebug) {}

DebugTimeTracker::~DebugTimeTracker() {
    if (!disposed_) DebugTimeTracker::Dispose();
}

std::int32_t DebugTimeTracker::CheckPoint(std::string_view msg) {
    // Answers Success although nothing is recorded, so callers need not know which mode is on.
    if (!isDebugMode_) return TivraConstants::Success;
    return TimeTracker::CheckPoint(msg);
}

std::string DebugTimeTracker::ExportDebugLog() {
    if (!isDebugMode_) return std::string();
    return TimeTracker::ExportDebugLog();
}

void DebugTimeTracker::Dispose() {
    TIVRA_GUARD_ZERO(Utility) {
        disposed_ = true;
        if (isDebugMode_) {
            CheckPoint(Name() + " :: End Process");
            ColoredDebug::Log(ExportDebugLog(), DebugColor::Cyan);
        }
        TimeTracker::Dispose();
    };
}

}  // namespace TivraModule::Utility
