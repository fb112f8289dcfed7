#pragma once
// Stand-in of the ad-event-optimisation counters: counters registered by key, each
// AddValue kept in order. Only registered keys count; an unknown key is an error.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEvents.h"

namespace Analytics {

class ActionEventManager {
  public:
    struct Added {
        std::string key;
        std::int32_t value = 0;
        bool operator==(const Added&) const = default;
    };

    // Registers a counter under its key (again: no change).
    static void SetActionEvent(const std::string& key);
    // Registers the counter under its Key() and keeps it; null or a key already registered
    // changes nothing.
    static void SetActionEvent(std::shared_ptr<ActionEvent> actionEvent);
    // The counters given by class, in registration order.
    static std::vector<std::shared_ptr<ActionEvent>> ActionEvents();
    // Recorded; nothing is fetched yet. Null is ignored.
    static void SetActionEventConfigHelper(std::shared_ptr<IActionEventConfigHelper> configHelper);
    static std::shared_ptr<IActionEventConfigHelper> ActionEventConfigHelper();
    static bool HasActionEvent(const std::string& key);
    // Adds to a registered counter; an unknown key logs an error and changes nothing.
    static void AddValue(const std::string& key, std::int32_t value);
    // The counter's total, 0 for an unknown key.
    static std::int64_t GetValue(const std::string& key);
    // Every accepted AddValue, in order.
    static std::vector<Added> AddedValues();

    static void ResetForTests();
};

}  // namespace Analytics
