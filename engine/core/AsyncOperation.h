#pragma once
// A pending engine operation (scene load, resource load, web request): polled once
// a frame, or awaited by a task.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    bool allowSceneActivation = true;
    int priority = 0;

    // Called once when done (at once if it already is).
    void OnCompleted(std::function<void(AsyncOperation&)> callback) {
        if (done_) {
            callback(*this);
            return;
        }
        completed_.push_back(std::move(callback));
    }

    void SetProgress(float p) { progress_ = p; }
    void Complete() {
        if (done_) return;
        done_ = true;
        progress_ = 1.0f;
        auto callbacks = std::move(completed_);
        completed_.clear();
        for (auto& c : callbacks) c(*this);
    }

  private:
    bool done_ = false;
    float progress_ = 0.0f;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
