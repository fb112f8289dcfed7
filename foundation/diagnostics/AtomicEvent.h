#pragma once
// A multicast callback list that any thread may add to, remove from and raise without a
// lock: the list is copied on write and swapped in by compare-and-swap; a raise walks the
// snapshot it loaded, so handlers added meanwhile run from the next raise.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TivraModule {

using ListenerToken = std::uint64_t;

template <typename... Args>
class AtomicEvent {
  public:
    using Handler = std::function<void(Args...)>;

    // Returns 0 for an empty handler (nothing is added).
    ListenerToken Add(Handler handler) {
        if (!handler) return 0;
        ListenerToken token = nextToken_.fetch_add(1) + 1;
        auto current = list_.load();
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            next->push_back({token, handler});
            std::shared_ptr<const List> desired = std::move(next);
            if (list_.compare_exchange_weak(current, desired)) return token;
        }
    }

    bool Remove(ListenerToken token) {
        auto current = list_.load();
        for (;;) {
            if (!current) return false;
            auto next = std::make_shared<List>();
            bool found = false;
            for (auto& entry : *current) {
                if (entry.token == token)
                    found = true;
                else
                    next->push_back(entry);
            }
            if (!found) return false;
            std::shared_ptr<const List> desired = std::move(next);
            if (list_.compare_exchange_weak(current, desired)) return true;
        }
    }

    void Clear() { list_.store(nullptr); }

    bool Empty() const {
        auto current = list_.load();
        return !current || current->empty();
    }

    std::size_t Count() const {
        auto current = list_.load();
        return current ? current->size() : 0;
    }

    // Handlers run on the calling thread in subscription order; a handler's failure
    // passes to the caller and the handlers after it do not run.
    void Raise(Args... args) const {
        auto snapshot = list_.load();
        if (!snapshot) return;
        for (auto& entry : *snapshot) entry.handler(args...);
    }

  private:
    struct Entry {
        ListenerToken token;
        Handler handler;
    };
    using List = std::vector<Entry>;
    std::atomic<std::shared_ptr<const List>> list_;
    std::atomic<ListenerToken> nextToken_{0};
};

}  // namespace TivraModule
