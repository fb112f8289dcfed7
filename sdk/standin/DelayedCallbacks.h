#pragma once
// The thread a stand-in SDK answers on: work posted with a delay of real time runs there in
// due order, as a real SDK calls back from its own thread. Shared by the stand-ins that
// answer later (consent, tracking permission, age signals).
#include <functional>
#include <memory>

namespace StandIn {

class DelayedCallbacks {
  public:
    DelayedCallbacks();
    ~DelayedCallbacks();
    DelayedCallbacks(const DelayedCallbacks&) = delete;
    DelayedCallbacks& operator=(const DelayedCallbacks&) = delete;

    // Runs `work` on the thread after `delayMs` milliseconds (0 or less: as soon as it can).
    void Post(int delayMs, std::function<void()> work);
    // Blocks until nothing posted is waiting or running, or the time ran out (false then).
    bool WaitIdle(int maxMilliseconds);
    // Drops what is waiting; work already running finishes first.
    void Cancel();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace StandIn
