/*
 * Queues callers for a single lock. Acquire either takes it at once or parks a completion source,
 * and the destructor of Held calls Release, which wakes the longest waiting caller or frees the
 * lock.
 */
#include "backend/mirrane/ExchangeLock.h"

#include <deque>

#include "engine/core/TestResets.h"
#include "engine/tasks/TaskCompletionSource.h"

namespace TivraPlatform::Mirrane {
namespace {

struct State {
    bool held = false;
    std::deque<engine::TaskCompletionSource<void>> waiting;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Mirrane::ExchangeLock", &ExchangeLock::ResetForTests);
    static State state;
    return state;
}

}  // namespace

ExchangeLock::Held::~Held() {
    ExchangeLock::Release();
}

engine::Task<void> ExchangeLock::Acquire() {
    State& s = S();
    if (!s.held) {
        s.held = true;
        return engine::Task<void>::Completed();
    }
    engine::TaskCompletionSource<void> turn;
    s.waiting.push_back(turn);
    return turn.Task();
}

bool ExchangeLock::IsHeld() {
    return S().held;
}

void ExchangeLock::Release() {
    State& s = S();
    // A Held that outlives ResetForTests ends here without effect, unless the lock was taken again
    // meanwhile.
    if (!s.held) return;
    if (s.waiting.empty()) {
        s.held = false;
        return;
    }
    // Handed straight to the next in line: nobody can slip in between.
    engine::TaskCompletionSource<void> next = s.waiting.front();
    // The entry leaves the queue before it is completed, so a waiter that resumes inside SetResult
    // and releases again meets the next entry, not its own.
    s.waiting.pop_front();
    next.SetResult();
}

void ExchangeLock::ResetForTests() {
    State& s = S();
    s.held = false;
    s.waiting.clear();
}

}  // namespace TivraPlatform::Mirrane
