#pragma once
// Step routines: an object stepped once a frame (MoveNext) whose current value says what
// to wait for before the next step. They are hosted on an engine object and die with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace engine {

// Seconds of scaled time (stalls while the time scale is 0).
struct WaitSeconds {
    double seconds = 0;
};
// Seconds of unscaled time.
struct WaitSecondsUnscaled {
    double seconds = 0;
};
// The end-of-frame phase of this frame (of the next one when already there).
struct WaitForEndOfFrame {};
// Checked once a frame until it holds.
struct WaitCondition {
    std::function<bool()> predicate;
};

class Routine;
using RoutinePtr = std::shared_ptr<Routine>;

// What a routine waits for after a step. Nothing: the next frame. A nested routine: run
// to its end first (its first step at once). A pending operation: until it is done.
using RoutineStep = std::variant<std::monostate, WaitSeconds, WaitSecondsUnscaled, WaitForEndOfFrame,
                                 WaitCondition, RoutinePtr, AsyncOperationPtr>;

class Routine {
  public:
    virtual ~Routine() = default;
    // Runs one step; false once the routine has ended.
    virtual bool MoveNext() = 0;
    // The wait the last step asked for.
    virtual const RoutineStep& Current() const = 0;
};

class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool IsValid() const { return id_ != 0; }
    std::uint64_t Id() const { return id_; }
    bool operator==(const RoutineHandle& other) const = default;

  private:
    friend class RoutineHandleAccess;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// Takes the first step inside the call, then one step a frame in the routines phase. A
// null host means a routine of the engine itself; otherwise the routine is dropped as soon
// as its host is destroyed or answers IsRoutineHostActive() false. The handle is invalid
// only when the routine could not start (null routine, destroyed or inactive host).
RoutineHandle StartRoutine(Ref<Object> host, RoutinePtr routine);
// Safe with a stale handle, and from inside the routine's own step.
void StopRoutine(RoutineHandle handle);
void StopAll(const Object* host);
bool IsRoutineRunning(RoutineHandle handle);
std::size_t RunningRoutineCount();

}  // namespace engine
