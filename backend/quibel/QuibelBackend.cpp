#include "backend/quibel/QuibelBackend.h"

#include "backend/mirrane/AnswerCheck.h"
#include "backend/quibel/QuibelConfig.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/WebRequestHelper.h"

namespace TivraPlatform::Quibel {
namespace {

using TivraModule::Assertion;
using TivraModule::TivraLogger;
using TivraModule::Network::WebRequestHelper;

struct State {
    bool ready = false;
    std::optional<std::string> root;
    float timeout = 15.0f;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Quibel::Backend", &Backend::ResetForTests);
    static State state;
    return state;
}

const State& FirstUse() {
    State& s = S();
    if (s.ready) return s;
    std::optional<QuibelConfig> config = QuibelConfig::Config();
    s.timeout = 15.0f;
    s.root.reset();
    if (config && config->url) s.root = *config->url + "/user";
    if (config) s.timeout = static_cast<float>(config->timeOutSec);
    s.ready = true;
    return s;
}

}  // namespace

engine::Task<std::optional<std::string>> Backend::Send(std::string apiUrl,
                                                       std::optional<std::string> requestJsonStr,
                                                       std::optional<engine::HttpHeaders> headers) {
    using Response = TivraModule::Network::WebResponse<std::string>;
    Assertion::Check(!apiUrl.empty(), "Quibel :: Backend :: CallRestApi : apiUrl is null or empty");
    Assertion::Check(requestJsonStr && !requestJsonStr->empty(),
                     "Quibel :: Backend :: CallRestApi : requestJsonStr is null or empty");
    const std::string body = requestJsonStr.value_or("");
    std::optional<Response> answer;
    try {
        engine::Task<Response> posting =
            WebRequestHelper::Post(apiUrl, std::move(requestJsonStr), FirstUse().timeout, std::move(headers));
        Response received = co_await posting;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    if (!answer) co_return std::nullopt;
    std::optional<std::string> text;
    try {
        TivraLogger::Log("Quibel :: Backend :: apiUrl : " + apiUrl);
        TivraLogger::Log("Quibel :: Backend :: requestJsonStr : " + body);
        if (Mirrane::AnswerCheck::Passes("Quibel", answer->second, answer->first)) {
            TivraLogger::Log("Quibel :: Backend :: resultStr : " + *answer->second);
            text = std::move(answer->second);
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    co_return text;
}

std::optional<std::string> Backend::ApiRootUrl() {
    return FirstUse().root;
}

float Backend::TimeOutSec() {
    return FirstUse().timeout;
}

void Backend::ResetForTests() {
    State& s = S();
    s.ready = false;
    s.root.reset();
    s.timeout = 15.0f;
}

}  // namespace TivraPlatform::Quibel
