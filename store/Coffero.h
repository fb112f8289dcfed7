#pragma once
// Whether the user is a paying user, over a replaceable answer; false until the store
// subsystem installs its answer (the board then keeps room for a banner).
#include <functional>

namespace Store {

class Coffero {
  public:
    using Port = std::function<bool()>;

    static bool IsRich();
    // Empty restores the default answer.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Store
