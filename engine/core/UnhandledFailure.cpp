/*
 * Keeps one list of failure listeners behind a mutex and passes each reported exception to them.
 * Report copies the callbacks under the lock and runs them after releasing it, so a listener may
 * add or remove listeners, or report again, without deadlocking.
 */
#include "engine/core/UnhandledFailure.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct Listeners {
    std::mutex mutex;
    std::vector<std::pair<UnhandledFailure::Token, UnhandledFailure::Listener>> list;
    UnhandledFailure::Token next = 0;
};

Listeners& L() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::UnhandledFailure", &UnhandledFailure::ResetForTests);
    // Allocated once and never deleted, so listeners can still be reached while other statics are
    // destroyed at exit.
    static auto* listeners = new Listeners();
    return *listeners;
}

}  // namespace

UnhandledFailure::Token UnhandledFailure::AddListener(Listener listener) {
    Listeners& l = L();
    std::lock_guard lock(l.mutex);
    // The first token is 1. ResetForTests leaves the counter alone, so an old token cannot remove
    // a newer listener.
    const Token token = ++l.next;
    l.list.emplace_back(token, std::move(listener));
    return token;
}

void UnhandledFailure::RemoveListener(Token token) {
    Listeners& l = L();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [token](const auto& entry) { return entry.first == token; });
}

void UnhandledFailure::Report(const std::exception_ptr& failure) {
    if (!failure) return;
    std::vector<Listener> listeners;
    {
        Listeners& l = L();
        std::lock_guard lock(l.mutex);
        for (const auto& entry : l.list) listeners.push_back(entry.second);
    }
    // A listener removed after the copy was taken can still get this one call.
    for (const auto& listener : listeners) {
        try {
            if (listener) listener(failure);
        } catch (...) {
            // A listener's own failure must not escape into the code that reported.
        }
    }
}

void UnhandledFailure::ResetForTests() {
    Listeners& l = L();
    std::lock_guard lock(l.mutex);
    l.list.clear();
}

}  // namespace engine
