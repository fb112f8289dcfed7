#pragma once
// Awaiting a tween or sequence from a task: `co_await AwaitTween(tween, token);`.
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"

namespace engine {

// Ends in the frame the tween completes or is killed (at once when it already has, or for an
// inert handle), so nothing waits forever on a killed tween. A cancelled token ends the wait
// with OperationCanceled and leaves the tween running.
Task<void> AwaitTween(const Tween& tween, CancellationToken token = {});
Task<void> AwaitTween(const Sequence& sequence, CancellationToken token = {});

}  // namespace engine
