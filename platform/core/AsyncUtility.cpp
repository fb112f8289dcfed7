/*
 * Formats durations and runs a numbered series of asynchronous steps with timing lines in the log.
 * RunActions keeps three stopwatches: one for the whole run, one for the time since the last yield
 * and one for the current step. Their readings go through TimeSpanText into the log lines. A
 * std::exception from a step ends the loop and becomes the returned status.
 */
#include "platform/core/AsyncUtility.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/Stopwatch.h"

namespace TivraPlatform {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraModule::Utility::Stopwatch;

std::string AsyncUtility::TimeSpanText(double seconds) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    // At 10,000,000 ticks a second, 9.0e11 seconds is 9.0e18 ticks, just under the int64 limit of
    // about 9.22e18, so neither the rounding nor the negation below can overflow. NaN and the
    // infinities give "?" too.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e11) return "?";
    std::int64_t ticks = std::llround(seconds * static_cast<double>(kTicksPerSecond));
    std::string sign;
    // The sign is taken after rounding, so -0.00000001 seconds becomes 0 ticks and prints without
    // a minus.
    if (ticks < 0) {
        sign = "-";
        ticks = -ticks;
    }
    // For example, 90061.5 seconds splits into 1 day and 3661.5 seconds and prints as
    // "1.01:01:01.5000000".
    const std::int64_t days = ticks / kTicksPerDay;
    const std::int64_t inDay = ticks % kTicksPerDay;
    const std::int64_t whole = inDay / kTicksPerSecond;
    const std::int64_t fraction = inDay % kTicksPerSecond;
    std::string text = sign;
    if (days > 0) text += fmt::format("{}.", days);
    text += fmt::format("{:02}:{:02}:{:02}", whole / 3600, (whole / 60) % 60, whole % 60);
    if (fraction != 0) text += fmt::format(".{:07}", fraction);
    return text;
}

engine::Task<std::int32_t> AsyncUtility::RunActions(std::string logName, int count, Callback callback,
                                                    float longTaskTime) {
    Stopwatch total = Stopwatch::StartNew();
    Stopwatch frame = Stopwatch::StartNew();
    Stopwatch step = Stopwatch::StartNew();
    try {
        for (int i = 0; i < count; ++i) {
            // With a limit of 0.1 and steps of 0.04 seconds the readings are 0, 0.04, 0.08 and
            // 0.12, so the wait comes before the fourth step. A running step is never interrupted.
            if (frame.ElapsedSeconds() > static_cast<double>(longTaskTime)) {
                TivraLogger::Log(fmt::format("RunActions: {0}: {1}: overtime: {2}", logName, i,
                                             TimeSpanText(frame.ElapsedSeconds())));
                total.Stop();
                co_await engine::NextFrame();
                total.Start();
                frame.Restart();
            }
            TivraLogger::Log(fmt::format("RunActions: {0}: START {1}", logName, i));
            step.Restart();
            engine::Task<void> task = callback(i);
            co_await task;
            TivraLogger::Log(fmt::format("RunActions: {0}: END {1}: Elapsed: {2}, Total: {3}", logName, i,
                                         TimeSpanText(step.ElapsedSeconds()),
                                         TimeSpanText(total.ElapsedSeconds())));
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        co_return TivraConstants::Fail;
    }
    TivraLogger::Log(
        fmt::format("RunActions: {0}: END ALL : {1}", logName, TimeSpanText(total.ElapsedSeconds())));
    co_return TivraConstants::Success;
}

}  // namespace TivraPlatform
