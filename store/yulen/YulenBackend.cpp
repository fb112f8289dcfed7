/*
 * Sends the inbox requests as JSON POSTs and turns each reply into a typed result or none. The
 * public calls log, check their arguments and hand a path and body to CallRestApi, which sends the
 * request, then checks and parses the reply. Two states live side by side: the configuration
 * section, replaced when the target environment changes, and the address and time-out copied from
 * it at the first request, which then stay as they are. An environment change therefore reaches
 * the requests only if it comes before the first one.
 */
#include "store/yulen/YulenBackend.h"

#include "backend/config/ConfigManager.h"
#include "backend/mirrane/AnswerCheck.h"
#include "backend/rest/BackendRequestHeader.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/WebRequestHelper.h"
#include "platform/util/JsonValidator.h"

namespace Store::Yulen {

using TivraModule::Assertion;
using TivraModule::TivraLogger;

namespace {

struct ConfigState {
    std::optional<YulenConfig> config;
    std::optional<engine::EventToken> subscription;
};
// The state is built on the first call, so use during start-up does not depend on the
// initialization order of other files. That call also registers the test reset, once.
ConfigState& C() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Yulen::YulenConfig", &YulenConfig::ResetForTests);
    static ConfigState state;
    return state;
}

// Address and time-out taken at the first request, for the life of the process.
struct Settings {
    bool ready = false;
    std::string apiRootUrl;
    float timeOutSec = 15;
};
std::optional<Settings>& FirstUse() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Yulen::Backend", &Backend::ResetForTests);
    static std::optional<Settings> settings;
    return settings;
}
// A section without a url counts as missing. That outcome is stored too, with ready false, so
// later requests end at once and the error is logged a single time, even if a section turns up
// afterwards.
const Settings& Setup() {
    if (!FirstUse()) {
        Settings settings;
        std::optional<YulenConfig> config = YulenConfig::Config();
        if (config && config->url) {
            settings.ready = true;
            settings.apiRootUrl = *config->url;
            settings.timeOutSec = static_cast<float>(config->timeOutSec);
        } else {
            TivraLogger::LogError("Yulen :: Backend :: no \"yulen\" section: the gift inbox is off for this run");
        }
        FirstUse() = settings;
    }
    return *FirstUse();
}

bool Empty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// The arguments are taken by value because the coroutine must own them across the await. The path
// brings its own leading slash, since it is joined to the root as it is. An empty paramJsonStr
// sends no body, whereas the text "null" is sent as one.
template <typename T>
engine::Task<std::optional<T>> CallRestApi(std::string path, std::string paramJsonStr,
                                           std::optional<std::string> accessToken) {
    const Settings& settings = Setup();
    if (!settings.ready) co_return std::nullopt;
    const std::string apiUrl = settings.apiRootUrl + path;
    const ::Backend::BackendRequestHeader header(accessToken);
    using Response = TivraModule::Network::WebResponse<std::string>;
    std::optional<Response> answer;
    try {
        engine::Task<Response> posting = TivraModule::Network::WebRequestHelper::Post(
            apiUrl, paramJsonStr.empty() ? std::nullopt : std::optional<std::string>(paramJsonStr),
            settings.timeOutSec, header.Headers());
        Response received = co_await posting;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    // Empty here only when the POST threw; a reply that carries an error text goes on to the log
    // and the checks below.
    if (!answer) co_return std::nullopt;
    const std::optional<std::string>& body = answer->second;
    TivraLogger::Log("Yulen :: Backend :: apiUrl : " + apiUrl);
    TivraLogger::Log("Yulen :: Backend :: error text : " + answer->first.text.value_or(""));
    TivraLogger::Log("Yulen :: Backend :: resultStr : " + body.value_or(""));
    // This check has to come first, because the next line dereferences the body, which is
    // optional.
    if (!TivraPlatform::Mirrane::AnswerCheck::Passes("Yulen", body, answer->first)) co_return std::nullopt;
    if (!TivraPlatform::JsonValidator::Validate(*body)) co_return std::nullopt;
    try {
        // Malformed text makes parse throw and an unsuitable field can make get throw; both end in
        // the catch below.
        co_return nlohmann::ordered_json::parse(*body).get<T>();
    } catch (const std::exception& failure) {
        Assertion::Check(false, apiUrl + "::fail deserialize : " + failure.what());
    }
    co_return std::nullopt;
}

}  // namespace

std::optional<YulenConfig> YulenConfig::Config() {
    // Only a section that was found is held, so while there is none each call asks ConfigManager
    // again.
    if (!C().config) C().config = ::Backend::ConfigManager::GetConfig<YulenConfig>(::Backend::ConfigKey::Yulen);
    return C().config;
}

std::int32_t YulenConfig::TimeOutSec() {
    auto config = Config();
    return config ? config->timeOutSec : 15;
}

void YulenConfig::OnChangeTargetEnvironment(::Backend::Environment environment) {
    C().config = ::Backend::ConfigManager::GetConfig<YulenConfig>(environment, ::Backend::ConfigKey::Yulen);
}

void YulenConfig::AfterAssembliesLoaded() {
    auto& changed = ::Backend::ConfigManager::OnChangeTargetEnvironment();
    // Removing the earlier handler first keeps a repeated call from leaving two subscriptions.
    if (C().subscription) changed.Remove(*C().subscription);
    C().subscription = changed.Add([](::Backend::Environment environment) { OnChangeTargetEnvironment(environment); });
}

void YulenConfig::ResetForTests() {
    // The token is lost once the state is replaced, so the handler is removed before that.
    if (C().subscription) ::Backend::ConfigManager::OnChangeTargetEnvironment().Remove(*C().subscription);
    C() = ConfigState{};
}

engine::Task<std::optional<LoadItemsResult>> Backend::LoadItems(std::optional<std::string> accessToken) {
    TivraLogger::Log("Yulen :: Backend :: LoadItems");
    Assertion::Check(!Empty(accessToken), "Backend.LoadItems accessToken instance is null or empty");
    return CallRestApi<LoadItemsResult>("/LoadItems", "", std::move(accessToken));
}

engine::Task<std::optional<ReceiveItemsResult>> Backend::ReceiveItems(std::optional<std::string> accessToken,
                                                                      std::optional<ReceiveItemsParam> param) {
    const std::string body = param ? nlohmann::ordered_json(*param).dump() : std::string("null");
    TivraLogger::Log("Yulen :: Backend :: ReceiveItems param : " + body);
    Assertion::Check(!Empty(accessToken), "Backend.ReceiveItems accessToken instance is null or empty");
    Assertion::Check(param.has_value(), "Backend.ReceiveItems param instance is null");
    return CallRestApi<ReceiveItemsResult>("/ReceiveItems", body, std::move(accessToken));
}

engine::Task<std::optional<ReceiveMultipleItemsResult>> Backend::ReceiveMultipleItems(
    std::optional<std::string> accessToken, std::optional<ReceiveMultipleItemsParam> param) {
    Assertion::Check(!Empty(accessToken), "Backend.ReceiveMultipleItems accessToken instance is null or empty");
    Assertion::Check(param.has_value(), "Backend.ReceiveMultipleItems param instance is null");
    const std::string body = param ? nlohmann::ordered_json(*param).dump() : std::string("null");
    TivraLogger::Log("Yulen :: Backend :: ReceiveMultipleItems param : " + body);
    return CallRestApi<ReceiveMultipleItemsResult>("/ReceiveMultipleItems", body, std::move(accessToken));
}

// For example, "ok" is taken, while "", "failure" and a missing result are not. The comparison is
// exact, so "Failure" would count as taken.
bool Backend::Accepted(const std::optional<ReceiveItemsResult>& answer) {
    return answer && answer->result && !answer->result->empty() && *answer->result != "failure";
}

void Backend::ResetForTests() {
    FirstUse().reset();
}

}  // namespace Store::Yulen
