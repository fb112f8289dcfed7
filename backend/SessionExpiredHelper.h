#pragma once
// The session-expired popup: says the session has ended and quits the app on OK.
#include <cstdint>

#include "engine/tasks/Task.h"

namespace Backend {

class SessionExpiredHelper {
  public:
    // Success once OK is tapped (the app quits right after); Fail when the popup could not
    // be built.
    static engine::Task<std::int32_t> Show();
};

}  // namespace Backend
