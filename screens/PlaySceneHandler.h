#pragma once
// The play page's level-quality log as the end of a game calls it, over a replaceable
// port; silent until the screens subsystem installs the play page.
#include <functional>

namespace Screens {

class PlaySceneHandler {
  public:
    using Port = std::function<void(bool isWin)>;

    static void SendLevelQualityLog(bool isWin);
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Screens
