#pragma once
// The progress reporter the start-up steps hand each other: a shared receiver of values
// from 0 to 1, or none. Reports are delivered synchronously on the caller's thread.
#include <functional>
#include <memory>
#include <utility>

#include "engine/tasks/Progress.h"

namespace TivraPlatform {

using ProgressReporter = std::shared_ptr<engine::IProgress<float>>;

class CallbackProgress final : public engine::IProgress<float> {
  public:
    explicit CallbackProgress(std::function<void(float)> handler) : handler_(std::move(handler)) {}
    void Report(float value) override {
        if (handler_) handler_(value);
    }

  private:
    std::function<void(float)> handler_;
};

inline ProgressReporter MakeProgress(std::function<void(float)> handler) {
    return std::make_shared<CallbackProgress>(std::move(handler));
}

// Reports when a reporter is given; drops the value otherwise.
inline void ReportProgress(const ProgressReporter& progress, float value) {
    if (progress) progress->Report(value);
}

}  // namespace TivraPlatform
