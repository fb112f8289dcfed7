/*
 * A source, its tokens and their registrations meet in one CancellationState, whose mutex guards
 * the callback map and the disposed flag. Cancel marks the state and takes the map under the lock,
 * then runs the callbacks with the lock released, so they may use the same token again. Disposing
 * the source empties the map the same way but runs nothing. The first of the two decides: a cancel
 * after disposal has no effect, while a cancelled state stays cancelled once its source is gone.
 */
#include "engine/tasks/CancellationToken.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/Console.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/TaskState.h"

namespace engine {

namespace {

// Exceptions end here, so a failing callback neither stops the ones after it nor reaches the
// caller of Cancel.
void RunCallback(const std::function<void()>& callback) {
    try {
        callback();
    } catch (...) {
        Console::LogException("Cancellation callback failed: " +
                              detail::DescribeException(std::current_exception()));
    }
}

}  // namespace

namespace detail {

struct CancellationState {
    std::mutex mutex;
    // Atomic so tokens can poll it without the mutex; it is still written under the mutex, which
    // Register relies on.
    std::atomic<bool> canceled{false};
    bool disposed = false;
    // The first id handed out is 1; a registration with id 0 holds nothing.
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, std::function<void()>> callbacks;  // ordered: callbacks run as registered

    void Unregister(std::uint64_t id) {
        std::function<void()> dropped;  // destroyed outside the lock: it may own a source
        std::lock_guard lock(mutex);
        auto it = callbacks.find(id);
        if (it == callbacks.end()) return;
        dropped = std::move(it->second);
        callbacks.erase(it);
    }

    void Cancel() {
        std::map<std::uint64_t, std::function<void()>> taken;
        {
            std::lock_guard lock(mutex);
            if (canceled.load() || disposed) return;
            canceled.store(true);
            // Once taken, a callback is out of Unregister's reach: disposing its registration from
            // here on finds no id.
            taken.swap(callbacks);
        }
        for (auto& entry : taken) RunCallback(entry.second);
    }
};

}  // namespace detail

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
    // Moving leaves a plain integer as it was; without this the moved-from object would still
    // claim the callback.
    other.id_ = 0;
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        Dispose();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void CancellationRegistration::Dispose() {
    if (id_ == 0) return;
    if (auto state = state_.lock()) state->Unregister(id_);
    state_.reset();
    id_ = 0;
}

bool CancellationToken::IsCancellationRequested() const {
    return state_ && state_->canceled.load();
}

bool CancellationToken::CanBeCanceled() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->canceled.load() || !state_->disposed;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceled();
}

// The cancelled check and the insertion share one lock, so a cancel comes either before, and the
// callback runs here, or after, and finds it in the map.
CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!state_ || !callback) return {};
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->canceled.load()) {
            if (state_->disposed) return {};
            std::uint64_t id = ++state_->lastId;
            state_->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(state_, id);
        }
    }
    RunCallback(callback);
    return {};
}

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource::~CancellationTokenSource() {
    Detach();
}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        Detach();
        state_ = std::move(other.state_);
        links_ = std::move(other.links_);
    }
    return *this;
}

// A null state means a moved-from source. The callbacks are destroyed after the lock is released,
// since their captures may call back into this state.
void CancellationTokenSource::Detach() {
    links_.clear();
    if (!state_) return;
    std::map<std::uint64_t, std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->disposed = true;
        dropped.swap(state_->callbacks);
    }
    state_.reset();
}

void CancellationTokenSource::Cancel() {
    if (state_) state_->Cancel();
}

bool CancellationTokenSource::IsCancellationRequested() const {
    return state_ && state_->canceled.load();
}

// With a live token A and a cancelled token B, registering on B runs the lambda at once, so the
// returned source is already cancelled.
CancellationTokenSource CancellationTokenSource::CreateLinked(const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource linked;
    std::weak_ptr<detail::CancellationState> weak = linked.state_;
    for (const auto& token : tokens) {
        // Weak: a parent outliving the linked source must not keep it alive.
        auto registration = token.Register([weak] {
            if (auto state = weak.lock()) state->Cancel();
        });
        linked.links_.push_back(std::move(registration));
    }
    return linked;
}

}  // namespace engine
