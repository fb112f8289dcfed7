/*
 * Runs posted functions one at a time on a single thread, each once its steady-clock due time has
 * come. Callers and the loop share one mutex and one condition variable, which signals new work,
 * the end of a callback and the stop. Cancel must not be called from inside a callback: busy stays
 * true until the callback returns, so it would wait for itself.
 */
#include "sdk/standin/DelayedCallbacks.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Console.h"

namespace StandIn {

using SteadyClock = std::chrono::steady_clock;

struct DelayedCallbacks::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    // Keyed by due time; equal times keep their posting order.
    std::multimap<SteadyClock::time_point, std::function<void()>> due;
    // True while a callback runs with the mutex released; its entry is already erased then, so an
    // empty queue alone does not mean idle.
    bool busy = false;
    bool stopping = false;
    std::thread thread;

    void Loop() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (due.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = due.begin();
            if (SteadyClock::now() < first->first) {
                // A copy: a cancel may free the entry while this waits.
                const auto when = first->first;
                changed.wait_until(lock, when);
                continue;
            }
            auto work = std::move(first->second);
            due.erase(first);
            busy = true;
            // Unlocked so that the callback can itself call Post, which takes the same mutex.
            lock.unlock();
            try {
                work();
            } catch (const std::exception& failure) {
                engine::Console::LogWarning(std::string("Stand-in callback failed: ") + failure.what());
            }
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }
};

DelayedCallbacks::DelayedCallbacks() : impl_(std::make_unique<Impl>()) {}

DelayedCallbacks::~DelayedCallbacks() {
    {
        std::lock_guard lock(impl_->mutex);
        // Entries still waiting are dropped, since the loop tests this flag before it looks at the
        // queue.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void DelayedCallbacks::Post(int delayMs, std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(impl_->mutex);
    // Started by the first Post, under the lock, so two callers cannot start two threads.
    if (!impl_->thread.joinable()) impl_->thread = std::thread([impl = impl_.get()] { impl->Loop(); });
    impl_->due.emplace(SteadyClock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0),
                       std::move(work));
    impl_->changed.notify_all();
}

bool DelayedCallbacks::WaitIdle(int maxMilliseconds) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(maxMilliseconds),
                                   [this] { return impl_->due.empty() && !impl_->busy; });
}

void DelayedCallbacks::Cancel() {
    std::unique_lock lock(impl_->mutex);
    impl_->due.clear();
    impl_->changed.wait(lock, [this] { return !impl_->busy; });
}

}  // namespace StandIn
