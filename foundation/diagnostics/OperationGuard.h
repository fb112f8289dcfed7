#pragma once
// The operation guard every operation of the system's own code runs under: it reads the
// pausable clock on entry, runs the body inside a catch for failures (TivraException and
// any std::exception), logs a caught failure in its module's style and answers the
// operation's fallback, and afterwards, also after a failure, warns when more than
// TivraConstants::ExecThreshold seconds passed.
//
// Calling forms:
//   GuardRun(GuardStyle::Game, "NewGame", TivraConstants::Fail,
//            [&] { ...; return TivraConstants::Success; });         // fallback on failure
//   GuardRun(GuardStyle::Utility, "Find", [&] { return Lookup(); });  // zero value on failure;
//                                                                     // void bodies too
//   GuardCatch(GuardStyle::WarningOnlyPlatform, fallback, body);      // the catch part only
//   GuardTiming(GuardStyle::Game, "ToLogType", body);                 // the timing part only
// and the same with the enclosing function's name taken by a macro:
//   return TIVRA_GUARD(Game, TivraConstants::Fail) { ...; return TivraConstants::Success; };
//   return TIVRA_GUARD_ZERO(Utility) { return Lookup(); };
// (`return` inside the braces leaves the body, which is a lambda.)
#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace TivraModule {

// Who logs a caught failure and the slow-call warning, by module.
enum class GuardStyle {
    Game,                 // TivraLogger.LogError of the full text; "[Profiler] X took ts (exceeded
                          // TivraConstants.ExecThresholds)"
    Utility,              // Debugger.Warning of the full text; the Game text through Debugger.Warning
    ProfiledPlatform,     // TivraLogger.LogError(failure); TivraLogger.LogProfiling
    InlinePlatform,       // TivraLogger.LogError(failure); "[Profiler] X took ts (exceeded 10s)"
    WarningOnlyPlatform,  // TivraLogger.LogWarning of the full text; as InlinePlatform
    LogSender,            // TivraLogger.LogError(failure); as Game
};

// A style's two outputs. Custom ones serve outputs that must not reach the loggers.
struct GuardReporter {
    void (*failure)(const std::exception& failure);
    void (*slow)(std::string_view name, float start, float elapsed);
};

const GuardReporter& GuardReporterOf(GuardStyle style);

namespace guard_detail {
float Now();
// After the body: the slow-call warning when more than the threshold passed since `start`.
void CheckSlow(const GuardReporter& reporter, std::string_view name, float start);

// For a catch-all handler: logs a failure object through the reporter and answers what
// must still reach the caller (anything that is not a failure object, or a failure of
// the logging itself); null when the failure was logged.
inline std::exception_ptr ReportCaught(const GuardReporter& reporter) {
    try {
        throw;
    } catch (const std::exception& failure) {
        try {
            reporter.failure(failure);
        } catch (...) {
            return std::current_exception();
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
}  // namespace guard_detail

// Full guard with an explicit fallback.
template <typename R, typename F>
R GuardRun(const GuardReporter& reporter, std::string_view name, R fallback, F&& body) {
    float start = guard_detail::Now();
    std::optional<R> result;
    std::exception_ptr escaping;
    try {
        result.emplace(std::forward<F>(body)());
    } catch (...) {
        escaping = guard_detail::ReportCaught(reporter);
    }
    guard_detail::CheckSlow(reporter, name, start);
    if (escaping) std::rethrow_exception(escaping);
    if (result) return std::move(*result);
    return fallback;
}

// Full guard answering the zero value of the body's result (nothing for void bodies).
template <typename F>
std::invoke_result_t<F> GuardRun(const GuardReporter& reporter, std::string_view name, F&& body) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        float start = guard_detail::Now();
        std::exception_ptr escaping;
        try {
            std::forward<F>(body)();
        } catch (...) {
            escaping = guard_detail::ReportCaught(reporter);
        }
        guard_detail::CheckSlow(reporter, name, start);
        if (escaping) std::rethrow_exception(escaping);
    } else {
        return GuardRun(reporter, name, R{}, std::forward<F>(body));
    }
}

template <typename R, typename F>
R GuardRun(GuardStyle style, std::string_view name, R fallback, F&& body) {
    return GuardRun(GuardReporterOf(style), name, std::move(fallback), std::forward<F>(body));
}

template <typename F>
std::invoke_result_t<F> GuardRun(GuardStyle style, std::string_view name, F&& body) {
    return GuardRun(GuardReporterOf(style), name, std::forward<F>(body));
}

// Catch part only (no timing).
template <typename R, typename F>
R GuardCatch(GuardStyle style, R fallback, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& failure) {
        GuardReporterOf(style).failure(failure);
    }
    return fallback;
}

// Timing part only (no catch): for bodies that cannot fail.
template <typename F>
std::invoke_result_t<F> GuardTiming(GuardStyle style, std::string_view name, F&& body) {
    float start = guard_detail::Now();
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        std::forward<F>(body)();
        guard_detail::CheckSlow(GuardReporterOf(style), name, start);
    } else {
        auto result = std::forward<F>(body)();
        guard_detail::CheckSlow(GuardReporterOf(style), name, start);
        return result;
    }
}

// The macros' glue: `scope ->* lambda` runs the lambda under the guard.
template <typename R>
struct GuardScope {
    const GuardReporter& reporter;
    std::string_view name;
    R fallback;
    template <typename F>
    R operator->*(F&& body) && {
        return GuardRun(reporter, name, std::move(fallback), std::forward<F>(body));
    }
};

struct GuardScopeZero {
    const GuardReporter& reporter;
    std::string_view name;
    template <typename F>
    std::invoke_result_t<F> operator->*(F&& body) && {
        return GuardRun(reporter, name, std::forward<F>(body));
    }
};

template <typename R>
GuardScope<std::decay_t<R>> MakeGuardScope(GuardStyle style, std::string_view name, R&& fallback) {
    return GuardScope<std::decay_t<R>>{GuardReporterOf(style), name, std::forward<R>(fallback)};
}

inline GuardScopeZero MakeGuardScopeZero(GuardStyle style, std::string_view name) {
    return GuardScopeZero{GuardReporterOf(style), name};
}

}  // namespace TivraModule

#define TIVRA_GUARD(style, fallback) \
    ::TivraModule::MakeGuardScope(::TivraModule::GuardStyle::style, __func__, (fallback))->*[&]()
#define TIVRA_GUARD_ZERO(style) \
    ::TivraModule::MakeGuardScopeZero(::TivraModule::GuardStyle::style, __func__)->*[&]()
