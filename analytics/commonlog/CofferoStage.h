#pragma once
// The stage name every common log carries: the stored name, followed by "&" and the play's
// GUID while a level play is in progress.
#include <string>

namespace Analytics {

class CofferoStage {
  public:
    static constexpr const char* COFFERO_STAGE_NAME_KEY = "COFFERO_STAGE_NAME_KEY";
    static constexpr const char* Key = COFFERO_STAGE_NAME_KEY;

    // The stored name (empty when absent), with "&" and Session while a play runs.
    static std::string StageName();
    // Stores the name and flushes the preference store.
    static void SetStageName(const std::string& stageName);

    // The GUID text of the level play in progress; empty outside one.
    static const std::string& Session();
    static void SetSession(std::string session);
};

}  // namespace Analytics
