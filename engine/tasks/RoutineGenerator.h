#pragma once
// Lets a step routine be written as a C++ coroutine that yields its waits:
//   RoutineGenerator Blink() { co_yield WaitSeconds{0.5}; co_yield nullptr; co_yield Fade(); }
//   StartRoutine(host, Blink());
// The body runs only when stepped; a failure inside it ends the routine and is logged.
#include <concepts>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "engine/tasks/Routine.h"

namespace engine {

class RoutineGenerator;

namespace detail {

template <typename Promise>
class GeneratorRoutine final : public Routine {
  public:
    explicit GeneratorRoutine(std::coroutine_handle<Promise> handle) : handle_(handle) {}
    ~GeneratorRoutine() override {
        if (handle_) handle_.destroy();  // suspended at a yield: only its stepper resumes it
    }
    GeneratorRoutine(const GeneratorRoutine&) = delete;
    GeneratorRoutine& operator=(const GeneratorRoutine&) = delete;

    bool MoveNext() override {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
        return !handle_.done();
    }
    const RoutineStep& Current() const override { return handle_.promise().current; }

  private:
    std::coroutine_handle<Promise> handle_;
};

}  // namespace detail

class RoutineGenerator {
  public:
    class promise_type {
      public:
        RoutineGenerator get_return_object() {
            return RoutineGenerator(std::make_shared<detail::GeneratorRoutine<promise_type>>(
                std::coroutine_handle<promise_type>::from_promise(*this)));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { current = std::monostate{}; }
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) { return Set(std::monostate{}); }
        std::suspend_always yield_value(RoutineStep step) { return Set(std::move(step)); }
        std::suspend_always yield_value(RoutineGenerator&& nested) {
            return Set(std::move(nested).Release());
        }
        template <typename R>
        requires std::derived_from<R, Routine> std::suspend_always yield_value(std::shared_ptr<R> nested) {
            return Set(RoutinePtr(std::move(nested)));
        }
        template <typename Op>
        requires std::derived_from<Op, AsyncOperation> std::suspend_always yield_value(
            std::shared_ptr<Op> operation) {
            return Set(AsyncOperationPtr(std::move(operation)));
        }

        // Routines yield their waits; awaiting belongs to tasks.
        template <typename A>
        void await_transform(A&&) = delete;

        RoutineStep current;
        std::exception_ptr error;

      private:
        std::suspend_always Set(RoutineStep step) {
            current = std::move(step);
            return {};
        }
    };

    RoutineGenerator(RoutineGenerator&&) noexcept = default;
    RoutineGenerator& operator=(RoutineGenerator&&) noexcept = default;

    // Hands the coroutine over as a routine (StartRoutine takes it so).
    operator RoutinePtr() && { return std::move(routine_); }  // NOLINT: implicit by design
    RoutinePtr Release() && { return std::move(routine_); }

  private:
    explicit RoutineGenerator(RoutinePtr routine) : routine_(std::move(routine)) {}
    RoutinePtr routine_;
};

}  // namespace engine
