#include "sdk/appsflyer/AppsFlyer.h"

#include <utility>

#include "engine/core/Console.h"

namespace AppsFlyerSdk {

namespace {
std::vector<AppsFlyer::Event>& Sent() {
    static std::vector<AppsFlyer::Event> events;
    return events;
}
std::function<void(const AppsFlyer::Event& event)>& Observer() {
    static std::function<void(const AppsFlyer::Event& event)> observer;
    return observer;
}
}  // namespace

void AppsFlyer::SendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    Sent().push_back({name, values});
    std::string line = "[AppsFlyer] SendEvent " + name;
    for (const auto& [key, value] : values) line += " " + key + "=" + value;
    engine::Console::Log(line);
    if (auto observer = Observer()) observer(AppsFlyer::Event{name, values});
}

std::string AppsFlyer::getAppsFlyerId() {
    return {};
}

std::vector<AppsFlyer::Event> AppsFlyer::SentEvents() {
    return Sent();
}

void AppsFlyer::SetObserver(std::function<void(const Event& event)> observer) {
    Observer() = std::move(observer);
}

void AppsFlyer::ResetForTests() {
    Observer() = {};
    Sent().clear();
}

}  // namespace AppsFlyerSdk
