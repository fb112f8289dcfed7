#pragma once
// The back-end services' readiness wait: asks once per second of scaled game time, at most a
// number of rounds, logging each wait and the outcome with the caller's lines. Main thread.
#include <functional>
#include <string>

#include "engine/tasks/Task.h"

namespace TivraPlatform::Mirrane {

struct ReadinessLines {
    std::string complete;  // when the answer turns true
    std::string wait;      // before each one-second wait
    std::string timeout;   // after the last wait, without asking again
};

// True as soon as `ready` answers true; false after `rounds` waits.
engine::Task<bool> WaitRounds(std::function<bool()> ready, ReadinessLines lines, int rounds = 15);

}  // namespace TivraPlatform::Mirrane
