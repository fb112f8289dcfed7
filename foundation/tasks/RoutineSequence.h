#pragma once
// Something that hands out a step routine on request (a combinator, a wrapped task).
#include "engine/tasks/Routine.h"

namespace TivraModule {

class IRoutineSequence {
  public:
    virtual ~IRoutineSequence() = default;
    virtual engine::RoutinePtr GetEnumerator() = 0;
};

}  // namespace TivraModule
