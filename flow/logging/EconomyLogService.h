#pragma once
// The real "Economy" event behind EconomyLog: every coin movement, coins valued at 0.25
// each; with the developer-cheat bit set it goes to the console instead of analytics.
#include <cstdint>
#include <string>

#include "flow/facades/EconomyLog.h"

namespace Flow {

class EconomyLogService {
  public:
    // Status; never throws.
    static std::int32_t SendEconomyLog(LOG_FROM from, const std::string& item, std::int32_t quantity);
};

}  // namespace Flow
