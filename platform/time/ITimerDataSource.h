#pragma once
// Where the game keeps its countdowns: a start and an end date per timer key. The game
// supplies the implementation; the timer manager holds none of the dates itself.
#include <cstdint>

#include "foundation/time/DateTime.h"

namespace TivraModule::TimeUtility {

class ITimerDataSource {
  public:
    virtual ~ITimerDataSource() = default;
    // True and the stored dates when a timer is stored under the key.
    virtual bool GetTimer(std::int32_t key, DateTime& startTime, DateTime& endTime) = 0;
    // Stores or replaces the timer.
    virtual void SaveTimer(std::int32_t key, const DateTime& startTime, const DateTime& endTime) = 0;
    virtual void ClearTimer(std::int32_t key) = 0;
};

}  // namespace TivraModule::TimeUtility
