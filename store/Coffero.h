#pragma once
// Whether the user is a paying user, over a replaceable answer; false until the store
// subsystem installs its answer (the board then keeps room for a banner).
#include <functional>

namespace Store {

class Coffero {
  public:
    using Port = std::function<bool()>;

    static bool IsRich();
    // Whether the store connection finished initialising; true until the store subsystem
    // installs its own answer (tests set it).
    static bool IsInitialized();
    static void SetInitialized(bool initialized);
    // Empty restores the default answer.
    static void SetPort(Port port);
    // The default answers: not rich, initialised.
    static void ResetForTests();
};

}  // namespace Store
