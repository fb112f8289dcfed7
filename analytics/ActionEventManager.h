#pragma once
// Stand-in of the ad-event-optimisation counters: counters registered by key, each
// AddValue kept in order. Only registered keys count; an unknown key is an error.
#include <cstdint>
#include <string>
#include <vector>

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
