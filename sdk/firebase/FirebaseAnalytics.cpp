#include "sdk/firebase/FirebaseAnalytics.h"

#include <utility>

#include "engine/core/Console.h"

namespace FirebaseSdk {

namespace {
std::vector<std::string>& Logged() {
    static std::vector<std::string> events;
    return events;
}
std::function<void(const std::string& name)>& Observer() {
    static std::function<void(const std::string& name)> observer;
    return observer;
}
}  // namespace

void FirebaseAnalytics::LogEvent(const std::string& name) {
    Logged().push_back(name);
    engine::Console::Log("[FirebaseAnalytics] LogEvent " + name);
    if (auto observer = Observer()) observer(name);
}

std::vector<std::string> FirebaseAnalytics::LoggedEvents() {
    return Logged();
}

void FirebaseAnalytics::SetObserver(std::function<void(const std::string& name)> observer) {
    Observer() = std::move(observer);
}

void FirebaseAnalytics::ResetForTests() {
    Observer() = {};
    Logged().clear();
}

}  // namespace FirebaseSdk
