/*
 * Takes level and version from the launch link and downloads that level's data when the version is
 * not the current one. The link's parameters come from DeepLinkReceiver through Param; SetLevel
 * and SetVersion copy them into one process-wide State, which ServiceUrl turns into the request.
 * FetchBody runs the request, checks the answer and stores its "data" member as text. Initialize
 * runs the whole sequence, after which callers read LevelData.
 */
#include "platform/deeplink/DeepLinkLevelHelper.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/TestResets.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/core/Platform.h"
#include "platform/deeplink/DeepLinkConstant.h"
#include "platform/deeplink/DeepLinkReceiver.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {

using TivraModule::GuardAsync;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

struct State {
    // Starts as the current version, so a launch without a link makes no request.
    std::string version = DeepLinkLevelHelper::CURRENT_VERSION_STRING;
    std::int32_t level = 0;
    std::string levelData;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::DeepLinkLevelHelper", &DeepLinkLevelHelper::ResetForTests);
    static State state;
    return state;
}

// Points into the receiver's map, so use the result at once and do not keep it. Null means that no
// link was parsed or the name is absent.
const std::string* Param(const char* name) {
    const auto& params = DeepLinkReceiver::UrlParamDict();
    if (!params) return nullptr;
    auto found = params->find(name);
    return found == params->end() ? nullptr : &found->second;
}

std::string ServiceUrl() {
    std::string base = PlatformServiceAddresses::Get(DeepLinkLevelHelper::ServiceAddressKey);
    // RepoId is empty until the app's link prefix is built; parsing the launch link does that, and
    // SetLevel triggers it before the request.
    std::string query = "repoid=" + engine::EscapeUrl(DeepLinkConstant::RepoId()) +
                        "&level=" + engine::EscapeUrl(std::to_string(S().level)) +
                        "&version=" + engine::EscapeUrl(S().version);
    // A base without a query gets "?repoid=puzzle&level=12&version=3"; one that already has a "?"
    // is continued with "&".
    return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}

void ShowDeserializeFailure(const char* title, const std::exception& failure) {
    DeepLinkLevelHelper::ShowAlert(title, "");
    TivraModule::TivraLogger::LogError(std::string(failure.what()));
}

}  // namespace

// " -12 " gives -12, while "", "+", "- 5" and "12a" fail. `out` is written only on success, so the
// caller's value survives a failure.
bool DeepLinkLevelHelper::TryParseLevel(const std::string& text, std::int32_t& out) {
    std::string_view t(text);
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    std::int64_t value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The extra 1 lets 2147483648 through for a minus sign; the range check below refuses it
        // without one.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool DeepLinkLevelHelper::HasLevelParam() {
    return GuardRun(GuardStyle::ProfiledPlatform, "HasLevelParam", false,
                    [] { return Param(LEVEL_KEY_STRING) != nullptr; });
}

std::int32_t DeepLinkLevelHelper::SetLevel() {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetLevel", TivraConstants::Fail, [] {
        const std::string* level = Param(LEVEL_KEY_STRING);
        if (level == nullptr) return TivraConstants::Fail;
        std::int32_t value = 0;
        // Success means the parameter was there: text that is not a number leaves the level as it
        // was.
        if (TryParseLevel(*level, value)) S().level = value;
        return TivraConstants::Success;
    });
}

std::int32_t DeepLinkLevelHelper::Level() {
    SetLevel();
    return S().level;
}

std::int32_t DeepLinkLevelHelper::SetVersion() {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetVersion", TivraConstants::Fail, [] {
        // A version counts only together with a level; without a version parameter the held one
        // stays.
        if (Param(LEVEL_KEY_STRING) == nullptr) return TivraConstants::Fail;
        if (const std::string* version = Param(VERSION_KEY_STRING)) S().version = *version;
        return TivraConstants::Success;
    });
}

const std::string& DeepLinkLevelHelper::Version() {
    return S().version;
}

// Reads the link again first, unlike Version, which returns what is held. An empty value, as in
// "version=", counts as current.
bool DeepLinkLevelHelper::IsCurrentVersion() {
    SetVersion();
    return S().version == CURRENT_VERSION_STRING || S().version.empty();
}

const std::string& DeepLinkLevelHelper::LevelData() {
    return S().levelData;
}

void DeepLinkLevelHelper::SetLevelData(std::string data) {
    S().levelData = std::move(data);
}

std::int32_t DeepLinkLevelHelper::ShowAlert(const std::string& title, const std::string& message) {
    return GuardRun(GuardStyle::ProfiledPlatform, "ShowAlert", TivraConstants::Fail,
                    [&] { return Platform::SystemAlert(title, message, "OK", "", [](bool) {}); });
}

engine::Task<std::string> DeepLinkLevelHelper::GetLevelDataFromServer() {
    return GuardAsync(GuardStyle::ProfiledPlatform, "GetLevelDataFromServer", [] { return FetchBody(); });
}

engine::Task<std::string> DeepLinkLevelHelper::FetchBody() {
    SetLevel();
    if (IsCurrentVersion()) co_return std::string();
    engine::WebRequestPtr request = engine::WebRequest::Get(ServiceUrl());
    auto operation = request->SendWebRequest();
    co_await operation;
    // Status, outcome and text are taken before Dispose, after which the request is not used.
    long status = request->responseCode();
    engine::WebRequestResult outcome = request->result();
    std::string body = request->text();
    request->Dispose();  // released whatever the outcome

    // Tested before the general failure branch, so a 403 shows this alert and not the body's
    // detail.
    if (status == 403) {
        ShowAlert("서버 에러", "VPN 설정을 확인해주세요.");
        co_return std::string();
    }
    if (outcome != engine::WebRequestResult::Success) {
        // A failed request whose body the validator rejects returns empty text without an alert.
        if (JsonValidator::Validate(body)) {
            try {
                auto json = nlohmann::ordered_json::parse(body);
                std::string detail;
                if (!json.is_object())
                    throw TivraModule::TivraException("The answer is not an ErrorResponse");
                auto member = json.find("detail");
                // A missing or null detail shows an empty message; one that is not a string makes
                // get throw, which leads to the alert in the catch block.
                if (member != json.end() && !member->is_null()) detail = member->get<std::string>();
                ShowAlert("서버 에러", detail);
            } catch (const std::exception& failure) {
                ShowDeserializeFailure("Deserialize Exception. 플랫폼 팀에 문의해주세요", failure);
            }
        }
        co_return std::string();
    }
    if (!JsonValidator::Validate(body)) co_return std::string();
    try {
        auto json = nlohmann::ordered_json::parse(body);
        if (!json.is_object()) throw TivraModule::TivraException("The answer is not a SuccessResponse");
        // Starts as JSON null, so a missing "data" and a null one both come out as the text
        // "null", not as empty text.
        nlohmann::ordered_json data;
        auto member = json.find("data");
        if (member != json.end()) {
            if (!member->is_object() && !member->is_null())
                throw TivraModule::TivraException("SuccessResponse.data is not an object");
            data = *member;
        }
        // Compact text: {"data": {"w": 3}} gives {"w":3}. Keys keep their order, and invalid UTF-8
        // is replaced where the default handler would throw.
        std::string text = data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        S().levelData = text;
        co_return text;
    } catch (const std::exception& failure) {
        ShowDeserializeFailure("Deserialize Exception. 플랫폼팀에 문의해주세요", failure);
    }
    co_return std::string();
}

engine::Task<std::int32_t> DeepLinkLevelHelper::Initialize() {
    return GuardAsync(GuardStyle::ProfiledPlatform, "Initialize", TivraConstants::Fail,
                      []() -> engine::Task<std::int32_t> {
                          SetLevel();
                          SetVersion();
                          engine::Task<std::string> fetch = GetLevelDataFromServer();
                          std::string data = co_await fetch;
                          // Overwrites data set earlier, also with the empty text of a current
                          // version or a reported failure, so Success does not mean that data
                          // arrived.
                          S().levelData = data;
                          co_return TivraConstants::Success;
                      });
}

void DeepLinkLevelHelper::ResetForTests() {
    S() = State{};
}

}  // namespace TivraPlatform
