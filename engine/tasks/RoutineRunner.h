#pragma once
// The scheduler's side of the step routines: it steps them in its frame hooks.
#include "engine/core/FrameLoop.h"

namespace engine::detail {

class RoutineRunner {
  public:
    // Steps the routines due in this phase (routines or end of frame).
    static void Step(FramePhase phase);
    // Drops every routine (tests).
    static void Reset();
};

}  // namespace engine::detail
