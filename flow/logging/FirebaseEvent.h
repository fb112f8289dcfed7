#pragma once
// One-time retention events on chosen days after install, to Firebase Analytics and to
// AppsFlyer, and Firebase events held back until Firebase has finished starting.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Routine.h"

namespace Flow {

class FirebaseEvent {
  public:
    static constexpr const char* RetentionKeyFormat = "RE_D{}";

    // When today is one of the days after install and its events were not sent yet: marks
    // the day under "RE_D{day}" and saves, then sends "fb_d{day}" and "ap_d{day}". Without a
    // list it fails before anything is written or sent.
    static std::int32_t RetentionEvent(const std::optional<std::vector<std::int32_t>>& daysToCheck);
    // Logs the parameterless event as soon as Firebase's start-up check has ended.
    static std::int32_t LogEvent(const std::string& eventName);
    // Tests the flag at once, then once a second of game time, until it holds; then acts.
    static engine::RoutinePtr CoWaitFireBaseInit(std::function<void()> action);
};

}  // namespace Flow
