#pragma once
// The registry of keyed local notifications: register a key for a date or a number of hours
// from now (registering it again replaces it), cancel by key, cancel all. Each notification
// gets the smallest free slot index; the list and each key's index live in the preference
// store ("Alarm", "KV_ALARM_" + key), so the registry survives restarts. A back end that
// refuses to schedule or cancel makes the operation answer Fail, and the saved list keeps
// only what is really scheduled.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/time/DateTime.h"
#include "platform/notification/AlarmBackend.h"
#include "platform/notification/AlarmEntry.h"

namespace TivraPlatform {

class Alarm {
  public:
    using Entry = AlarmEntry;
    static constexpr const char* PREFIX = "KV_ALARM_";
    static constexpr const char* SaveKey = "Alarm";

    static std::int32_t Init();
    // Date form: alarmTime is local time; a time not after now does nothing (Success).
    static std::int32_t Register(const std::string& key, const std::optional<std::string>& title,
                                 const std::optional<std::string>& message,
                                 const TivraModule::DateTime& alarmTime, bool isSoundEnabled = true,
                                 bool bigText = false,
                                 const std::optional<std::string>& pictureName = std::nullopt,
                                 const std::optional<std::string>& background = std::nullopt);
    // Hours form: intervalHours from now.
    static std::int32_t Register(const std::string& key, const std::optional<std::string>& title,
                                 const std::optional<std::string>& message, double intervalHours,
                                 bool isSoundEnabled = true, bool bigText = false,
                                 const std::optional<std::string>& pictureName = std::nullopt,
                                 const std::optional<std::string>& background = std::nullopt);
    static std::int32_t Unregister(const std::string& key);
    static std::int32_t AllUnregister();
    static std::int32_t AlarmCount();
    static const std::vector<Entry>& Entrys();

    // The back end; chosen on first use (Android when the device bridge is there, else the
    // logging one). Installing one does not reload the list.
    static void SetBackend(std::shared_ptr<IAlarmBackend> backend);
    static IAlarmBackend& Backend();

    // Back to class load: the next use runs the static initializer again.
    static void ResetForTests();

  private:
    static void EnsureInitialized();
    static std::int32_t RegisterInternal(const std::string& key, const std::optional<std::string>& title,
                                         const std::optional<std::string>& message,
                                         const TivraModule::DateTime& date, bool isSoundEnabled, bool bigText,
                                         const std::optional<std::string>& pictureName,
                                         const std::optional<std::string>& background);
    static std::int32_t UnregisterInternal(std::int32_t index);
    static std::vector<Entry> GetUnregisterEntrys(std::int32_t index);
    static void WriteEntrys();
};

}  // namespace TivraPlatform
