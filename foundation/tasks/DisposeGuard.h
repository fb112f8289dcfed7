#pragma once
// A scope guard: the start action runs when it is made, the end action when it is
// disposed (at the end of its scope, or earlier by Dispose; each Dispose runs it again).
#include <cstdint>
#include <functional>

namespace TivraModule {

class DisposeGuard {
  public:
    // A failing start goes to the caller.
    DisposeGuard(const std::function<void()>& start, std::function<void()> end);
    virtual ~DisposeGuard();
    DisposeGuard(const DisposeGuard&) = delete;
    DisposeGuard& operator=(const DisposeGuard&) = delete;

    // Runs the end action under the guard (a failure is logged); Success or Fail.
    virtual std::int32_t Dispose();

  private:
    std::function<void()> end_;
};

}  // namespace TivraModule
