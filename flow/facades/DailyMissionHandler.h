#pragma once
// Whether today's daily missions are all rewarded, over a replaceable answer. Until the
// flow subsystem installs its handler the answer is true, so the end of a game shows no
// daily-mission popup.
#include <functional>

namespace Flow {

class DailyMissionHandler {
  public:
    using Port = std::function<bool()>;

    static bool CheckTodayMissionRewardComplete();
    // Empty restores the default answer.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Flow
