#pragma once
// Stand-in for the AppsFlyer attribution SDK as the game calls it: an in-app event sent by
// name with a map of text values. Nothing leaves the machine; each event is kept in order
// (and written to the console).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace AppsFlyerSdk {

class AppsFlyer {
  public:
    struct Event {
        std::string name;
        std::map<std::string, std::string> values;
        bool operator==(const Event&) const = default;
    };

    static void SendEvent(const std::string& name, const std::map<std::string, std::string>& values);
    // The SDK's device id; "" until the SDK keeps one.
    static std::string getAppsFlyerId();

    // Every event sent since start-up (or the last reset), in order.
    static std::vector<Event> SentEvents();
    // Called with each one as it goes out (tests check what was done before it).
    static void SetObserver(std::function<void(const Event& event)> observer);
    // No events kept, no observer.
    static void ResetForTests();
};

}  // namespace AppsFlyerSdk
