#pragma once
// Base of the pooled screen stubs that end after a fixed time: the completion waits in
// scaled game time on the engine's tasks and is owned by the waiting task, not by the
// object, so it still fires when the object went back to the pool or was destroyed
// early (a caller holding the screen lock is never left waiting).
#include <cstdint>
#include <functional>

#include "presentation/pool/Recycler.h"

namespace Screens {

class TimedStub : public TivraModule::Recycler {
  public:
    using Callback = std::function<void()>;

    // Effects started and not yet ended on this object.
    std::int32_t pendingCount() const { return pending_; }
    std::int32_t completedCount() const { return completed_; }
    // The seconds the last start waits before its completion.
    double lastWait() const { return lastWait_; }

  protected:
    TimedStub();
    // Calls `done` (may be empty) after `seconds` of scaled time; negatives wait 0.
    void CompleteAfter(double seconds, Callback done);

  private:
    void Finished();

    std::int32_t pending_ = 0;
    std::int32_t completed_ = 0;
    double lastWait_ = 0;
};

}  // namespace Screens
