#pragma once
// One record of the in-house log: its id (sent as "log_guid"), when it was built, its event
// name and its query fields in wire order. Shared by the sender, its send loop and the
// critical-log sender.
#include <cstdint>
#include <string>

#include "analytics/hub/EventParameters.h"
#include "foundation/time/DateTime.h"

namespace Analytics {

enum class LogState : std::int32_t { PENDING = 0, SENDING = 1, FAILURE = 2 };

struct LogSchema {
    std::string LogSchemaId;  // lower-case 8-4-4-4-12
    TivraModule::DateTime TimeStamp;
    std::string EventName;
    StringDict Log;
    LogState State = LogState::PENDING;
    std::int32_t TryCount = 0;
};

}  // namespace Analytics
