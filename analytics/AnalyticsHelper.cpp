#include "analytics/AnalyticsHelper.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "foundation/diagnostics/Debugger.h"

namespace Analytics {

namespace {

std::shared_ptr<IAnalyticsPort>& Port() {
    static std::shared_ptr<IAnalyticsPort> port;
    return port;
}

// Analytics must never break the game: a failure of the port is only logged.
template <typename F>
void Forward(const char* what, F&& call) {
    std::shared_ptr<IAnalyticsPort> port = Port();
    if (!port) return;
    try {
        call(*port);
    } catch (const std::exception& e) {
        TivraModule::Debugger::Warning(fmt::format("AnalyticsHelper.{} failed: {}", what, e.what()));
    } catch (...) {
        TivraModule::Debugger::Warning(fmt::format("AnalyticsHelper.{} failed", what));
    }
}

}  // namespace

std::string ToText(const AnalyticsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    return fmt::format("{}", std::get<float>(value));
}

void IAnalyticsPort::LogTypedEvent(const std::string& eventName, const std::vector<AnalyticsValue>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const AnalyticsValue& v : values) texts.push_back(ToText(v));
    LogEvent(eventName, texts);
}

void AnalyticsHelper::LogEventValues(const std::string& eventName,
                                     const std::vector<AnalyticsValue>& values) {
    Forward("LogEvent", [&](IAnalyticsPort& p) { p.LogTypedEvent(eventName, values); });
}

void AnalyticsHelper::LogEvent(const std::string& eventName, const std::vector<std::string>& values) {
    Forward("LogEvent", [&](IAnalyticsPort& p) { p.LogEvent(eventName, values); });
}

namespace {
std::vector<std::string>& DeleteTokens() {
    static std::vector<std::string> tokens;
    return tokens;
}
}  // namespace

void AnalyticsHelper::LogAccountDeleteSucceed(const std::string& token) {
    DeleteTokens().push_back(token);
    LogEvent("account_deletion", std::vector<std::string>{"success"});
}

const std::vector<std::string>& AnalyticsHelper::AccountDeleteSucceedTokens() {
    return DeleteTokens();
}

void AnalyticsHelper::ResetForTests() {
    SetPort(nullptr);
    DeleteTokens().clear();
}

void AnalyticsHelper::StartStageEvent(const std::string& stage, std::int32_t level) {
    Forward("StartStageEvent", [&](IAnalyticsPort& p) { p.StartStageEvent(stage, level); });
}

void AnalyticsHelper::EndStageEvent(bool state, std::int32_t starCount, float narrowness,
                                    std::int32_t level) {
    Forward("EndStageEvent",
            [&](IAnalyticsPort& p) { p.EndStageEvent(state, starCount, narrowness, level); });
}

void AnalyticsHelper::SetPort(std::shared_ptr<IAnalyticsPort> port) {
    Port() = std::move(port);
}

void AnalyticsRecorder::LogEvent(const std::string& eventName, const std::vector<std::string>& values) {
    events.push_back({eventName, values});
    std::string line = "LogEvent(" + eventName;
    for (const std::string& v : values) line += ", " + v;
    calls.push_back(line + ")");
}

void AnalyticsRecorder::LogTypedEvent(const std::string& eventName,
                                      const std::vector<AnalyticsValue>& values) {
    typedEvents.push_back({eventName, values});
    IAnalyticsPort::LogTypedEvent(eventName, values);
}

void AnalyticsRecorder::StartStageEvent(const std::string& stage, std::int32_t level) {
    calls.push_back(fmt::format("StartStageEvent({}, {})", stage, level));
}

void AnalyticsRecorder::EndStageEvent(bool state, std::int32_t starCount, float narrowness,
                                      std::int32_t level) {
    calls.push_back(fmt::format("EndStageEvent({}, {}, {}, {})", state, starCount, narrowness, level));
}

}  // namespace Analytics
