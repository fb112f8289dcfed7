#include "engine/tween/TweenAwait.h"

#include <functional>
#include <memory>
#include <utility>

#include "engine/tasks/Awaitables.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
namespace {

// A scheduler wait rather than a completion source: a test reset then drops the waiter
// with every other wait, whichever module resets first.
Task<void> AwaitRecord(std::shared_ptr<detail::TweenRecord> record, CancellationToken token) {
    if (record == nullptr) return Task<void>::Completed();
    std::function<bool()> ended = [record] { return record->state != detail::TweenState::Active; };
    return WaitUntil(std::move(ended), std::move(token));
}

}  // namespace

Task<void> AwaitTween(const Tween& tween, CancellationToken token) {
    return AwaitRecord(tween.Record(), std::move(token));
}

Task<void> AwaitTween(const Sequence& sequence, CancellationToken token) {
    return AwaitRecord(sequence.Record(), std::move(token));
}

}  // namespace engine
