/*
 * Gives coroutine bodies the same failure logging and slow-call check as the guard macros, using
 * the Utility reporter. GuardedPlay combines them around one awaited animation.
 */
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

void ReportFailure(const std::exception& failure) {
    try {
        TivraModule::GuardReporterOf(GuardStyle::Utility).failure(failure);
    } catch (...) {
        // a logger that fails must not take the sequence with it
    }
}

float GuardStart() {
    return TivraModule::guard_detail::Now();
}

void GuardEnd(std::string_view operation, float start) {
    TivraModule::guard_detail::CheckSlow(TivraModule::GuardReporterOf(GuardStyle::Utility), operation, start);
}

engine::Task<std::int32_t> GuardedPlay(std::string operation, std::function<engine::Task<void>()> play) {
    float start = GuardStart();
    std::int32_t status = TivraConstants::Fail;
    try {
        engine::Task<void> playing = play();
        co_await playing;
        status = TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
        status = TivraConstants::Fail;
    }
    // Reached after success and after a caught std::exception alike, so a failed play is timed
    // too.
    GuardEnd(operation, start);
    co_return status;
}

}  // namespace Navlor
