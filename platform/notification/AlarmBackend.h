#pragma once
// Where the alarm registry schedules and cancels: the Android layer (AlarmAndroid) or, where
// there is none, a back end that records and logs (AlarmDummy). Each answers Success, or
// Fail when something was not scheduled or not cancelled, so the saved list can follow
// what the device really holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/time/DateTime.h"
#include "platform/notification/AlarmEntry.h"

namespace TivraPlatform {

class IAlarmBackend {
  public:
    virtual ~IAlarmBackend() = default;
    virtual std::int32_t Init() = 0;
    virtual std::int32_t Register(std::int32_t index, const std::string& title, const std::string& message,
                                  const TivraModule::DateTime& date, bool isSoundEnabled, bool bigText,
                                  const std::optional<std::string>& pictureName,
                                  const std::optional<std::string>& background) = 0;
    virtual std::int32_t Unregister(const std::vector<AlarmEntry>& entries, std::int32_t index) = 0;
    // `notCancelled` receives the entries that are still scheduled.
    virtual std::int32_t AllUnregister(const std::vector<AlarmEntry>& entries,
                                       std::vector<AlarmEntry>& notCancelled) = 0;
};

}  // namespace TivraPlatform
