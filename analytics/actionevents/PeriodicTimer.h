#pragma once
// The timer that resets the daily counters: one condition per period, each with its saved
// start ("PC_1_0_0_From" for one day), checked every 10 s of game time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "foundation/time/DateTime.h"

namespace Analytics {

class PeriodicCondition {
  public:
    PeriodicCondition(std::string key, TivraModule::TimeSpan period);

    const std::string& key() const { return key_; }
    TivraModule::TimeSpan Period() const { return period_; }
    engine::Event<> OnTimeCallback;

    // Raises OnTimeCallback and restarts the period once it has passed.
    std::int32_t Check();

  private:
    friend class PeriodicTimer;
    // Saved as "yyyy-MM-dd HH:mm:ss"; midnight of the install date while nothing is saved.
    TivraModule::DateTime From() const;
    void SetFrom(const TivraModule::DateTime& from);
    bool IsOnTime() const;
    // From = today's midnight.
    std::int32_t Reset();

    std::string key_;
    TivraModule::TimeSpan period_;
};

class PeriodicTimer {
  public:
    static std::int32_t Add(TivraModule::TimeSpan period, std::function<void()> callback);
    // Starts the endless check loop; the first check runs at once.
    static std::int32_t Start();

    // "PC_{days}_{hours}_{minutes}".
    static std::string PeriodToKey(TivraModule::TimeSpan period);
    static std::int32_t Check();
    static std::size_t ConditionCount();
    // Drops the conditions and ends the loop (tests).
    static void ResetForTests();
};

}  // namespace Analytics
