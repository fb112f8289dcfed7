/*
 * Supplies the update check with the installed version and with the server's suggestions. The
 * local version is built on the spot from the app's text and bundle code, with a default
 * TivraVersion as the guard's fallback. The server getter picks an address, downloads a JSON list,
 * converts it and holds it in cache_, from which later calls on the same object answer. Download
 * and parse failures are logged and end in a list, not an exception. The coroutine touches cache_
 * after its waits, so the getter must outlive the task.
 */
#include "store/update/VersionSources.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/configuration/Configuration.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"

namespace Store {
namespace {

using TivraModule::Debugger;
using TivraModule::Utility::TivraVersion;

// Empty text counts as blank too, since the search finds nothing in it and gives npos.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

TivraVersion LocalVersionGetter::Current() {
    return TivraVersion(std::optional<std::string>(engine::ApplicationInfo::version()),
                        TivraPlatform::NativeInterface::GetBundleVersionCode());
}

engine::Task<TivraVersion> LocalVersionGetter::Get(engine::CancellationToken) {
    co_return TivraModule::GuardRun(TivraModule::GuardStyle::Utility, "LocalVersionGetter.Get",
                                    TivraVersion(), [] { return Current(); });
}

std::string TivraServerVersionSuggestionsGetter::ApiUrl() {
    return TivraPlatform::PlatformServiceAddresses::Get(ApiUrlKey);
}

std::string TivraServerVersionSuggestionsGetter::TestServerUrl() {
    return TivraPlatform::PlatformServiceAddresses::Get(TestServerUrlKey);
}

engine::Task<std::vector<VersionSuggestion>> TivraServerVersionSuggestionsGetter::Get(
    engine::CancellationToken token) {
    // An empty list is not remembered: after one, the next call asks the server again.
    if (!cache_.empty()) co_return cache_;
    engine::Task<bool> useTest =
        TivraModule::ConfigurationSystem::Configuration::GetAsync<bool>(UseTestServerKey, false);
    bool test = co_await useTest;
    // The app id is joined on directly, so the address must end in its own slash.
    std::string address = (test ? TestServerUrl() : ApiUrl()) + TivraPlatform::PlatformContext::AppID();
    Debugger::Verbose("TivraServer url : " + address);

    std::string body;
    // Declared outside the try so that the handler can dispose of it; it is still null there when
    // creating the request threw.
    engine::WebRequestPtr request;
    try {
        request = engine::WebRequest::Get(address);
        auto sent = request->SendWebRequest();
        co_await engine::WaitFor(sent, token);
        if (request->result() != engine::WebRequestResult::Success)
            throw std::runtime_error(request->error().value_or("the request failed"));
        body = request->text();
        request->Dispose();
    } catch (const std::exception& failure) {
        if (request) request->Dispose();
        Debugger::Error(TivraModule::FailureText(failure));
        co_return std::vector<VersionSuggestion>{};
    }
    if (IsBlank(body)) co_return cache_;
    try {
        // The list is converted in full before the assignment, so one bad entry throws and leaves
        // cache_ as it was.
        cache_ = nlohmann::json::parse(body).get<std::vector<VersionSuggestion>>();
        co_return cache_;
    } catch (const std::exception& failure) {
        // Malformed text is read like JSON of another shape: a body cut short must not leave
        // the whole check unfinished.
        Debugger::Error("json 파싱에 실패했습니다 : " + body);
        Debugger::Error(TivraModule::FailureText(failure));
        co_return cache_;
    }
}

}  // namespace Store
