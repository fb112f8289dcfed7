#pragma once
// The operation guard for awaitable operations: timed from the first step to completion,
// so the measured time includes the waits. A caught failure is logged in the style and the
// task completes normally with the fallback, so its awaiters go on.
//
//   engine::Task<int> Store::RestoreAsync() {
//       return GuardAsync(GuardStyle::ProfiledPlatform, "Restore", TivraConstants::Fail,
//                         [this]() -> engine::Task<int> { ...; co_return TivraConstants::Success; });
//   }
//
// The body is kept alive inside the guard until it completes, so its captures may be used
// across waits; capture by value what the caller's frame would not keep.
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

template <typename R, typename F>
engine::Task<R> GuardAsync(GuardStyle style, std::string name, R fallback, F body) {
    const GuardReporter& reporter = GuardReporterOf(style);
    float start = guard_detail::Now();
    std::optional<R> result;
    std::exception_ptr escaping;
    try {
        engine::Task<R> inner = body();
        R value = co_await inner;
        result.emplace(std::move(value));
    } catch (...) {
        escaping = guard_detail::ReportCaught(reporter);
    }
    guard_detail::CheckSlow(reporter, name, start);
    if (escaping) std::rethrow_exception(escaping);
    if (result) co_return std::move(*result);
    co_return std::move(fallback);
}

namespace detail_async {

template <typename F>
engine::Task<void> GuardVoid(GuardStyle style, std::string name, F body) {
    const GuardReporter& reporter = GuardReporterOf(style);
    float start = guard_detail::Now();
    std::exception_ptr escaping;
    try {
        engine::Task<void> inner = body();
        co_await inner;
    } catch (...) {
        escaping = guard_detail::ReportCaught(reporter);
    }
    guard_detail::CheckSlow(reporter, name, start);
    if (escaping) std::rethrow_exception(escaping);
}

}  // namespace detail_async

// Void bodies, and bodies whose fallback is their result's zero value.
template <typename F>
auto GuardAsync(GuardStyle style, std::string name, F body) -> std::invoke_result_t<F&> {
    using TaskType = std::invoke_result_t<F&>;
    using R = typename TaskType::value_type;
    if constexpr (std::is_void_v<R>) {
        return detail_async::GuardVoid(style, std::move(name), std::move(body));
    } else {
        return GuardAsync(style, std::move(name), R{}, std::move(body));
    }
}

}  // namespace TivraModule
