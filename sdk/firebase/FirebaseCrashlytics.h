#pragma once
// Stand-in for Firebase Crashlytics: the user id, custom keys, log lines and non-fatal
// reports, each recorded (FirebaseStandIn).
#include <exception>
#include <string>

namespace FirebaseSdk {

class Crashlytics {
  public:
    static void SetUserId(const std::string& id);
    static void SetCustomKey(const std::string& key, const std::string& value);
    static void Log(const std::string& message);
    // Recorded with the failure's message.
    static void LogException(const std::exception_ptr& failure);
};

}  // namespace FirebaseSdk
