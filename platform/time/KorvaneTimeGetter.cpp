#include "platform/time/KorvaneTimeGetter.h"

#include "platform/time/TimeRequest.h"
#include "platform/time/TimeServiceSettings.h"

namespace TivraModule::TimeUtility {

KorvaneTimeGetter::KorvaneTimeGetter() : url_(TimeServiceSettings::TimeServiceUrl()) {}

TimeResult KorvaneTimeGetter::ParseBody(const std::optional<std::string>& body) {
    if (!body) return {};
    std::optional<DateTime> time = DateTime::TryParseExact(*body, BodyPattern);
    if (!time) return {};
    return TimeResult{true, *time, 0.0f};
}

engine::Task<TimeResult> KorvaneTimeGetter::GetTime() {
    // Nothing of this object is touched after the first suspension: a source switch may
    // free it while the request runs.
    engine::CancellationToken token = RenewCancelTokenSource();
    auto request = CancellableGet(url_, kTimeRequestTimeout, token);
    Network::WebResponse<std::string> response = co_await request;
    if (response.first.isNetworkError) co_return TimeResult{};
    co_return ParseBody(response.second);
}

}  // namespace TivraModule::TimeUtility
