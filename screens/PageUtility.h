#pragma once
// Page changes as the game's code asks for them ("MainScene", "PlayScene" with a mode),
// over a replaceable port. The screens subsystem installs the real change; until then a
// change goes nowhere.
#include <any>
#include <functional>
#include <string>

namespace Screens {

class PageUtility {
  public:
    using Port = std::function<void(const std::string& name, const std::any& param)>;

    // Returns at once; the change happens later.
    static void Change(const std::string& name, const std::any& param = {});
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Screens
