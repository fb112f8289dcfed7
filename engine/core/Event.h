#pragma once
// A multicast callback list with add and remove; handlers added or removed while
// raising take effect from the next raise.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler handler) {
        EventToken token = ++lastToken_;
        handlers_.push_back({token, std::move(handler)});
        return token;
    }
    void Remove(EventToken token) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->first == token) {
                handlers_.erase(it);
                return;
            }
        }
    }
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    std::size_t Count() const { return handlers_.size(); }

    void Raise(Args... args) const {
        auto copy = handlers_;
        for (auto& entry : copy) {
            if (entry.second) entry.second(args...);
        }
    }

  private:
    std::vector<std::pair<EventToken, Handler>> handlers_;
    EventToken lastToken_ = 0;
};

}  // namespace engine
