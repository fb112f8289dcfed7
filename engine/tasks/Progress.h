#pragma once
// Progress reports: a receiver of values (IProgress) and one that hands each to a callback
// on the main thread (directly when reported there, else posted to it).
#include <functional>
#include <memory>
#include <utility>

#include "engine/tasks/Scheduler.h"

namespace engine {

template <typename T>
class IProgress {
  public:
    virtual ~IProgress() = default;
    virtual void Report(T value) = 0;
};

template <typename T>
class Progress final : public IProgress<T> {
  public:
    Progress() = default;
    explicit Progress(std::function<void(T)> handler)
        : handler_(std::make_shared<std::function<void(T)>>(std::move(handler))) {}

    void Report(T value) override {
        if (!handler_ || !*handler_) return;
        // Weak: a report posted from a worker is dropped once this Progress is gone.
        std::weak_ptr<std::function<void(T)>> weak = handler_;
        detail::RunOnMainThread([weak, value] {
            if (auto handler = weak.lock()) (*handler)(value);
        });
    }

  private:
    std::shared_ptr<std::function<void(T)>> handler_;
};

}  // namespace engine
