#pragma once
// A task completed by hand: the first SetResult / SetException / SetCanceled wins and
// later ones are ignored. Copies share one task (so completing is const, like a handle). Completing from
// another thread is fine: the task completes on the main thread. When the last copy goes uncompleted, its
// task is cancelled, so no awaiter waits forever.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/tasks/Scheduler.h"
#include "engine/tasks/Task.h"

namespace engine {

namespace detail {

template <typename T>
struct CompletionBlock {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::atomic<bool> claimed{false};

    bool Claim() { return !claimed.exchange(true); }
    ~CompletionBlock() {
        if (claimed.load()) return;
        auto s = state;
        RunOnMainThread([s] { s->TrySetCanceled(); });
    }
};

}  // namespace detail

template <typename T = void>
class TaskCompletionSource {
  public:
    TaskCompletionSource() : block_(std::make_shared<detail::CompletionBlock<T>>()) {}

    engine::Task<T> Task() const { return engine::Task<T>(block_->state); }

    template <typename U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U value) const {
        if (!block_->Claim()) return false;
        auto holder = std::make_shared<U>(std::move(value));  // std::function needs a copyable capture
        auto state = block_->state;
        detail::RunOnMainThread([state, holder] { state->TrySetValue(std::move(*holder)); });
        return true;
    }
    bool TrySetResult() const requires std::is_void_v<T> {
        if (!block_->Claim()) return false;
        auto state = block_->state;
        detail::RunOnMainThread([state] { state->TrySetValue(); });
        return true;
    }
    bool TrySetException(std::exception_ptr error) const {
        if (!block_->Claim()) return false;
        auto state = block_->state;
        detail::RunOnMainThread([state, error] { state->TrySetException(error); });
        return true;
    }
    bool TrySetCanceled() const {
        if (!block_->Claim()) return false;
        auto state = block_->state;
        detail::RunOnMainThread([state] { state->TrySetCanceled(); });
        return true;
    }

    template <typename U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) const { TrySetResult(std::move(value)); }
    void SetResult() const requires std::is_void_v<T> { TrySetResult(); }
    void SetException(std::exception_ptr error) const { TrySetException(std::move(error)); }
    void SetCanceled() const { TrySetCanceled(); }

  private:
    std::shared_ptr<detail::CompletionBlock<T>> block_;
};

}  // namespace engine
