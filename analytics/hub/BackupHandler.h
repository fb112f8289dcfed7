#pragma once
// On iOS an event sent while the app quits can crash it: once the quit is announced the hub
// hands events here, the whole kept list is stored under one preference key, and after the
// next start (first scene loaded) the list is read back, deleted, and logged again through the
// hub. Elsewhere nothing is kept. Events reach BackupLogEvent from any thread: the list and
// its stored copy change under one lock, and the store is written on the main thread (the
// preference store serves no other).
#include <string>
#include <vector>

#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/EventParameters.h"

namespace Analytics {

// One kept event: the name as the caller gave it, its mask, and the data of a copy of its
// parameters.
struct LogEventBackup {
    std::string eventName;
    ANALYTICS_TYPE analyticsType = ANALYTICS_TYPE::NONE;
    std::optional<EventParameters::Data> eventParamData;
};

class BackupHandler {
  public:
    static constexpr const char* BACKUP_LOGS_OBJECT_KEY = "TivraPlatform_BackupLogs_Objects";
    static constexpr const char* OLD_BACKUP_LOGS_ARRAY_KEY = "TivraPlatform_BackupLogs_Array";
    static constexpr const char* OLD_BACKUP_LOGS_DICT_KEY = "TivraPlatform_BackupLogs_Dict";

    // Subscribes WantsToQuit to the engine's quit request.
    static void BindEvents();
    // Notes the quit for the rest of the run; never vetoes it.
    static bool WantsToQuit();
    // Quitting on iOS.
    static bool CanOccurCrash();
    static void BackupLogEvent(const std::string& eventName, ANALYTICS_TYPE analyticsType,
                               const EventParameters& eventParameters);
    // Writes the kept list to its preference key (main thread; a worker's backup asks the
    // main thread to do it, and the quit itself does it once more).
    static void StoreBackupLogs();
    // After the first scene: reads the kept list, deletes the keys (also the two older ones),
    // and logs each kept event again in stored order.
    static void SendBackupLogs();
    // Deletes the three keys and empties both lists.
    static void Clear();

    static std::vector<LogEventBackup> BackupLogs();
    static void ResetForTests();
};

}  // namespace Analytics
