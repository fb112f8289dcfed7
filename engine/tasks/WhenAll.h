#pragma once
// A task that ends when all the given tasks have ended. Results come in the given order;
// when some failed, the first failure in that order is thrown (a fault before a cancellation)
// and every failure counts as observed.
#include <cstddef>
#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/tasks/Task.h"

namespace engine {

namespace detail {

// First fault in order, else first cancellation; marks all observed.
std::exception_ptr FirstFailure(const std::vector<std::shared_ptr<TaskStateBase>>& states);

template <typename T>
auto TakeResult(Task<T>& task) {
    if constexpr (std::is_void_v<T>)
        return std::monostate{};
    else
        return std::move(task.Result());
}

template <typename... Ts>
Task<std::tuple<std::conditional_t<std::is_void_v<Ts>, std::monostate, Ts>...>> WhenAllTuple(
    Task<Ts>... tasks) {
    std::vector<std::shared_ptr<TaskStateBase>> states{tasks.SharedState()...};
    for (auto& state : states) co_await SettleAwaiter(state);
    auto failure = FirstFailure(states);
    if (failure) std::rethrow_exception(failure);
    co_return std::tuple<std::conditional_t<std::is_void_v<Ts>, std::monostate, Ts>...>(TakeResult(tasks)...);
}

}  // namespace detail

Task<void> WhenAll(std::vector<Task<void>> tasks);

template <typename T>
requires(!std::is_void_v<T>) Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<std::shared_ptr<detail::TaskStateBase>> states;
    states.reserve(tasks.size());
    for (auto& task : tasks) states.push_back(task.SharedState());
    for (auto& state : states) co_await detail::SettleAwaiter(state);
    auto failure = detail::FirstFailure(states);
    if (failure) std::rethrow_exception(failure);
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& task : tasks) results.push_back(std::move(task.Result()));
    co_return results;
}

// All void: Task<void>. Otherwise a tuple of the results, void ones as std::monostate.
template <typename... Ts>
requires(sizeof...(Ts) > 0) auto WhenAll(Task<Ts>... tasks) {
    if constexpr ((std::is_void_v<Ts> && ...)) {
        std::vector<Task<void>> all;
        all.reserve(sizeof...(Ts));
        (all.push_back(std::move(tasks)), ...);
        return WhenAll(std::move(all));
    } else {
        return detail::WhenAllTuple(std::move(tasks)...);
    }
}

}  // namespace engine
