#include "analytics/AnalyticsSenders.h"

#include <algorithm>
#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Analytics {

namespace {
std::vector<std::shared_ptr<IAnalyticsSender>>& List() {
    static std::vector<std::shared_ptr<IAnalyticsSender>> senders;
    return senders;
}
}  // namespace

const char* AnalyticsTypeName(ANALYTICS_TYPE type) {
    switch (type) {
        case ANALYTICS_TYPE::STRELL:
            return "STRELL";
        case ANALYTICS_TYPE::FIREBASE:
            return "FIREBASE";
        case ANALYTICS_TYPE::APPSFLYER:
            return "APPSFLYER";
    }
    return "UNKNOWN";
}

void AnalyticsSenders::AddSender(std::shared_ptr<IAnalyticsSender> sender) {
    if (!sender) {
        TivraModule::Debugger::Warning("AnalyticsHelper.AddSender sender is null");
        return;
    }
    const ANALYTICS_TYPE type = sender->Type();
    auto& list = List();
    if (std::any_of(list.begin(), list.end(), [type](const auto& s) { return s->Type() == type; })) {
        TivraModule::Debugger::Warning(
            std::string("AnalyticsHelper.AddSender already has a sender of type ") + AnalyticsTypeName(type));
        return;
    }
    list.push_back(std::move(sender));
}

std::vector<std::shared_ptr<IAnalyticsSender>> AnalyticsSenders::Senders() {
    return List();
}

void AnalyticsSenders::ResetForTests() {
    List().clear();
}

void AnalyticsHelper::AddSender(std::shared_ptr<IAnalyticsSender> sender) {
    AnalyticsSenders::AddSender(std::move(sender));
}

std::int32_t AppsFlyerManager::Initialize() {
    return TivraModule::TivraConstants::Success;
}

}  // namespace Analytics
