#pragma once
// Stand-in for Firebase Analytics as the game calls it: an event logged by name. There is
// no Firebase on this machine, so each event is kept in order (and written to the console)
// for whoever wants to see what would have gone out.
#include <functional>
#include <string>
#include <vector>

namespace FirebaseSdk {

class FirebaseAnalytics {
  public:
    // An event without parameters.
    static void LogEvent(const std::string& name);

    // Every event logged since start-up (or the last reset), in order.
    static std::vector<std::string> LoggedEvents();
    // Called with each one as it goes out (tests check what was done before it).
    static void SetObserver(std::function<void(const std::string& name)> observer);
    // No events kept, no observer.
    static void ResetForTests();
};

}  // namespace FirebaseSdk
