/*
 * Keeps the table of running step routines and moves them forward. StartRoutine takes the first
 * step at once; after that RoutineRunner::Step asks IsDue about each entry in a phase and hands
 * the due ones to RunSteps, which goes on until SetWait records a new wait or the routine is over.
 * Steps, predicates and destructors may start or stop routines, so entries are looked up again by
 * id, and a routine stopped during its own step is flagged and removed afterwards. The table has
 * no lock and belongs to the main thread.
 */
#include "engine/tasks/Routine.h"

#include <fmt/format.h>

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/core/UnhandledFailure.h"
#include "engine/tasks/RoutineRunner.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/TaskState.h"

namespace engine {

class RoutineHandleAccess {
  public:
    static RoutineHandle Make(std::uint64_t id) { return RoutineHandle(id); }
};

namespace {

// Lets a clock value that rounding left just short of the due time count as reached, instead of
// costing one more frame.
constexpr double kTimeEpsilon = 1e-9;
// Limit on the stack of nested routines: with 1000 on it, the next nested one ends the whole
// routine with an error.
constexpr std::size_t kMaxNesting = 1000;
// Nested routines that end at once are stepped inline; past this many in one step the
// rest waits a frame instead of spinning the frame forever.
constexpr int kMaxInlineSteps = 100000;

enum class WaitType { NextFrame, ScaledSeconds, UnscaledSeconds, EndOfFrame, Condition, Operation };

struct Running {
    std::uint64_t id = 0;
    Ref<Object> host;
    // Kept apart from the reference, which also gives null for a destroyed host; without the flag
    // such a routine would pass for one of the engine's own.
    bool hosted = false;
    std::vector<RoutinePtr> stack;  // innermost nested routine last
    WaitType wait = WaitType::NextFrame;
    int frame = 0;  // frame of the last step: one step a frame
    int endOfFrameTarget = 0;
    // On the scaled or the unscaled clock, depending on the wait type.
    double due = 0;
    std::function<bool()> predicate;
    AsyncOperationPtr operation;
    // While set, StopRoutine leaves the entry in place, because code up the call stack is still
    // using it.
    bool stepping = false;
    bool stopped = false;
};

struct RunnerState {
    // Ids grow and are not reused, so a stale handle finds nothing. An entry keeps its address
    // while others come and go.
    std::map<std::uint64_t, std::unique_ptr<Running>> routines;  // ordered: stepped in start order
    std::uint64_t lastId = 0;
};

RunnerState& R() {
    // Never deleted, so destructors of static objects can still reach the table at exit.
    static RunnerState* state = new RunnerState();
    return *state;
}

bool HostUsable(const Running& r) {
    if (!r.hosted) return true;
    Object* host = r.host.Get();
    return host != nullptr && host->IsRoutineHostActive();
}

std::string FailureText(const Running& r, const std::string& what) {
    Object* host = r.hosted ? r.host.Get() : nullptr;
    if (host == nullptr) return fmt::format("Routine failed: {}", what);
    return fmt::format("Routine on '{}' failed: {}", host->GetName(), what);
}

// Starts from a next-frame wait and clears what the last wait held, so an empty step, an empty
// predicate or a null nested routine ends up waiting one frame.
void SetWait(Running& r, const RoutineStep& step) {
    r.frame = Time::frameCount();
    r.predicate = nullptr;
    r.operation.reset();
    r.wait = WaitType::NextFrame;
    if (auto* seconds = std::get_if<WaitSeconds>(&step)) {
        r.wait = WaitType::ScaledSeconds;
        // Negative and NaN seconds count as 0. At time 2.0 a wait of 0.5 is due at 2.5.
        r.due = Time::time() + (seconds->seconds >= 0 ? seconds->seconds : 0);
    } else if (auto* unscaled = std::get_if<WaitSecondsUnscaled>(&step)) {
        r.wait = WaitType::UnscaledSeconds;
        r.due = Time::unscaledTime() + (unscaled->seconds >= 0 ? unscaled->seconds : 0);
    } else if (std::holds_alternative<WaitForEndOfFrame>(step)) {
        r.wait = WaitType::EndOfFrame;
        bool beforeEnd = FrameLoop::InFrame() && FrameLoop::CurrentPhase() < FramePhase::EndOfFrame;
        // Yielded in the routines phase of frame 10, the target is 10; yielded in the end-of-frame
        // phase itself, it is 11.
        r.endOfFrameTarget = beforeEnd ? r.frame : r.frame + 1;
    } else if (auto* condition = std::get_if<WaitCondition>(&step)) {
        if (condition->predicate) {
            r.wait = WaitType::Condition;
            r.predicate = condition->predicate;
        }
    } else if (auto* operation = std::get_if<AsyncOperationPtr>(&step)) {
        // A finished or null operation waits one frame, like nothing.
        if (*operation && !(*operation)->isDone()) {
            r.wait = WaitType::Operation;
            r.operation = *operation;
        }
    }
}

// Steps until the routine waits or ends; false when it is over.
bool RunSteps(Running& r) {
    r.stepping = true;
    bool alive = true;
    int inlineSteps = 0;
    for (;;) {
        // Checked again on each turn, since the step just taken may have stopped the routine or
        // destroyed its host. An empty stack means the outermost routine has ended.
        if (r.stopped || !HostUsable(r) || r.stack.empty()) {
            alive = false;
            break;
        }
        if (++inlineSteps > kMaxInlineSteps) {
            SetWait(r, RoutineStep{});
            break;
        }
        RoutinePtr top = r.stack.back();  // kept alive while it runs, whatever it stops
        bool more = false;
        try {
            more = top->MoveNext();
        } catch (...) {
            // A failure ends the whole stack: the parents of a nested routine are not resumed and
            // do not see the exception.
            Console::LogException(FailureText(r, detail::DescribeException(std::current_exception())));
            UnhandledFailure::Report(std::current_exception());
            alive = false;
            break;
        }
        if (!more) {
            r.stack.pop_back();  // the parent goes on in this same step
            continue;
        }
        const RoutineStep& current = top->Current();
        if (auto* nested = std::get_if<RoutinePtr>(&current); nested != nullptr && *nested) {
            if (r.stack.size() >= kMaxNesting) {
                Console::LogError(FailureText(r, "routines nested too deeply"));
                alive = false;
                break;
            }
            // The next turn steps the nested routine. If it ends at once, it is popped and its
            // parent resumes on the turn after, all within the same frame.
            r.stack.push_back(*nested);
            continue;
        }
        SetWait(r, current);
        break;
    }
    r.stepping = false;
    // The entry is still in the table here; on false the caller has to remove it.
    return alive && !r.stopped;
}

// The end-of-frame phase serves nothing but end-of-frame waits, and the routines phase serves the
// rest. There a wait set in frame 10 is not due before frame 11, even with zero seconds. The
// predicate runs in here and may throw or stop its own routine, which Step prepares for.
bool IsDue(Running& r, FramePhase phase, int frame) {
    if (phase == FramePhase::EndOfFrame) return r.wait == WaitType::EndOfFrame && r.endOfFrameTarget <= frame;
    if (r.frame >= frame) return false;
    switch (r.wait) {
        case WaitType::NextFrame:
            return true;
        case WaitType::ScaledSeconds:
            return Time::time() + kTimeEpsilon >= r.due;
        case WaitType::UnscaledSeconds:
            return Time::unscaledTime() + kTimeEpsilon >= r.due;
        case WaitType::EndOfFrame:
            return false;
        case WaitType::Condition:
            return r.predicate();
        case WaitType::Operation:
            return !r.operation || r.operation->isDone();
    }
    return true;
}

void Remove(std::uint64_t id) {
    auto& routines = R().routines;
    auto it = routines.find(id);
    if (it == routines.end()) return;
    auto doomed = std::move(it->second);  // its destructors may stop or start routines
    routines.erase(it);
    // Balances the AddHostedRoutine call in StartRoutine; a host already destroyed has no count
    // left to adjust.
    if (doomed->hosted) {
        if (Object* host = doomed->host.Get()) host->RemoveHostedRoutine();
    }
    doomed.reset();
}

// Runs inside the host's destruction sequence: the frames go while the host is whole.
void TearDownHost(Object& host) {
    Ref<Object> target(&host);
    // Ids are gathered first because stopping erases from the map this loop walks.
    std::vector<std::uint64_t> ids;
    for (auto& [id, running] : R().routines)
        if (running->hosted && running->host.SameTarget(target)) ids.push_back(id);
    for (auto id : ids) StopRoutine(RoutineHandleAccess::Make(id));
}

void InstallHostTeardown() {
    // The static initializer makes the hook go in once, however many routines are started.
    static const bool installed = (Object::SetHostTeardown(&TearDownHost), true);
    (void)installed;
}

}  // namespace

RoutineHandle StartRoutine(Ref<Object> host, RoutinePtr routine) {
    if (!routine) return {};
    if (!MainThread::IsCurrent()) {
        Console::LogError("Routine could not start: StartRoutine belongs to the main thread");
        return {};
    }
    detail::EnsureSchedulerInstalled();
    InstallHostTeardown();
    auto entry = std::make_unique<Running>();
    // A key without a live object marks a destroyed host, which is refused below; no key at all
    // means an engine routine.
    entry->hosted = host.Key() != nullptr;
    if (entry->hosted) {
        Object* target = host.Get();
        if (target == nullptr) {
            Console::LogWarning("Routine could not start: its host is destroyed");
            return {};
        }
        if (!target->IsRoutineHostActive()) {
            Console::LogWarning(fmt::format("Routine could not start: '{}' is inactive", target->GetName()));
            return {};
        }
    }
    auto& state = R();
    std::uint64_t id = ++state.lastId;
    entry->id = id;
    entry->host = host;
    entry->stack.push_back(std::move(routine));
    entry->frame = Time::frameCount();
    // Counted before the first step, because that step may end the routine and Remove then takes
    // the count back.
    if (entry->hosted) host.Get()->AddHostedRoutine();
    Running& running = *entry;
    state.routines.emplace(id, std::move(entry));
    if (!RunSteps(running)) Remove(id);
    // The handle is valid even when the routine already ended in its first step; IsRoutineRunning
    // then answers false.
    return RoutineHandleAccess::Make(id);
}

void StopRoutine(RoutineHandle handle) {
    auto& routines = R().routines;
    auto it = routines.find(handle.Id());
    if (it == routines.end()) return;
    if (it->second->stepping)
        it->second->stopped = true;  // dropped once its step returns
    else
        Remove(handle.Id());
}

// A null host matches nothing, so routines of the engine itself are left running.
void StopAll(const Object* host) {
    if (host == nullptr) return;
    Ref<Object> target(const_cast<Object*>(host));
    std::vector<std::uint64_t> ids;
    for (auto& [id, running] : R().routines)
        if (running->hosted && running->host.SameTarget(target)) ids.push_back(id);
    for (auto id : ids) StopRoutine(RoutineHandleAccess::Make(id));
}

// A routine flagged as stopped, or whose host is unusable, counts as over even while its entry
// awaits removal.
bool IsRoutineRunning(RoutineHandle handle) {
    auto& routines = R().routines;
    auto it = routines.find(handle.Id());
    return it != routines.end() && !it->second->stopped && HostUsable(*it->second);
}

std::size_t RunningRoutineCount() {
    std::size_t count = 0;
    for (auto& entry : R().routines)
        if (!entry.second->stopped && HostUsable(*entry.second)) ++count;
    return count;
}

namespace detail {

void RoutineRunner::Step(FramePhase phase) {
    auto& routines = R().routines;
    if (routines.empty()) return;
    int frame = Time::frameCount();
    std::vector<std::uint64_t> ids;
    ids.reserve(routines.size());
    // A snapshot of the ids: routines started during this pass, which already had their first
    // step, are not visited, and those removed meanwhile fail the lookup.
    for (auto& entry : routines) ids.push_back(entry.first);
    for (auto id : ids) {
        auto it = routines.find(id);
        if (it == routines.end()) continue;
        Running& r = *it->second;
        if (r.stopped || !HostUsable(r)) {
            Remove(id);
            continue;
        }
        bool due = false;
        r.stepping = true;  // a wait condition may stop this very routine
        try {
            due = IsDue(r, phase, frame);
        } catch (...) {
            Console::LogException(FailureText(r, DescribeException(std::current_exception())));
            UnhandledFailure::Report(std::current_exception());
            // Sends the failed routine down the same removal path as a stopped one.
            r.stopped = true;
        }
        r.stepping = false;
        if (r.stopped)
            Remove(id);
        else if (due && !RunSteps(r))
            Remove(id);
    }
}

void RoutineRunner::Reset() {
    // Moved out first, so destructors that stop routines find an empty table. The id counter is
    // kept, so handles from before the reset stay stale.
    auto routines = std::move(R().routines);
    R().routines.clear();
    for (auto& [id, running] : routines) {
        if (!running->hosted) continue;
        if (Object* host = running->host.Get()) host->RemoveHostedRoutine();
    }
    routines.clear();
}

}  // namespace detail
}  // namespace engine
