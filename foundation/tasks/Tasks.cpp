/*
 * Collects step routines and drives them through nested-routine stacks, either in registration
 * order or round robin. Add stores routines in a state shared with the routine that GetEnumerator
 * returns, and that routine reads the list only once it is stepped, so tasks added between the two
 * calls still take part. Each call steps at most one stack; when no work is left, the routine
 * clears isRunning and logs the end before raising the completion event.
 */
#include "foundation/tasks/Tasks.h"

#include "engine/core/Console.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/tasks/EnumerableTask.h"

namespace TivraModule {

// Shared with the step routines, so a routine still running outlives its combinator object.
struct Tasks::State {
    // Serial keeps the routine in progress at the front, so registeredTasks counts down as
    // routines end; parallel moves the whole list into listOfStacks at its first step, which
    // brings the count to 0.
    std::vector<engine::RoutinePtr> registeredEnumerators;
    bool isRunning = false;
    AtomicEvent<> onComplete;
    std::vector<RoutineStack> listOfStacks;
};

namespace {

const engine::RoutineStep kNextFrame;

void RaiseComplete(Tasks::State& state) {
    GuardRun(GuardStyle::ProfiledPlatform, "GetEnumerator", [&] { state.onComplete.Raise(); });
}

// A routine that yields once takes two calls, one to yield and one to finish and be popped. The
// third call removes it from the list and starts its successor or, if none is left, completes and
// returns false.
class SerialRoutine final : public engine::Routine {
  public:
    explicit SerialRoutine(std::shared_ptr<Tasks::State> state) : state_(std::move(state)) {}

    bool MoveNext() override {
        auto& s = *state_;
        if (finished_) return false;
        if (!started_) {
            started_ = true;
            s.isRunning = true;
            engine::Console::Log("Serialized Tasks Started, number of tasks: " +
                                 std::to_string(s.registeredEnumerators.size()));
        }
        if (stack_.empty()) {
            // The previous routine's pop was the last step; the next one starts in this step.
            if (running_) {
                running_ = false;
                if (!s.registeredEnumerators.empty())
                    s.registeredEnumerators.erase(s.registeredEnumerators.begin());
            }
            if (s.registeredEnumerators.empty()) {
                // Both flags are settled before the event, so a handler sees a stopped combinator
                // and a MoveNext made from it returns false.
                finished_ = true;
                s.isRunning = false;
                engine::Console::Log("All Serialized Tasks Ended");
                RaiseComplete(s);
                return false;
            }
            stack_.push_back(s.registeredEnumerators.front());
            running_ = true;
        }
        StepRoutineStack(stack_);
        return true;
    }
    const engine::RoutineStep& Current() const override { return kNextFrame; }

  private:
    std::shared_ptr<Tasks::State> state_;
    RoutineStack stack_;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
};

class ParallelRoutine final : public engine::Routine {
  public:
    explicit ParallelRoutine(std::shared_ptr<Tasks::State> state) : state_(std::move(state)) {}

    bool MoveNext() override {
        auto& s = *state_;
        if (finished_) return false;
        if (!started_) {
            started_ = true;
            s.isRunning = true;
            s.listOfStacks.clear();
            GuardRun(GuardStyle::ProfiledPlatform, "GetEnumerator", [&] {
                // Each routine gets its own stack, so what one nests does not disturb the others.
                // A routine added after this is not picked up by this run.
                for (auto& routine : s.registeredEnumerators) s.listOfStacks.push_back(RoutineStack{routine});
                s.registeredEnumerators.clear();
            });
            engine::Console::Log("Parallel Tasks Started, number of tasks: " +
                                 std::to_string(s.listOfStacks.size()));
        }
        while (!s.listOfStacks.empty()) {
            // Wraps after the last stack: with three, the indices go 0, 1, 2, 0, so each routine
            // advances on every third call.
            if (index_ >= s.listOfStacks.size()) index_ = 0;
            if (s.listOfStacks[index_].empty()) {
                // The next stack slides into this index: with A, B, C and B empty at 1, C moves to
                // 1 and is stepped in this same call.
                s.listOfStacks.erase(s.listOfStacks.begin() + static_cast<std::ptrdiff_t>(index_));
                continue;  // the same index again, without waiting
            }
            StepRoutineStack(s.listOfStacks[index_]);
            ++index_;
            return true;
        }
        finished_ = true;
        engine::Console::Log("All Parallel Tasks Ended");
        s.isRunning = false;
        RaiseComplete(s);
        return false;
    }
    const engine::RoutineStep& Current() const override { return kNextFrame; }

  private:
    std::shared_ptr<Tasks::State> state_;
    std::size_t index_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace

Tasks::Tasks() : state_(std::make_shared<State>()) {}

std::int32_t Tasks::Add(std::shared_ptr<ITask> task) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Add", TivraConstants::Fail, [&] {
        if (!task) throw ArgumentNullException("task");
        EnumerableTask wrapper(std::move(task));
        // The wrapper lives only for this call, which is enough because the overload takes its
        // routine at once and keeps no pointer to the sequence.
        return Add(&wrapper);
    });
}

std::int32_t Tasks::Add(IRoutineSequence* sequence) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Add", TivraConstants::Fail, [&] {
        if (sequence == nullptr) throw ArgumentNullException("tasks");
        if (auto* combinator = dynamic_cast<Tasks*>(sequence);
            combinator != nullptr && combinator->registeredTasks() == 0) {
            engine::Console::LogError("Avoid to Register zero size tasks");
        }
        // A null from the sequence is stored as well; StepRoutineStack later pops it as if it had
        // finished.
        state_->registeredEnumerators.push_back(sequence->GetEnumerator());
        return TivraConstants::Success;
    });
}

std::int32_t Tasks::Add(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Add", TivraConstants::Fail, [&] {
        if (!routine) throw ArgumentNullException("enumerator");
        state_->registeredEnumerators.push_back(std::move(routine));
        return TivraConstants::Success;
    });
}

bool Tasks::isRunning() const {
    return state_->isRunning;
}
int Tasks::registeredTasks() const {
    return static_cast<int>(state_->registeredEnumerators.size());
}
AtomicEvent<>& Tasks::onComplete() {
    return state_->onComplete;
}

engine::RoutinePtr SerialTasks::GetEnumerator() {
    return std::make_shared<SerialRoutine>(state_);
}
engine::RoutinePtr ParallelTasks::GetEnumerator() {
    return std::make_shared<ParallelRoutine>(state_);
}

}  // namespace TivraModule
