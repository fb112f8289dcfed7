#pragma once
// Whether the user is a paying user, over a replaceable answer; false until the store
// subsystem installs its answer (the board then keeps room for a banner).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Store {

class Coffero {
  public:
    using Port = std::function<bool()>;

    static bool IsRich();
    // Whether the store connection finished initialising; true until the store subsystem
    // installs its own answer (tests set it).
    static bool IsInitialized();
    static void SetInitialized(bool initialized);
    // Opens the page of the app named by storeParam (none: this app) in the running
    // platform's store, its review page when asked. Stand-in: logged and recorded.
    static void OpenStore(const std::optional<std::string>& storeParam, bool reviewPage);
    struct OpenStoreCall {
        std::optional<std::string> storeParam;
        bool reviewPage = false;
    };
    static const std::vector<OpenStoreCall>& OpenStoreCalls();

    // Empty restores the default answer.
    static void SetPort(Port port);
    // The default answers: not rich, initialised; no recorded store openings.
    static void ResetForTests();
};

}  // namespace Store
