#pragma once
// Stand-in for Firebase Analytics as the game calls it: events by name (with text or
// 64-bit float parameters), the user id and properties, collection and consent, the
// instance id. Nothing leaves the machine: each call is recorded (FirebaseStandIn) and each
// event kept in order (and written to the console).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sdk/firebase/FirebaseStandIn.h"

namespace FirebaseSdk {

struct Parameter {
    std::string name;
    std::variant<std::string, double> value;
    Parameter(std::string n, std::string text) : name(std::move(n)), value(std::move(text)) {}
    Parameter(std::string n, double number) : name(std::move(n)), value(number) {}
    bool IsNumber() const { return std::holds_alternative<double>(value); }
    // "text:..." or "double:..." as recorded.
    std::string Describe() const;
    bool operator==(const Parameter&) const = default;
};

enum class ConsentType { AdStorage, AdUserData, AdPersonalization, AnalyticsStorage };
enum class ConsentStatus { Granted = 0, Denied = 1 };

class FirebaseAnalytics {
  public:
    struct Event {
        std::string name;
        std::vector<Parameter> parameters;
    };

    // An event without parameters.
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);
    static void SetUserId(const std::string& id);
    static void SetUserProperty(const std::string& key, const std::string& value);
    static void SetAnalyticsCollectionEnabled(bool enabled);
    // In the caller's order.
    static void SetConsent(const std::vector<std::pair<ConsentType, ConsentStatus>>& consent);
    static void GetAnalyticsInstanceIdAsync(Completion<std::string> completion);

    // Names of every event logged since start-up (or the last reset), in order.
    static std::vector<std::string> LoggedEvents();
    // The same with their parameters.
    static std::vector<Event> LoggedEventsWithParameters();
    // Called with each name as it goes out (tests check what was done before it).
    static void SetObserver(std::function<void(const std::string& name)> observer);
    // No events kept, no observer.
    static void ResetForTests();
};

}  // namespace FirebaseSdk
