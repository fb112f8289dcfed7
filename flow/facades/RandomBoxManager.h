#pragma once
// The random-box timer as the puzzle restarts it; nothing until the flow subsystem
// installs its manager.
#include <functional>

namespace Flow {

class RandomBoxManager {
  public:
    using Port = std::function<void()>;

    static void ResetTime();
    // Empty restores the no-op.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Flow
