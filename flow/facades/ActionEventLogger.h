#pragma once
// The two ad-event-optimisation counters the game feeds ("AEO_LEVEL" at the end of a game,
// "AEO_CONT" for a continue), over a replaceable port that receives the counter key;
// silent until the flow subsystem installs its logger.
#include <functional>
#include <string>

namespace Flow {

class ActionEventLogger {
  public:
    static constexpr const char* CompleteLevelKey = "AEO_LEVEL";
    static constexpr const char* ContinueKey = "AEO_CONT";
    using Port = std::function<void(const std::string& eventString)>;

    static void SendCompleteLevelLog() { SendAEOEventLog(CompleteLevelKey); }
    static void SendContinueCount() { SendAEOEventLog(ContinueKey); }
    // Adds one to the counter of that key.
    static void SendAEOEventLog(const std::string& eventString);
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Flow
