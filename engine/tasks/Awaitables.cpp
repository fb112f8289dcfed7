/*
 * Builds the tasks that code awaits to let frames, time or a condition pass. The frame and delay
 * functions register a wait directly; WaitFor and WaitWhile turn their case into a predicate for
 * WaitUntil, which skips registration when the outcome is already known.
 */
#include "engine/tasks/Awaitables.h"

namespace engine {

namespace {

Task<void> Wait(detail::WaitKind kind, double seconds, std::function<bool()> predicate,
                const CancellationToken& token) {
    return Task<void>(detail::RegisterWait(kind, seconds, std::move(predicate), token));
}

}  // namespace

Task<void> NextFrame(CancellationToken token) {
    return Wait(detail::WaitKind::NextFrame, 0, nullptr, token);
}

Task<void> EndOfFrame(CancellationToken token) {
    return Wait(detail::WaitKind::EndOfFrame, 0, nullptr, token);
}

Task<void> Delay(double seconds, CancellationToken token) {
    return Wait(detail::WaitKind::ScaledDelay, seconds, nullptr, token);
}

Task<void> DelayUnscaled(double seconds, CancellationToken token) {
    return Wait(detail::WaitKind::UnscaledDelay, seconds, nullptr, token);
}

Task<void> WaitUntil(std::function<bool()> predicate, CancellationToken token) {
    // Cancellation comes first: with a cancelled token the predicate is not called, even if it
    // would be true.
    if (token.IsCancellationRequested()) return Task<void>::FromCanceled();
    if (predicate) {
        try {
            // Tried once right away, so a condition that already holds costs no wait. An exception
            // ends up in the task and is not thrown at the caller.
            if (predicate()) return Task<void>::Completed();
        } catch (...) {
            return Task<void>::FromException(std::current_exception());
        }
    }
    return Wait(detail::WaitKind::Condition, 0, std::move(predicate), token);
}

Task<void> WaitWhile(std::function<bool()> predicate, CancellationToken token) {
    // Passed on as null, since the lambda below would throw when calling an empty function.
    if (!predicate) return WaitUntil(nullptr, token);
    return WaitUntil([predicate = std::move(predicate)] { return !predicate(); }, token);
}

Task<void> WaitFor(AsyncOperationPtr operation, CancellationToken token) {
    if (token.IsCancellationRequested()) return Task<void>::FromCanceled();
    // No operation counts as a finished one.
    if (!operation || operation->isDone()) return Task<void>::Completed();
    return WaitUntil([operation = std::move(operation)] { return operation->isDone(); }, token);
}

}  // namespace engine
