#pragma once
// The action-event counters the puzzle bumps, over a replaceable port; silent until the
// analytics side of the flow subsystem installs its logger.
#include <functional>

namespace Flow {

class ActionEventLogger {
  public:
    using Port = std::function<void()>;

    static void SendCompleteLevelLog();
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Flow
