/*
 * Waits for every task to settle, one after the other, and only then rethrows a single failure
 * picked from the shared states.
 */
#include "engine/tasks/WhenAll.h"

namespace engine {

namespace detail {

std::exception_ptr FirstFailure(const std::vector<std::shared_ptr<TaskStateBase>>& states) {
    std::exception_ptr canceled;
    std::exception_ptr faulted;
    for (auto& state : states) {
        if (!state) continue;
        // Exception() marks each failure observed, so the ones not rethrown are not reported
        // later.
        auto error = state->Exception();
        if (!error) continue;
        if (state->Status() == TaskStatus::Faulted) {
            if (!faulted) faulted = error;
        } else if (!canceled) {
            canceled = error;
        }
    }
    // A fault outranks an earlier cancellation: canceled, fault A, fault B gives A.
    return faulted ? faulted : canceled;
}

}  // namespace detail

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::vector<std::shared_ptr<detail::TaskStateBase>> states;
    states.reserve(tasks.size());
    for (auto& task : tasks) states.push_back(task.SharedState());
    for (auto& state : states) co_await detail::SettleAwaiter(state);
    auto failure = detail::FirstFailure(states);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
